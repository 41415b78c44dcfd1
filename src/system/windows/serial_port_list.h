// The COM port names Windows knows, in the order a person counts (COM3 before COM10).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// Sorts and deduplicates "COMn" names: by the text before the number, then the number.
void sort_port_names(std::vector<std::string>& names);

// The COM ports in a QueryDosDeviceW list (names separated by NULs, ending with two).
std::vector<std::string> com_ports_in_dos_devices(std::wstring_view devices);

} // namespace kestrane
