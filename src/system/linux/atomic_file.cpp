#include "system/atomic_file_steps.h"

#include "support/error_text.h"
#include "support/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrane {
namespace {

std::string system_message(int error) {
    return system_error_text(error);
}

// Read without changing it: umask() itself would briefly affect other threads' new files.
// Read once: the program never changes its umask.
mode_t process_umask() {
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::optional<std::string> write_temporary(const std::filesystem::path& path, std::string_view content,
                                           std::filesystem::path& temporary) {
    std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return system_message(errno);
    temporary = name.data();
    // mkstemp makes the file private; give it the mode an ordinary new file gets.
    const mode_t mask = process_umask();
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask);
    if (::fchmod(fd.get(), mode) != 0) return system_message(errno);
    if (!write_all(fd.get(), content)) return system_message(errno);
    if (::fsync(fd.get()) != 0) return system_message(errno);
    if (!fd.close()) return system_message(errno);
    return std::nullopt;
}

std::optional<std::string> place_temporary(const std::filesystem::path& temporary,
                                           const std::filesystem::path& path, bool replace) {
    // link() fails when the name exists, so an existing file is never replaced.
    const int placed =
        replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
    if (placed != 0) return system_message(errno);
    return std::nullopt;
}

} // namespace kestrane
