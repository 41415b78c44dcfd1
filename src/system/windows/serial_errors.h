// What an operator reads when a COM port cannot be opened or goes away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

// The text for a failed CreateFileW of `port` ("COM3") with the Win32 `error`.
// Windows opens a COM port for one program alone: a port held elsewhere says so,
// and points to the shared CAT port, the way to let a logger use the radio too.
std::string serial_open_error_text(std::uint32_t error, std::string_view port);

// "COM3" -> "\\.\COM3" (COM10 and above need the device form); a name already in
// that form is kept.
std::wstring serial_device_path(std::string_view port);

} // namespace kestrane
