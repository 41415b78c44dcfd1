// The simulated radio's stdin commands: front-panel changes (freq, mode,
// level), switches for the test harness, `state`, `close` and `quit`.
#pragma once

#include "sim_radio.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrane::sim {

struct ConsoleOutcome {
    enum class Action { None, ClosePort, Quit };
    Action action = Action::None;
    Bytes to_port;      // a transceive broadcast
    std::string output; // a line for stdout (`state`)
    std::string error;  // a line for stderr
};

// Switches the console drives besides the radio itself.
struct Console {
    bool silent = false; // answer nothing, stream nothing
};

ConsoleOutcome run_command(Sim& sim, Console& console, std::string_view line);

// Splits stdin into lines; an overlong line is dropped whole.
class LineBuffer {
  public:
    void feed(std::string_view bytes, std::vector<std::string>& lines);

  private:
    std::string pending_;
    bool overlong_ = false;
};

inline constexpr std::size_t kMaxLine = 4096;

} // namespace kestrane::sim
