// The data folder on Linux: the inputs of the rule as this process sees them
// (HOME, XDG_DATA_HOME, the working folder), and entering the folder chosen.
#include "system/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) {
    return std::system_category().message(err);
}

std::string quoted(const fs::path& folder) {
    return "« " + folder.string() + " »";
}

} // namespace

DataFolderChoice choose_this_data_folder(std::optional<std::string> data_dir) {
    return choose_data_folder(current_data_folder_inputs(std::move(data_dir)));
}

DataFolderInputs current_data_folder_inputs(std::optional<std::string> data_dir) {
    DataFolderInputs inputs;
    inputs.data_dir = std::move(data_dir);
    std::error_code ec;
    inputs.working_folder = fs::current_path(ec).string();
    if (const char* home = std::getenv("HOME"); home && *home) {
        // The working folder comes without links: so must the home folder it is compared with.
        const fs::path resolved = fs::canonical(home, ec);
        inputs.home = ec ? std::string(home) : resolved.string();
        struct stat info {};
        inputs.home_has_database = ::lstat((fs::path(inputs.home) / kDatabaseFile).c_str(), &info) == 0;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) inputs.xdg_data_home = xdg;
    return inputs;
}

std::optional<std::string> enter_data_folder(const DataFolderChoice& choice) {
    if (!choice.create) {
        // The working folder as it always was: a read-only one still runs, without persistence.
        return std::nullopt;
    }
    const fs::path& folder = choice.folder;
    // Missing folders from the outermost in, private as the XDG rules ask; those
    // made are taken away again when the folder turns out unusable.
    std::vector<fs::path> made;
    auto fail = [&made](int err, std::string what) {
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
        return what + " : " + system_text(err);
    };
    fs::path prefix;
    for (const fs::path& part : folder) {
        prefix /= part;
        struct stat info {};
        if (::lstat(prefix.c_str(), &info) == 0) continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            made.push_back(prefix);
            continue;
        }
        if (errno != EEXIST)
            return fail(errno, "impossible de créer le dossier de données " + quoted(folder));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return fail(errno, "impossible de créer le dossier de données " + quoted(folder));
    if (!S_ISDIR(info.st_mode))
        return fail(ENOTDIR, "le dossier de données " + quoted(folder) + " est un fichier");
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(errno, "le dossier de données " + quoted(folder) + " n'est pas accessible en écriture");
    if (::chdir(folder.c_str()) != 0)
        return fail(errno, "impossible d'entrer dans le dossier de données " + quoted(folder));
    return std::nullopt;
}

} // namespace kestrane
