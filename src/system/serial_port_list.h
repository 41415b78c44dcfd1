// The serial ports of this machine, for the port chooser; each system lists its
// own (system/linux and system/windows, serial_port_list.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// The ports with hardware behind them, by the names open_serial_port takes, in
// natural order (ttyUSB2 before ttyUSB10, COM3 before COM10); nullopt when the
// listing fails.
std::optional<std::vector<std::string>> list_serial_ports();

} // namespace kestrane
