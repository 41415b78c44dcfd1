/*
 * Tests the Windows port-list helpers, which sort COM names by their number rather than as text,
 * drop duplicates, and pick COM port names out of a NUL-separated device list.
 */
#include "system/windows/serial_port_list.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kestrane {
namespace {

using Names = std::vector<std::string>;

// As text, COM10 and COM256 would sort before COM3, and the repeated COM3 must appear once.
TEST(SortPortNames, CountsAsAPersonDoes) {
    Names names{"COM10", "COM3", "COM1", "COM256", "COM2", "COM3"};
    sort_port_names(names);
    EXPECT_EQ(names, (Names{"COM1", "COM2", "COM3", "COM10", "COM256"}));
}

TEST(ComPortsInDosDevices, KeepsOnlyComPortsInOrder) {
    using namespace std::string_view_literals;
    // QueryDosDeviceW's list: names separated by NULs, two at the end.
    const std::wstring_view devices = L"C:\0COM10\0PhysicalDrive0\0COM3\0COMX\0LPT1\0com4\0COM\0\0"sv;
    // Only COM followed by digits, in any case, is kept, and COMX and bare COM are not. The result
    // is sorted by number, and a list holding just a NUL gives nothing.
    EXPECT_EQ(com_ports_in_dos_devices(devices), (Names{"COM3", "com4", "COM10"}));
    EXPECT_TRUE(com_ports_in_dos_devices(L"\0"sv).empty());
}

} // namespace
} // namespace kestrane
