/*
 * Parses the arguments after the program name into a CommandLine and supplies the --help and
 * --version texts. Parsing never stops early: every argument is read, flags are set as they are
 * seen, and only the first error is kept, so the caller checks error before the other fields.
 */
#include "command_line.h"

#include "app_state.h"

namespace kestrane {

namespace {

constexpr std::string_view kDataDirOption = "--data-dir";

} // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    // Keeps the first message only: for "-x foo" the error names the unknown option, not the
    // unexpected argument.
    auto fail = [&line](std::string text) {
        if (!line.error) line.error = std::move(text);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--full-redraw") {
            line.full_redraw = true;
        } else if (arg == kDataDirOption || arg.starts_with("--data-dir=")) {
            std::string_view value;
            if (arg == kDataDirOption) {
                if (i + 1 == args.size()) {
                    fail("l'option --data-dir attend un dossier");
                    continue;
                }
                // The next argument is taken as the folder even when it starts with a dash.
                value = args[++i];
            } else {
                // Drops the name and its '=': "--data-dir=/tmp/k" gives "/tmp/k", and
                // "--data-dir=" gives an empty value, refused below.
                value = arg.substr(kDataDirOption.size() + 1);
            }
            if (value.empty())
                fail("l'option --data-dir attend un dossier, pas un nom vide");
            else
                line.data_dir = std::string(value);
        } else if (arg.starts_with("-")) {
            // Any other dash-led argument, a lone "-" included, is an unknown option.
            fail("option inconnue : " + std::string(arg));
        } else {
            fail("argument inattendu : " + std::string(arg));
        }
    }
    return line;
}

std::string usage_text() {
    return "Utilisation : kestrane [--data-dir DOSSIER] [--full-redraw]\n"
           "Panneau de commande de l'Icom IC-7300 (CI-V sur port série).\n"
           "\n"
           "  --data-dir DOSSIER  garde memories.db, info.txt et les autres fichiers dans DOSSIER\n"
           "                      (créé s'il n'existe pas)\n"
           "  --full-redraw       redessine toute la fenêtre à chaque image, au lieu des seules\n"
           "                      zones modifiées (pour comparer)\n"
           "  --help              affiche cette aide et quitte\n"
           "  --version           affiche la version et quitte\n"
           "\n"
           "Sans --data-dir : lancé depuis le dossier personnel (comme par le menu du bureau),\n"
           "Kestrane range ses fichiers dans ${XDG_DATA_HOME:-~/.local/share}/kestrane, sauf si le\n"
           "dossier personnel contient déjà un memories.db ; lancé depuis un autre dossier, il les\n"
           "garde dans ce dossier.\n";
}

std::string version_text() {
    return std::string("Kestrane ") + kVersionText + "\n";
}

} // namespace kestrane
