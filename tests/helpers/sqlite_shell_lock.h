// Another program holding memories.db: Debian's sqlite3 shell with a write
// transaction open (BEGIN IMMEDIATE: readers still read), or in exclusive locking
// mode inside BEGIN EXCLUSIVE (no one reads), until released or ended by its pid.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kestrane::test_support {

enum class ShellHold { Write, Exclusive };

class SqliteShellLock {
  public:
    // Holds the lock of `database` once this returns with held() true.
    explicit SqliteShellLock(const char* database, ShellHold hold = ShellHold::Write) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp("sqlite3", "sqlite3", "-batch", database, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
        say(hold == ShellHold::Write ? "BEGIN IMMEDIATE;\nSELECT 'held';\n"
                                     : "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
        held_ = wait_for("held", std::chrono::seconds(10));
    }
    ~SqliteShellLock() {
        release();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SqliteShellLock(const SqliteShellLock&) = delete;
    SqliteShellLock& operator=(const SqliteShellLock&) = delete;

    bool held() const { return held_; }

    // Ends the transaction and the shell (an exclusive hold lasts until its connection closes).
    void release() {
        if (to_ < 0) return;
        say("COMMIT;\nSELECT 'released';\n");
        (void)wait_for("released", std::chrono::seconds(10));
        ::close(to_);
        ::close(from_);
        to_ = from_ = -1;
        held_ = false;
        // At the end of its input the shell leaves, closing the database.
        if (pid_ > 0 && ::waitpid(pid_, nullptr, 0) == pid_) pid_ = -1;
    }

  private:
    void say(const std::string& text) { (void)!::write(to_, text.data(), text.size()); }

    bool wait_for(const std::string& word, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string seen;
        while (seen.find(word) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[256];
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool held_ = false;
};

} // namespace kestrane::test_support
