// The pseudo-terminal the simulated radio serves on. The slave end stays open
// here as well, so that its raw settings survive the controller closing and
// reopening the device, and the master never sees a hang-up.
#pragma once

#include "support/unique_fd.h"

#include <optional>
#include <string>

namespace kestrane::sim {

class Pty {
  public:
    // Opens a master (non-blocking) and its slave in raw mode at 115200 baud.
    static std::optional<Pty> open(std::string& error);

    int master() const { return master_.get(); }
    bool is_open() const { return static_cast<bool>(master_); }
    const std::string& path() const { return path_; }
    // The baud rate the controller set on the device.
    unsigned baud() const;
    // Closes the device: the controller's reads then fail.
    void close();

  private:
    UniqueFd master_;
    UniqueFd slave_;
    std::string path_;
};

} // namespace kestrane::sim
