// Linux's port listing read from a sysfs tty folder of the caller's, so that a
// test can give it one of its own.
#pragma once

#include "system/serial_port_list.h"

#include <filesystem>

namespace kestrane {

// The devices of `sys_class_tty` (the kernel's is /sys/class/tty) that have
// hardware behind them, as full device paths.
std::optional<std::vector<std::string>> list_serial_ports(const std::filesystem::path& sys_class_tty);

} // namespace kestrane
