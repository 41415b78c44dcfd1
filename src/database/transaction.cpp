#include "transaction.h"

namespace kestrane {

Transaction::Transaction(const Connection& db) : db_(db) {
    begin_error_ = db_.execute("BEGIN DEFERRED");
    open_ = !begin_error_;
}

Transaction::~Transaction() {
    // The engine may have ended a failed transaction itself.
    if (open_ && db_.in_transaction()) (void)db_.execute("ROLLBACK");
}

std::optional<std::string> Transaction::commit() {
    if (!open_) return begin_error_.value_or("no transaction");
    auto error = db_.execute("COMMIT");
    if (!error && !db_.in_transaction()) {
        open_ = false;
        return std::nullopt;
    }
    // A COMMIT refused (busy, for one) leaves the transaction open: end it here.
    std::string message = error.value_or(db_.error_message());
    if (db_.in_transaction()) (void)db_.execute("ROLLBACK");
    open_ = false;
    return message;
}

} // namespace kestrane
