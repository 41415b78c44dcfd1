#include "system/atomic_file.h"

#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kestrane::test_support {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

using AtomicFile = InTempFolder;

#ifndef _WIN32 // POSIX file modes
TEST_F(AtomicFile, ReplaceWritesTheWholeContentAndKeepsTheFileMode) {
    write_file("backup.csv", "old");
    ::chmod("backup.csv", 0640);
    EXPECT_EQ(replace_file_atomically("backup.csv", "new content\n"), std::nullopt);
    EXPECT_EQ(read_file("backup.csv"), "new content\n");
    struct stat st {};
    ASSERT_EQ(::stat("backup.csv", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(folder_.path()), 1u);
}
#endif

TEST_F(AtomicFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    // A directory in the file's place: the rename fails after the temporary file was written.
    fs::create_directory("taken");
    write_file("taken/inside", "kept");
    const auto replace_error = replace_file_atomically("taken", "x");
    ASSERT_TRUE(replace_error.has_value());
    EXPECT_FALSE(replace_error->empty());
    EXPECT_TRUE(fs::is_directory("taken"));
    EXPECT_EQ(read_file("taken/inside"), "kept");

    // A missing folder: nothing can be created at all.
    EXPECT_TRUE(replace_file_atomically("missing/file.bin", "x").has_value());

    // An existing file is never replaced by create.
    write_file("info.txt", "the operator's own");
    EXPECT_TRUE(create_file_atomically("info.txt", "built-in").has_value());
    EXPECT_EQ(read_file("info.txt"), "the operator's own");

    EXPECT_EQ(entries(folder_.path()), 2u); // taken/ and info.txt
}

// A write killed before its rename left its temporary file: the next write of the
// same file removes it, and only it.
TEST_F(AtomicFile, ReplaceRemovesTheTemporaryFilesOfKilledWritesOfTheSameFile) {
    write_file("waterfall_history.bin", "old");
    const char* stale[] = {"waterfall_history.bin.tmp-a1B2c3", "waterfall_history.bin.tmp-XXXXXX"};
    const char* kept[] = {"waterfall_history.bin.tmp-short", "waterfall_history.bin.tmp-seven77",
                          "memories.csv.tmp-a1B2c3", "waterfall_history.bin.old"};
    for (const char* name : stale) write_file(name, "partial");
    for (const char* name : kept) write_file(name, "someone else's");
    fs::create_directory("waterfall_history.bin.tmp-folder");

    EXPECT_EQ(replace_file_atomically("waterfall_history.bin", "new"), std::nullopt);
    EXPECT_EQ(read_file("waterfall_history.bin"), "new");
    for (const char* name : stale) EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : kept) EXPECT_EQ(read_file(name), "someone else's") << name;
    EXPECT_TRUE(fs::is_directory("waterfall_history.bin.tmp-folder"));
}

TEST_F(AtomicFile, CreateMakesANewFileOnlyWhenTheNameIsFree) {
    EXPECT_EQ(create_file_atomically("info.txt", std::string(100000, 'a')), std::nullopt);
    EXPECT_EQ(read_file("info.txt"), std::string(100000, 'a'));
    EXPECT_EQ(entries(folder_.path()), 1u);
}

} // namespace
} // namespace kestrane::test_support
