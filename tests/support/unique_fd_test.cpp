// The owned file descriptor: exactly one close per descriptor, whichever way it leaves.
#include "support/unique_fd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kestrane {
namespace {

// fcntl with F_GETFD returns -1 on a descriptor that is not open, so this checks the descriptor
// without changing it.
bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Each call gives a new read-only descriptor to watch, closed on exec.
int fresh_fd() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Destruction, a move, move-assignment and reset each close the descriptor they give up exactly
// once. Release hands it back unclosed, which is why the test closes b itself at the end.
TEST(UniqueFd, ClosesOnceWhetherDestroyedMovedResetOrReleased) {
    int a = fresh_fd();
    { UniqueFd owner(a); }
    EXPECT_FALSE(is_open(a)) << "destroyed";

    a = fresh_fd();
    {
        UniqueFd from(a);
        UniqueFd to(std::move(from));
        EXPECT_FALSE(from);
        EXPECT_EQ(to.get(), a);
    }
    EXPECT_FALSE(is_open(a)) << "moved into another";

    a = fresh_fd();
    int b = fresh_fd();
    {
        UniqueFd to(a);
        UniqueFd from(b);
        to = std::move(from); // the one held before is closed, the moved one kept
        EXPECT_FALSE(is_open(a));
        EXPECT_TRUE(is_open(b));
        EXPECT_EQ(to.get(), b);
        // `same` is another name for `to`, so the move below is a self-assignment, and it must
        // leave b open.
        UniqueFd& same = to;
        to = std::move(same);
        EXPECT_TRUE(is_open(b)) << "assigned to itself";
    }
    EXPECT_FALSE(is_open(b));

    a = fresh_fd();
    b = fresh_fd();
    {
        UniqueFd owner(a);
        owner.reset(b);
        EXPECT_FALSE(is_open(a));
        EXPECT_EQ(owner.release(), b);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(is_open(b)) << "released";
    ::close(b);
}

// After a successful close the owner tests false. Closing again, or closing a default-constructed
// one, returns false.
TEST(UniqueFd, CloseReportsTheOutcome) {
    UniqueFd owner(fresh_fd());
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(owner);
    // errno is cleared first, so the EBADF check sees what this close set.
    errno = 0;
    EXPECT_FALSE(owner.close()) << "nothing left to close";
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(UniqueFd().close());
}

} // namespace
} // namespace kestrane
