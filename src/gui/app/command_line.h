// The program's few options: --help, --version, --data-dir and --full-redraw.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrane {

struct CommandLine {
    bool help = false;
    bool version = false;
    std::optional<std::string> data_dir;
    // Every frame drawn whole, even where only its changes could be (for comparison).
    bool full_redraw = false;
    // A French text when the line cannot be used; the program then stops.
    std::optional<std::string> error;
};

// The arguments after the program's name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// What --help prints.
std::string usage_text();
// What --version prints.
std::string version_text();

} // namespace kestrane
