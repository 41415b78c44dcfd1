// The disk full during each of the panel's four writes: the writer runs in a
// child process limited to small files (RLIMIT_FSIZE, the kernel's own limit: no
// root, no special mount), so every write past the limit fails as on a full disk.
// What the operator is told is a clear French message, and the previous content
// is intact.
#include "support/error_text.h"
#include "helpers/write_drill.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace kestrane {
namespace {

using namespace test_support;

// Runs `write` in a child limited to files of `limit` bytes; returns its message.
std::optional<std::string> write_limited(const DrillWrite& w, rlim_t limit) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const auto error = w.write(true);
        const std::string text = error ? "E" + *error : "S";
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (text.starts_with("E")) return text.substr(1);
    return std::nullopt;
}

class DiskFull : public InTempFolder {};

TEST_F(DiskFull, EachWriteSaysSoInFrenchAndKeepsThePreviousContent) {
    prepare_drill_folder();
    for (const DrillWrite& w : drill_writes()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(w.write(false), std::nullopt);
        const std::string old = w.on_disk();
        // Room for what is there already and for the database's shared memory file
        // (32 KiB), not for the new content.
        const auto error = write_limited(w, 40 * 1024);
        ASSERT_TRUE(error.has_value()) << "the write went through";
        EXPECT_NE(error->find(kDiskFullText), std::string::npos) << *error;
        EXPECT_EQ(integrity(), "ok");
        EXPECT_EQ(w.on_disk(), old);
        // The room back, the same write goes through.
        EXPECT_EQ(w.write(true), std::nullopt);
    }
}

} // namespace
} // namespace kestrane
