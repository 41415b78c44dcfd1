// The simulated IC-7300 as a child process: its pseudo-terminal path, its stdin
// commands, its frame log and its state line.
#pragma once

#include "support/sim_child.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::testing {

class SimRadio {
  public:
    // Starts kestrane-sim with --log in `folder` plus the extra options.
    explicit SimRadio(const std::string& folder, const std::vector<std::string>& options = {});
    ~SimRadio();
    SimRadio(const SimRadio&) = delete;
    SimRadio& operator=(const SimRadio&) = delete;

    bool started() const { return !pty_.empty(); }
    const std::string& pty() const { return pty_; }

    // One stdin command line.
    void command(const std::string& line);

    // The answer to "state" as key -> value.
    std::map<std::string, std::string> state();

    // The frames logged so far, each as upper-case hex bytes separated by spaces.
    std::vector<std::string> frames() const;

    // Waits until at least `count` frames are logged; returns them (possibly fewer on time-out).
    std::vector<std::string> wait_for_frames(std::size_t count, std::chrono::milliseconds limit) const;

    // Waits until a logged frame equals `frame`; returns its index.
    std::optional<std::size_t> wait_for_frame(const std::string& frame, std::chrono::milliseconds limit,
                                              std::size_t from = 0) const;

  private:
    std::optional<std::string> read_line(std::chrono::milliseconds limit);

    SimChild child_;
    std::string pty_;
    std::string log_path_;
};

} // namespace kestrane::testing
