// The open of a POSIX serial port with its modem-line call apart, so that a test
// can record it (and answer for a port that has no lines).
#pragma once

#include "system/serial_port.h"

namespace kestrane {

class ModemLines {
  public:
    virtual ~ModemLines() = default;
    // Clears the TIOCM_* `bits` of the open descriptor: 0, or the errno.
    virtual int clear(int fd, int bits);
};

OpenResult open_serial_port(const std::string& name, std::uint32_t baud_rate, ModemLines& lines,
                            std::chrono::milliseconds lock_wait = kPortLockWait);

} // namespace kestrane
