// An explicit transaction on one connection that rolls back unless committed.
#pragma once

#include "connection.h"

#include <optional>
#include <string>

namespace kestrane {

class Transaction {
  public:
    // Runs BEGIN DEFERRED; a failure shows in begin_error() and leaves nothing to end.
    explicit Transaction(const Connection& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Rolls back what was not committed (statements declared after it are gone by then).
    ~Transaction();

    const std::optional<std::string>& begin_error() const { return begin_error_; }

    // COMMIT; on failure the transaction is rolled back and the error returned.
    std::optional<std::string> commit();

  private:
    const Connection& db_;
    std::optional<std::string> begin_error_;
    bool open_ = false;
};

} // namespace kestrane
