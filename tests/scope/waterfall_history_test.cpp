// waterfall_history.bin in a temporary folder: rows cut at the width, newest
// first, and a failed save that leaves the previous file as it was.
#include "helpers/temp_folder.h"
#include "scope/waterfall.h"
#include "scope/waterfall_history.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

std::string bytes(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 31 % 161);
    return out;
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ScopeState built(std::uint64_t width, std::uint64_t height = 100) {
    ScopeState scope;
    scope.waterfall_width = width;
    scope.waterfall_height = height;
    scope.image.assign(width * height * 4, 0);
    return scope;
}

TEST(WaterfallHistory, LoadCutsTheFileIntoRowsOfTheStoredWidth) {
    struct Case {
        const char* name;
        std::size_t file_bytes;
        std::uint64_t height;
        std::size_t rows;
    };
    const Case cases[] = {
        {"100 rows of 475", 47500, 100, 100},
        {"2 rows; the last 50 bytes ignored", 1000, 100, 2},
        {"a file shorter than a row", 300, 100, 0},
        // Only what the picture can show is read.
        {"150 rows at height 100: the first 100", 150 * 475, 100, 100},
        {"1000 rows at height 7: the first 7", 1000 * 475, 7, 7},
        {"an empty file", 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string content = bytes(c.file_bytes);
        write_file(kWaterfallHistoryFile, content);
        ScopeState scope = built(475, c.height);
        scope.dirty = false;
        load_waterfall_history(scope);
        ASSERT_EQ(scope.history.size(), c.rows);
        for (std::size_t r = 0; r < c.rows; ++r)
            ASSERT_EQ(scope.history[r],
                      std::vector<std::uint8_t>(content.begin() + r * 475, content.begin() + (r + 1) * 475));
        // Rendered even when nothing was found: the picture is the history's.
        EXPECT_TRUE(scope.dirty);
        ScopeState whole = scope;
        render_waterfall(whole);
        EXPECT_EQ(scope.image, whole.image);
        EXPECT_EQ(scope.image.size(), 475u * c.height * 4);
        const bool top_row_coloured = scope.image[4 * 1] != 0 || scope.image[4 * 1 + 2] != 0;
        EXPECT_EQ(top_row_coloured, c.rows > 0 && static_cast<std::uint8_t>(content[1]) > 25);
    }
}

TEST(WaterfallHistory, NothingToReadLeavesTheHistoryEmpty) {
    TempFolder dir;
    ScopeState scope = built(475);
    load_waterfall_history(scope); // no file
    EXPECT_TRUE(scope.history.empty());

    fs::create_directory(kWaterfallHistoryFile); // a folder in its place
    load_waterfall_history(scope);
    EXPECT_TRUE(scope.history.empty());
    fs::remove(kWaterfallHistoryFile);

    ASSERT_EQ(mkfifo(kWaterfallHistoryFile, 0600), 0); // a FIFO must not hang the start
    load_waterfall_history(scope);
    EXPECT_TRUE(scope.history.empty());
    fs::remove(kWaterfallHistoryFile);

    write_file(kWaterfallHistoryFile, bytes(950));
    ScopeState no_width = built(0);
    load_waterfall_history(no_width); // a width of 0 gives no row length: not read
    EXPECT_TRUE(no_width.history.empty());
}

TEST(WaterfallHistory, SaveWritesTheRowsNewestFirstAndLoadsThemBack) {
    TempFolder dir;
    ScopeState scope = built(475);
    for (std::uint8_t seed : {1, 2, 3}) {
        std::vector<std::uint8_t> line(475, seed);
        line[0] = static_cast<std::uint8_t>(seed * 10);
        push_line(scope, line);
    }
    ASSERT_FALSE(save_waterfall_history(scope).has_value());
    const std::string content = read_file(kWaterfallHistoryFile);
    ASSERT_EQ(content.size(), 1425u);
    EXPECT_EQ(static_cast<std::uint8_t>(content[0]), 30); // the newest line first
    EXPECT_EQ(static_cast<std::uint8_t>(content[475]), 20);
    EXPECT_EQ(static_cast<std::uint8_t>(content[950]), 10);

    ScopeState again = built(475);
    load_waterfall_history(again);
    EXPECT_EQ(again.history, scope.history);
    EXPECT_EQ(again.image, scope.image);

    // A run in which nothing arrived and nothing was loaded leaves an empty file.
    ASSERT_FALSE(save_waterfall_history(built(475)).has_value());
    EXPECT_TRUE(fs::exists(kWaterfallHistoryFile));
    EXPECT_EQ(fs::file_size(kWaterfallHistoryFile), 0u);
}

TEST(WaterfallHistory, AFailedSaveLeavesThePreviousFileAsItWas) {
    TempFolder dir;
    ScopeState scope = built(475);
    push_line(scope, std::vector<std::uint8_t>(475, 99));

    // A folder in the file's place: the rename fails, nothing is left behind.
    fs::create_directory("in_the_way");
    EXPECT_TRUE(save_waterfall_history(scope, "in_the_way").has_value());
    EXPECT_TRUE(fs::is_directory("in_the_way"));

    // A read-only folder (not read-only for root, who is then not tested here).
    fs::create_directory("locked");
    const std::string previous = bytes(47500);
    write_file("locked/waterfall_history.bin", previous);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool enforced = access("locked", W_OK) != 0;
    const auto error = save_waterfall_history(scope, "locked/waterfall_history.bin");
    fs::permissions("locked", fs::perms::owner_all);
    if (enforced) {
        EXPECT_TRUE(error.has_value());
        EXPECT_EQ(read_file("locked/waterfall_history.bin"), previous);
    }

    // A write that fails part-way (the file size limit stands for a full disk).
    write_file(kWaterfallHistoryFile, previous);
    ScopeState full = built(475);
    for (int i = 0; i < 100; ++i)
        push_line(full, std::vector<std::uint8_t>(475, static_cast<std::uint8_t>(i)));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto cut_short = save_waterfall_history(full);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(cut_short.has_value());
    EXPECT_EQ(read_file(kWaterfallHistoryFile), previous);
    fs::remove(kWaterfallHistoryFile);

    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(".")) entries += entry.path().filename() != "locked";
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

} // namespace
} // namespace kestrane
