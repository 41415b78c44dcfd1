// The project's simulated IC-7300 (kestrane-sim) as a child process of a test:
// its pseudo-terminal, its stdin commands and stdout lines, its state line and
// its frame log. Ended by its own pid when it does not leave by itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::test_support {

struct LoggedFrame {
    long ms = 0; // since the simulator started
    std::vector<std::uint8_t> bytes;
    bool answer = false; // written by the radio (--log-replies), not received
};

// Kept: the radio logs every frame to a file in a temporary folder of its own.
// None: it is started with exactly the options given.
enum class FrameLog { Kept, None };

class SimRadio {
  public:
    explicit SimRadio(std::vector<std::string> options = {}, FrameLog log = FrameLog::Kept);
    ~SimRadio();
    SimRadio(const SimRadio&) = delete;
    SimRadio& operator=(const SimRadio&) = delete;

    bool started() const { return !device_.empty(); }
    // The pseudo-terminal the radio answers on.
    const std::string& device() const { return device_; }
    // Why it did not start.
    const std::string& failure() const { return failure_; }

    // One stdin command line; false if it could not be written (the radio is gone).
    bool command(const std::string& line);
    // Its next stdout line (without line end), or nothing by the limit.
    std::optional<std::string> read_line(std::chrono::milliseconds limit);
    void close_stdin();
    // Its exit status, -1 if a signal ended it, -2 if still running after the limit.
    int wait_exit(std::chrono::milliseconds limit);

    // The answer to "state" as key -> value, the first of a repeated key kept
    // ("power" comes twice: the RF power level, then the power switch).
    std::map<std::string, std::string> state();
    // One key of the answer to "state".
    std::optional<std::string> state(const std::string& key);

    const std::filesystem::path& log_path() const { return log_path_; }
    // Every frame logged so far; a line still being written is left for the next look.
    std::vector<LoggedFrame> log() const;
    // The frames it received so far, each as upper-case hex bytes separated by spaces.
    std::vector<std::string> frames() const;
    // Waits until at least `count` frames are received; returns them (possibly fewer on time-out).
    std::vector<std::string> wait_for_frames(std::size_t count, std::chrono::milliseconds limit) const;
    // Waits until a received frame from index `from` on equals `frame`; returns its index.
    std::optional<std::size_t> wait_for_frame(const std::string& frame, std::chrono::milliseconds limit,
                                              std::size_t from = 0) const;
    // Writes a frame addressed to no radio (logged, never answered) through the
    // device and waits for it: once the link's port is closed, every frame it wrote
    // is in the log ahead of the returned index. nullopt when it did not arrive.
    std::optional<std::size_t> mark(std::chrono::milliseconds limit);

  private:
    std::string start(const std::vector<std::string>& args);
    void stop(std::chrono::milliseconds grace);

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffered_;
    std::string device_;
    std::string failure_;
    std::filesystem::path folder_;
    std::filesystem::path log_path_;
};

// Upper-case hex bytes separated by spaces, as the frame log writes them.
std::string hex(const std::vector<std::uint8_t>& bytes);

} // namespace kestrane::test_support
