// The data folder on Windows: the portable rule over the folders Windows gives
// (the working folder, the program's own, %APPDATA%), all as wide paths so an
// accented user name works.
#include "system/data_folder.h"
#include "system/portable_data_folder.h"

#include "program_folder.h"
#include "wide_text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace kestrane {

namespace fs = std::filesystem;

namespace {

fs::path roaming_app_data() {
    PWSTR folder = nullptr;
    fs::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder)))
        path = folder;
    CoTaskMemFree(folder);
    return path;
}

bool holds(const fs::path& folder, const char* file) {
    std::error_code ec;
    return !folder.empty() && fs::exists(folder / file, ec);
}

std::string quoted(const fs::path& folder) {
    const std::u8string text = folder.u8string();
    return "« " + std::string(text.begin(), text.end()) + " »";
}

} // namespace

DataFolderChoice choose_this_data_folder(std::optional<std::string> data_dir) {
    return choose_portable_data_folder(current_portable_data_folder_inputs(std::move(data_dir)));
}

PortableDataFolderInputs current_portable_data_folder_inputs(std::optional<std::string> data_dir) {
    PortableDataFolderInputs inputs;
    inputs.data_dir = std::move(data_dir);
    std::error_code ec;
    inputs.working_folder = fs::current_path(ec);
    inputs.program_folder = program_folder();
    inputs.app_data = roaming_app_data();
    inputs.working_has_database = holds(inputs.working_folder, kDatabaseFile);
    inputs.program_has_database = holds(inputs.program_folder, kDatabaseFile);
    inputs.program_has_marker = holds(inputs.program_folder, kPortableMarkerFile);
    return inputs;
}

std::optional<std::string> enter_data_folder(const DataFolderChoice& choice) {
    const fs::path& folder = choice.folder;
    // The program's own folder is used as it is, but entered: Kestrane may be started from elsewhere.
    if (!choice.create) {
        if (folder.empty() || SetCurrentDirectoryW(folder.c_str())) return std::nullopt;
        return "impossible d'entrer dans le dossier de données " + quoted(folder) + " : " +
               windows_error_text(GetLastError());
    }
    // Folders made here are taken away again when the folder turns out unusable.
    std::vector<fs::path> made;
    auto fail = [&made](DWORD error, std::string what) {
        std::error_code ignored;
        for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);
        return what + " : " + windows_error_text(error);
    };
    fs::path prefix;
    for (const fs::path& part : folder) {
        prefix /= part;
        if (!prefix.has_relative_path()) continue; // the drive or the root
        if (CreateDirectoryW(prefix.c_str(), nullptr)) {
            made.push_back(prefix);
            continue;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return fail(GetLastError(), "impossible de créer le dossier de données " + quoted(folder));
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(GetLastError(), "impossible de créer le dossier de données " + quoted(folder));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(ERROR_DIRECTORY, "le dossier de données " + quoted(folder) + " est un fichier");
    // Writable: a file that goes away when closed.
    const fs::path probe = folder / L".kestrane-write-test";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(GetLastError(), "le dossier de données " + quoted(folder) + " n'est pas accessible en écriture");
    CloseHandle(file);
    if (!SetCurrentDirectoryW(folder.c_str()))
        return fail(GetLastError(), "impossible d'entrer dans le dossier de données " + quoted(folder));
    return std::nullopt;
}

} // namespace kestrane
