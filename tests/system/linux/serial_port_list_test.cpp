// Linux's port listing on a sysfs tty folder of the test's own, then the machine's.
#include "helpers/temp_folder.h"
#include "system/linux/serial_port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {
namespace {

TEST(SerialPortList, KeepsDevicesWithHardwareInNaturalOrder) {
    test_support::TempFolder sys;
    namespace fs = std::filesystem;
    struct Entry {
        const char* name;
        bool device;      // has a "device" link
        const char* type; // serial-core "type" file, or none
    };
    const Entry tree[] = {
        {"ttyUSB10", true, nullptr}, {"ttyUSB2", true, nullptr}, {"ttyACM0", true, nullptr},
        {"ttyS0", true, "0"},        {"ttyS1", true, "4"},       {"tty0", false, nullptr},
        {"ptmx", false, nullptr},    {"ttyUSB1", true, "0"},
    };
    fs::create_directory(sys.path() / "hardware");
    for (const Entry& e : tree) {
        const fs::path dir = sys.path() / e.name;
        fs::create_directory(dir);
        if (e.device) fs::create_directory_symlink(sys.path() / "hardware", dir / "device");
        if (e.type) test_support::write_file(dir / "type", std::string(e.type) + "\n");
    }
    const auto ports = list_serial_ports(sys.path());
    ASSERT_TRUE(ports.has_value());
    EXPECT_EQ(*ports,
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10"}));

    EXPECT_FALSE(list_serial_ports(sys.path() / "missing").has_value());

    // The machine's own listing: device paths, never pseudo-terminals.
    const auto real = list_serial_ports();
    ASSERT_TRUE(real.has_value());
    for (const std::string& p : *real) {
        EXPECT_EQ(p.rfind("/dev/", 0), 0u) << p;
        EXPECT_EQ(p.find("/dev/pts/"), std::string::npos) << p;
    }
}

} // namespace
} // namespace kestrane
