// Port listing on Windows: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (what
// Device Manager shows), else the COMn names among the DOS devices.
#include "serial_port_list.h"

#include "system/serial_port_list.h"
#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <tuple>

namespace kestrane {
namespace {

// Sort key for a port name: the text before its trailing digits in ASCII upper case, then the
// value of at most nine of those digits (so stoul fits in unsigned long), then the whole name to
// break ties. "com10" gives {"COM", 10, "com10"} and "COM3" gives {"COM", 3, "COM3"}, so COM3
// sorts first.
std::tuple<std::string, unsigned long, std::string> natural_key(const std::string& name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    std::string prefix = name.substr(0, start);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    const std::string digits = name.substr(start, 9);
    return {prefix, digits.empty() ? 0 : std::stoul(digits), name};
}

bool is_com_name(std::wstring_view name) {
    // Accepts "COM" in any case followed by one to three digits only, such as COM1 or COM256.
    if (name.size() < 4 || name.size() > 6) return false;
    if (std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' || std::towupper(name[2]) != L'M')
        return false;
    return std::all_of(name.begin() + 3, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Gives nullopt only when the key cannot be opened; an open key with no usable value gives an
// empty list.
std::optional<std::vector<std::string>> ports_in_registry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<std::string> ports;
    // The sizes are set again on each pass because RegEnumValueW overwrites them; a value too big
    // for the fixed buffers fails and is skipped, as is any value that is not a string.
    for (DWORD index = 0;; ++index) {
        wchar_t value_name[256];
        DWORD name_length = static_cast<DWORD>(std::size(value_name));
        wchar_t data[64];
        DWORD data_size = sizeof data;
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key, index, value_name, &name_length, nullptr, &type,
                                             reinterpret_cast<BYTE*>(data), &data_size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        // data_size counts bytes, including terminating NULs, which are stripped.
        std::wstring_view port(data, data_size / sizeof(wchar_t));
        while (!port.empty() && port.back() == L'\0') port.remove_suffix(1);
        if (!port.empty()) ports.push_back(to_utf8(port));
    }
    RegCloseKey(key);
    return ports;
}

// The buffer starts at 65536 characters and doubles only on ERROR_INSUFFICIENT_BUFFER, reaching
// 524288 on the fourth try; any other error, or four failures, gives nullopt.
std::optional<std::vector<std::string>> ports_in_dos_devices() {
    std::wstring buffer(65536, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = QueryDosDeviceW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length > 0) return com_ports_in_dos_devices(std::wstring_view(buffer.data(), length));
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}

} // namespace

void sort_port_names(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return natural_key(a) < natural_key(b); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

std::vector<std::string> com_ports_in_dos_devices(std::wstring_view devices) {
    std::vector<std::string> ports;
    // The empty name before the final NUL is refused and consumed; text with no further NUL is
    // taken as the last name.
    while (!devices.empty()) {
        const std::size_t end = devices.find(L'\0');
        const std::wstring_view name = devices.substr(0, end);
        if (is_com_name(name)) ports.push_back(to_utf8(name));
        if (end == std::wstring_view::npos) break;
        devices.remove_prefix(end + 1);
    }
    sort_port_names(ports);
    return ports;
}

// The DOS device names replace the registry only when it cannot be read or lists nothing; if they
// fail too, the registry's result stands.
std::optional<std::vector<std::string>> list_serial_ports() {
    auto ports = ports_in_registry();
    if (!ports || ports->empty()) {
        if (auto devices = ports_in_dos_devices()) ports = std::move(devices);
    }
    if (ports) sort_port_names(*ports);
    return ports;
}

} // namespace kestrane
