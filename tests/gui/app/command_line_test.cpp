// The command line: its options, and what is an error.
#include "gui/app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {
namespace {

TEST(CommandLine, Options) {
    struct Case {
        std::vector<std::string_view> args;
        bool help, version;
        std::optional<std::string> data_dir;
        bool error;
        bool full_redraw = false;
    };
    // full_redraw defaults to false, so only the last three cases set it; the rest list help,
    // version, data_dir and whether an error is reported.
    const Case cases[] = {
        {{}, false, false, {}, false},
        {{"--help"}, true, false, {}, false},
        {{"-h"}, true, false, {}, false},
        {{"--version"}, false, true, {}, false},
        {{"--data-dir", "/mnt/k"}, false, false, "/mnt/k", false},
        {{"--data-dir=rel dir"}, false, false, "rel dir", false},
        {{"--data-dir"}, false, false, {}, true},
        {{"--data-dir="}, false, false, {}, true},
        {{"--data-dir", ""}, false, false, {}, true},
        {{"--colour"}, false, false, {}, true},
        {{"memories.db"}, false, false, {}, true},
        {{"--version", "--bogus"}, false, true, {}, true},
        {{"--full-redraw"}, false, false, {}, false, true},
        {{"--full-redraw", "--data-dir", "d"}, false, false, "d", false, true},
        {{"--full-redraw=1"}, false, false, {}, true},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The arguments are joined with spaces for the trace, so a failing case names its input.
        for (auto arg : c.args) joined += std::string(arg) + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = parse_command_line(c.args);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.data_dir, c.data_dir);
        EXPECT_EQ(line.error.has_value(), c.error);
        EXPECT_EQ(line.full_redraw, c.full_redraw);
    }
    // The version text carries its own newline, so it can be printed as it stands.
    EXPECT_EQ(version_text(), "Kestrane 15.02.0\n");
}

} // namespace
} // namespace kestrane
