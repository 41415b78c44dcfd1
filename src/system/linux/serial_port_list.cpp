// Port listing on Linux: the ttys of /sys/class/tty with a device behind them,
// legacy UARTs only when one answers.
#include "serial_port_list.h"

#include "support/unique_fd.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace kestrane {
namespace {

// Splits "ttyUSB10" into ("ttyUSB", 10) so that ttyUSB2 sorts before ttyUSB10.
std::pair<std::string, long> natural_key(const std::string& path) {
    std::size_t end = path.size();
    std::size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(path[start - 1]))) --start;
    const long number =
        start < end ? std::stol(path.substr(start, std::min<std::size_t>(end - start, 9))) : -1;
    return {path.substr(0, start), number};
}

// Legacy ports are registered whether or not a UART answers: ask the driver.
bool uart_present(const std::string& device) {
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return false;
    serial_struct info{};
    if (::ioctl(fd.get(), TIOCGSERIAL, &info) != 0) return false;
    return info.type != PORT_UNKNOWN;
}

// Serial-core ports say in sysfs which UART they found (0: none); older kernels
// only tell through the driver.
bool uart_known_present(const std::filesystem::path& sys_entry, const std::string& device) {
    std::ifstream type_file(sys_entry / "type");
    int type = -1;
    if (type_file >> type) return type != PORT_UNKNOWN;
    if (sys_entry.filename().string().rfind("ttyS", 0) == 0) return uart_present(device);
    return true;
}

} // namespace

std::optional<std::vector<std::string>> list_serial_ports() {
    return list_serial_ports("/sys/class/tty");
}

std::optional<std::vector<std::string>> list_serial_ports(const std::filesystem::path& sys_class_tty) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(sys_class_tty, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> ports;
    for (const fs::directory_entry& entry : it) {
        const fs::path device_link = entry.path() / "device";
        if (!fs::exists(device_link, ec)) continue;
        const std::string name = entry.path().filename().string();
        const std::string path = "/dev/" + name;
        if (!uart_known_present(entry.path(), path)) continue;
        ports.push_back(path);
    }
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return natural_key(a) < natural_key(b); });
    return ports;
}

} // namespace kestrane
