// What an operator reads when a COM port cannot be opened: Windows refuses a
// second open of a port (Wine does not), so the mapping is tested on its codes.
#include "system/windows/serial_errors.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kestrane {
namespace {

TEST(SerialOpenErrorText, NamesThePortAndSaysWhatToDo) {
    struct Case {
        DWORD error;
        const char* port;
        const char* must_contain[2];
    };
    const Case cases[] = {
        // Held by a logger or a digital-mode program: the shared CAT port is the way to share.
        {ERROR_ACCESS_DENIED, "COM3", {"COM3 : le port est déjà utilisé par un autre programme", "port CAT partagé"}},
        {ERROR_SHARING_VIOLATION, "COM12", {"COM12 : le port est déjà utilisé", "port CAT partagé"}},
        {ERROR_FILE_NOT_FOUND, "COM7", {"COM7 : ce port n'existe pas", "câble USB"}},
        {ERROR_PATH_NOT_FOUND, "COM250", {"COM250 : ce port n'existe pas", "radio éteinte"}},
    };
    for (const Case& c : cases) {
        const std::string text = serial_open_error_text(c.error, c.port);
        for (const char* part : c.must_contain) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
    // Any other failure keeps the system's own words after the port's name.
    const std::string other = serial_open_error_text(ERROR_GEN_FAILURE, "COM4");
    EXPECT_EQ(other.rfind("COM4 : ", 0), 0u) << other;
    EXPECT_GT(other.size(), std::string("COM4 : ").size());
    EXPECT_EQ(other.find('\n'), std::string::npos);
}

TEST(SerialDevicePath, UsesTheDeviceFormSoThatComTenAndAboveOpen) {
    EXPECT_EQ(serial_device_path("COM3"), L"\\\\.\\COM3");
    EXPECT_EQ(serial_device_path("COM10"), L"\\\\.\\COM10");
    EXPECT_EQ(serial_device_path("\\\\.\\COM11"), L"\\\\.\\COM11");
}

} // namespace
} // namespace kestrane
