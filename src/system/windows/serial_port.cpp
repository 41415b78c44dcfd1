// The serial port on Windows: a COM port opened with CreateFileW, 8N1, no flow
// control, DTR and RTS never raised, reads that give up after 10 ms.
#include "system/serial_port.h"
#include "system/transmitter_guard.h"
#include "serial_errors.h"
#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace kestrane {
namespace {

// How long a write may wait for the port before it is given up.
constexpr DWORD kWriteTimeoutMs = 500;

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE h) : value(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
    HANDLE release() { return std::exchange(value, INVALID_HANDLE_VALUE); }
};

class Win32SerialPort final : public SerialPort {
  public:
    explicit Win32SerialPort(HANDLE handle) : handle_(handle) { guarded_port_opened(port()); }
    ~Win32SerialPort() override { guarded_port_closing(port()); }
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    ReadResult read(std::span<std::uint8_t> buffer) override {
        ReadResult result;
        DWORD got = 0;
        if (!ReadFile(handle_.value, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            // A USB port pulled out fails every call from then on: the link is lost.
            result.status = ReadResult::Status::Error;
            result.error = windows_error_text(GetLastError());
            return result;
        }
        if (got > 0) {
            result.status = ReadResult::Status::Data;
            result.count = got;
        }
        return result;
    }

    bool write(std::span<const std::uint8_t> bytes) override {
        guarded_port_writing(port(), bytes);
        const bool written = write_all(bytes);
        if (written) guarded_port_written(port(), bytes);
        return written;
    }

  private:
    GuardedPort port() const { return reinterpret_cast<GuardedPort>(handle_.value); }

    bool write_all(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD wrote = 0;
            if (!WriteFile(handle_.value, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                           &wrote, nullptr))
                return false;
            if (wrote == 0) return false; // the write timeout passed
            done += wrote;
        }
        return true;
    }

    Handle handle_;
};

OpenResult failure(std::string text) {
    OpenResult result;
    result.error = std::move(text);
    return result;
}

} // namespace

OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate) {
    if (name.empty() || baud_rate == 0) return failure(name + " : nom de port ou vitesse invalide");
    // Windows opens a COM port for one program alone (share mode 0).
    Handle port(CreateFileW(serial_device_path(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    if (port.value == INVALID_HANDLE_VALUE) return failure(serial_open_error_text(GetLastError(), name));

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port.value, &dcb)) return failure(name + " : " + windows_error_text(GetLastError()));
    dcb.BaudRate = baud_rate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // Some interfaces key the transmitter from DTR or RTS: neither is ever raised.
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port.value, &dcb)) return failure(name + " : " + windows_error_text(GetLastError()));

    // Return what has arrived, or nothing after kSerialReadTimeoutMs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = kSerialReadTimeoutMs;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    if (!SetCommTimeouts(port.value, &timeouts))
        return failure(name + " : " + windows_error_text(GetLastError()));
    PurgeComm(port.value, PURGE_RXCLEAR | PURGE_TXCLEAR);

    OpenResult result;
    result.port = std::make_unique<Win32SerialPort>(port.release());
    return result;
}

} // namespace kestrane
