// The pseudo-terminal the simulated radio serves on. The slave end stays open
// here as well, so that its raw settings survive the controller closing and
// reopening the device, and the master never sees a hang-up.
#pragma once

#include <optional>
#include <string>

namespace kestrane::sim {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset();

  private:
    int fd_ = -1;
};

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
    Fd master_;
    Fd slave_;
    std::string path_;
};

} // namespace kestrane::sim
