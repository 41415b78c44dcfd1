// The operator's help text, kept in info.txt in the working directory.
#pragma once

#include <string>
#include <string_view>

namespace kestrane {

struct AppState;

inline constexpr const char* kHelpFile = "info.txt";
inline constexpr const char* kHelpReadAsWindows1252 = "info.txt lu en Windows-1252 (pas en UTF-8).";

// Shown, and written to a new info.txt, when there is no info.txt.
inline constexpr std::string_view kBuiltInHelpText =
    "============================================================\n"
    "              KESTRANE - MINI WIKI\n"
    "============================================================\n"
    "Fichier info.txt éditable.\n"
    "\n"
    "1. CONFIGURATION INITIALE : Ouvrez \"⚙ Paramètres de Communication\", choisissez le port COM de "
    "l'IC-7300 (115200 bauds) et connectez.\n"
    "2. CONTRÔLE VFO : Molette ou Saisie en MHz, flèches clavier pour fréquence/pas (STEP).\n"
    "3. PTT : Barre d'espace active l'émission si la souris est sur l'app. TX LOCK active le Toggle PTT.\n"
    "4. BASES DE DONNÉES : SQL local + EiBi Space, synchro stations probables automatique à l'heure UTC.\n"
    "5. BACKUPS : Sauvegardes de vos configurations et de vos mémoires complètes au format CSV.\n";

// The content of info.txt, a byte-order mark skipped, text that is not UTF-8 read
// as Windows-1252 (`windows1252` says so). When the file does not exist the
// built-in text is returned and written to a new info.txt (a failed write is
// ignored). A file that exists but cannot be read gives the built-in text and is left alone.
std::string load_help_text(bool* windows1252 = nullptr);

// Reads info.txt again, as load_help_text: true with `text` replaced on success;
// false, `text` untouched and nothing written on any failure.
bool reload_help_text(std::string& text, bool* windows1252 = nullptr);

// "Recharger info.txt": the text reloaded, and help_status saying how it went.
void reload_help(AppState& app);

} // namespace kestrane
