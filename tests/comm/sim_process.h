// Runs the project's simulated IC-7300 for a test: its pty device, its stdin
// commands, its stdout lines and its frame log.
#pragma once

#include "support/sim_child.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::test {

struct LoggedFrame {
    long ms = 0; // since the simulator started
    std::vector<std::uint8_t> bytes;
    bool answer = false; // written by the radio (--log-replies), not received
};

class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    const std::string& failure() const { return failure_; }

    void command(const std::string& line);
    // Sends `state` and returns the value of one key of its answer.
    std::optional<std::string> state(const std::string& key);
    std::vector<LoggedFrame> log() const;
    const std::string& log_path() const { return log_path_; }

  private:
    testing::SimChild child_;
    std::string device_;
    std::string failure_;
    std::string dir_;
    std::string log_path_;
};

std::string hex(const std::vector<std::uint8_t>& bytes);

} // namespace kestrane::test
