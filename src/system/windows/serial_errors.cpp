/*
 * Builds the French messages an operator sees when a COM port fails to open, and turns a port name
 * into the device path CreateFileW accepts.
 */
#include "serial_errors.h"

#include "system/serial_port.h"
#include "wide_text.h"

#include <windows.h>

namespace kestrane {

std::string serial_open_error_text(std::uint32_t error, std::string_view port) {
    const std::string name(port);
    // Denied, sharing and busy codes all mean another program holds the port; missing-device codes
    // share one hint, and any other code gets the system text.
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return name + " : " + kPortInUse +
               " (un logiciel de trafic ou de modes numériques ?). Pour qu'il partage la radio avec "
               "Kestrane, fermez-le et réglez-le sur le port CAT partagé (Configuration COM, "
               "« Hamlib NET rigctl » 127.0.0.1)";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
        return name + " : ce port n'existe pas (radio éteinte, câble USB débranché, ou un autre numéro de port ?)";
    default:
        return name + " : " + windows_error_text(error);
    }
}

std::wstring serial_device_path(std::string_view port) {
    std::wstring wide = to_wide(port);
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    if (wide.rfind(L"\\\\.\\", 0) == 0) return wide;
    return L"\\\\.\\" + wide;
}

} // namespace kestrane
