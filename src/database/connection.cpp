/*
 * Move-only owners for the SQLite C API: Statement finalizes its handle and Connection closes its
 * own. open_with opens the file, sets one of the three lock waits and asks for WAL journaling. A
 * failed open gives an empty Connection that keeps the error text and code, and error_message and
 * error_code report those. Error texts pass through described, which names a full disk, a held
 * database or a failing write first. The brief wait keeps its deadline on the heap, so the busy
 * handler's pointer stays valid when the Connection moves.
 */
#include "connection.h"

#include "support/error_text.h"
#include "support/utf8.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace kestrane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The brief wait: sleeps a little at a time until the connection's deadline, then gives up.
int wait_within_deadline(void* deadline, int /*calls*/) {
    // Example: with a 250 ms deadline and 2 ms left, the pause is 2 ms. Once nothing is left,
    // returning 0 ends the waiting and the statement fails with SQLITE_BUSY.
    const auto left = *static_cast<const SteadyClock::time_point*>(deadline) - SteadyClock::now();
    if (left <= left.zero()) return 0;
    const auto pause = std::min<SteadyClock::duration>(left, std::chrono::milliseconds(5));
    // Rounded up, so a remainder under a millisecond still sleeps 1 ms instead of 0.
    sqlite3_sleep(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(pause).count()));
    return 1;
}

// The engine's text, with a full disk or a database another program holds said first. A write refused for its
// size (a file past the system's limit) reaches us as a plain write error.
std::string described(sqlite3* handle, std::string text) {
    // The extended code is compared whole, so only plain SQLITE_BUSY matches here; extended busy
    // codes such as SQLITE_BUSY_SNAPSHOT fall to the default.
    switch (sqlite3_extended_errcode(handle)) {
    case SQLITE_FULL:
        return write_error_text(ENOSPC, text);
    case SQLITE_BUSY:
        return std::string(kDatabaseHeldText) + " (" + text + ")";
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
        return std::string(kDiskFullOrFailingText) + " (" + text + ")";
    default:
        return text;
    }
}

} // namespace

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized before it is replaced; sqlite3_finalize does nothing for
        // a null handle, so an empty target is fine.
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(handle_);
}

bool Statement::bind_text(int index, std::string_view text) {
    // A null pointer would bind SQL NULL: an empty view is still the empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    return sqlite3_bind_text64(handle_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bind_int64(int index, std::int64_t value) {
    return sqlite3_bind_int64(handle_, index, value) == SQLITE_OK;
}

int Statement::step() {
    return sqlite3_step(handle_);
}

void Statement::reset() {
    // Reset rewinds the statement and clear_bindings sets every parameter back to NULL, so a row
    // never inherits a value bound for the one before.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

std::optional<std::int64_t> Statement::column_int64(int column) const {
    if (column < 0 || column >= sqlite3_column_count(handle_)) return std::nullopt;
    // No conversion happens: a stored REAL 3.0 or the text '3' gives nullopt.
    if (sqlite3_column_type(handle_, column) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(handle_, column);
}

std::optional<std::string> Statement::column_text(int column) const {
    if (column < 0 || column >= sqlite3_column_count(handle_)) return std::nullopt;
    if (sqlite3_column_type(handle_, column) != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    if (text == nullptr) return std::nullopt; // out of memory
    // The length comes from column_bytes, called after column_text as SQLite requires, so NUL
    // bytes inside the text are kept.
    std::string value(text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column)));
    if (!is_valid_utf8(value)) return std::nullopt;
    return value;
}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), open_error_(std::move(other.open_error_)),
      open_code_(other.open_code_), wait_until_(std::move(other.wait_until_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        open_error_ = std::move(other.open_error_);
        open_code_ = other.open_code_;
        wait_until_ = std::move(other.wait_until_);
    }
    return *this;
}

Connection::~Connection() {
    sqlite3_close_v2(handle_);
}

Connection Connection::failed(std::string error, int code) {
    Connection connection;
    // A failed open with no handle has no engine text, so this fallback keeps open_error nonempty.
    connection.open_error_ = error.empty() ? "unable to open database file" : std::move(error);
    connection.open_code_ = code;
    return connection;
}

Statement Connection::prepare(std::string_view sql) const {
    sqlite3_stmt* statement = nullptr;
    // The byte count lets a view without a terminating NUL be prepared. Only the first statement
    // in the text is compiled, and the rest is ignored because no tail pointer is asked for.
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement{};
    }
    return Statement{statement};
}

std::optional<std::string> Connection::execute(const char* sql) const {
    if (handle_ == nullptr) return std::string("no database connection");
    char* message = nullptr;
    if (sqlite3_exec(handle_, sql, nullptr, nullptr, &message) == SQLITE_OK) return std::nullopt;
    // The message exec wrote is used first; without one, the connection's last error is used.
    std::string error = message != nullptr ? described(handle_, message) : error_message();
    sqlite3_free(message);
    return error;
}

bool Connection::in_transaction() const {
    // Autocommit is off only between BEGIN and its end, so 0 means a transaction is open; a null
    // handle counts as no transaction.
    return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0;
}

int Connection::error_code() const {
    if (handle_ == nullptr) return open_code_;
    return sqlite3_extended_errcode(handle_);
}

std::string Connection::error_message() const {
    if (handle_ == nullptr) return open_error_;
    return described(handle_, sqlite3_errmsg(handle_));
}

Connection Connection::open_with(int flags, LockWait wait) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(kDatabaseFile, &handle, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still returns a handle that must be closed; it is null only when
        // memory ran out, and then the code falls back to SQLITE_CANTOPEN.
        std::string error = handle != nullptr ? described(handle, sqlite3_errmsg(handle)) : "";
        const int code = handle != nullptr ? sqlite3_extended_errcode(handle) : SQLITE_CANTOPEN;
        sqlite3_close_v2(handle);
        return Connection::failed(std::move(error), code);
    }
    Connection connection{handle};
    // Neither result matters: a file that is not a database fails later, in the
    // statements that need it.
    switch (wait) {
    case LockWait::Long:
        sqlite3_busy_timeout(handle, kBusyTimeoutMs);
        break;
    case LockWait::Brief:
        connection.wait_until_ = std::make_unique<SteadyClock::time_point>(
            SteadyClock::now() + std::chrono::milliseconds(kBriefBusyTimeoutMs));
        sqlite3_busy_handler(handle, wait_within_deadline, connection.wait_until_.get());
        break;
    case LockWait::None:
        break;
    }
    (void)connection.execute("PRAGMA journal_mode = WAL;");
    return connection;
}

Connection open_database(LockWait wait) {
    return Connection::open_with(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, wait);
}

Connection open_existing_database(LockWait wait) {
    return Connection::open_with(SQLITE_OPEN_READWRITE, wait);
}

} // namespace kestrane
