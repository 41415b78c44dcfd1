// Owning handles for one SQLite connection and its prepared statements. Every
// database operation opens its own connection, works, and drops it on return.
#pragma once

#include "system/data_folder.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrane {

inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr int kBriefBusyTimeoutMs = 250;

// How long a connection waits for another program's lock. Long: each statement up
// to kBusyTimeoutMs, for the exit save and the background jobs. Brief: the whole
// connection, all its statements together, at most kBriefBusyTimeoutMs, so the
// window thread never freezes behind another program (a write the operator waits
// on is told "occupé" soon). None: no wait at all.
enum class LockWait { Long, Brief, None };

class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    Statement(Statement&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return handle_ != nullptr; }

    // Parameters are numbered from 1. False when the value cannot be bound.
    bool bind_text(int index, std::string_view text);
    bool bind_int64(int index, std::int64_t value);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Makes the statement ready to run again with new parameters.
    void reset();

    // Columns are numbered from 0. Each reader accepts only a value stored with
    // its own type: NULL, another type or a value out of range give nullopt.
    std::optional<std::int64_t> column_int64(int column) const;
    // Text that is valid UTF-8.
    std::optional<std::string> column_text(int column) const;
    template <class T> std::optional<T> column_integer(int column) const {
        static_assert(std::is_integral_v<T>);
        const auto value = column_int64(column);
        if (!value) return std::nullopt;
        if constexpr (std::is_signed_v<T>) {
            if (*value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
                return std::nullopt;
        } else {
            if (*value < 0 || static_cast<std::uint64_t>(*value) > std::numeric_limits<T>::max())
                return std::nullopt;
        }
        return static_cast<T>(*value);
    }

  private:
    sqlite3_stmt* handle_ = nullptr;
};

class Connection {
  public:
    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    explicit operator bool() const { return handle_ != nullptr; }
    sqlite3* get() const { return handle_; }

    // Why the open failed; empty for an open connection.
    const std::string& open_error() const { return open_error_; }

    // An empty statement when the text cannot be prepared (see error_message).
    Statement prepare(std::string_view sql) const;
    // Runs one statement that returns no rows of interest; the error text or nullopt.
    std::optional<std::string> execute(const char* sql) const;
    // Inside an explicit transaction (BEGIN not yet ended by COMMIT or ROLLBACK).
    bool in_transaction() const;
    // The text of the last error on this connection.
    std::string error_message() const;
    // The engine's extended code of the last error (0 when the open failed before any).
    int error_code() const;

  private:
    friend Connection open_database(LockWait);
    friend Connection open_existing_database(LockWait);
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    static Connection failed(std::string error, int code);
    static Connection open_with(int flags, LockWait wait);

    sqlite3* handle_ = nullptr;
    std::string open_error_;
    int open_code_ = 0;
    // Where a brief wait ends; kept apart so that the busy handler's pointer survives a move.
    std::unique_ptr<std::chrono::steady_clock::time_point> wait_until_;
};

// Opens (creating if needed) memories.db for reading and writing, with the lock
// wait `wait` asks for and the write-ahead log requested. Only a failure to open
// the file is an error: the returned connection is then empty and carries open_error().
// The window thread's operations take the brief wait; the exit save and the
// background jobs ask for the long one.
Connection open_database(LockWait wait = LockWait::Brief);

// The same for a memories.db that already exists: a missing file is not created
// (a query has nothing to read in it) and gives an empty connection.
Connection open_existing_database(LockWait wait = LockWait::Brief);

} // namespace kestrane
