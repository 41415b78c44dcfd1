// Runs a test's body in a child process: an abort there (an ImGui assertion)
// fails this test instead of ending the whole program, and the child leaves by
// _exit, past the leak check that a driver unloaded at exit would upset.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace kestrane::test_support {

inline void isolated(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the child died with signal " << WTERMSIG(status)
                      << " (an ImGui assertion? see above)";
    else
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failures in the child (see above)";
}

} // namespace kestrane::test_support
