// Windows has none of the panel's fonts: they are shipped in a "fonts" folder
// beside Kestrane.exe, with their licences. Noto Color Emoji (PNG glyphs, which
// this FreeType is built to read) draws the emoji as on Linux; Windows' own Segoe
// UI Emoji is left alone so that both systems show the same pictures.
// Without that folder (a copied exe, a broken install) Windows' own fonts stand
// in: Segoe UI and its symbols, else Tahoma (Wine's own) or Arial.
#include "system/font_files.h"

#include "program_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace kestrane {
namespace {

namespace fs = std::filesystem;

std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// C:\Windows\Fonts, from the shell, else from the Windows folder.
fs::path windows_fonts_folder() {
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &known)) && known) {
        fs::path folder(known);
        CoTaskMemFree(known);
        return folder;
    }
    CoTaskMemFree(known);
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return fs::path(windows) / L"Fonts";
}

void add(std::vector<std::string>& list, const fs::path& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) list.push_back(utf8_path(folder / name));
}

FontFiles choose() {
    const fs::path shipped = program_folder() / "fonts";
    FontFiles files;
    add(files.regular, shipped, {"DejaVuSans.ttf"});
    add(files.bold, shipped, {"DejaVuSans-Bold.ttf"});
    add(files.symbols, shipped, {"Symbola_hint.ttf"});
    add(files.colour_emoji, shipped, {"NotoColorEmoji.ttf"});
    std::error_code error;
    if (fs::is_regular_file(shipped / "DejaVuSans.ttf", error)) return files;

    // Windows' colour emoji font draws in layers this FreeType cannot show as
    // colour; its outlines serve as the monochrome ones.
    const fs::path system = windows_fonts_folder();
    std::fprintf(stderr,
                 "Kestrane : dossier des polices introuvable (%s), polices de Windows utilisées (%s)\n",
                 utf8_path(shipped).c_str(), utf8_path(system).c_str());
    add(files.regular, system, {"segoeui.ttf", "tahoma.ttf", "arial.ttf"});
    add(files.bold, system, {"segoeuib.ttf", "tahomabd.ttf", "arialbd.ttf"});
    add(files.symbols, system, {"seguisym.ttf", "seguiemj.ttf"});
    return files;
}

} // namespace

const FontFiles& font_files() {
    static const FontFiles files = choose();
    return files;
}

} // namespace kestrane
