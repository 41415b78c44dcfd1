/*
 * Tests Transaction, a scope guard over a Connection: the constructor begins, commit ends the
 * transaction, and leaving the scope without a commit rolls back. rows() counts through a separate
 * connection, so it sees only committed rows. A second Transaction on a connection that is already
 * inside one reports the failure through begin_error and leaves the outer work untouched.
 */
#include "database/connection.h"
#include "database/transaction.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace kestrane {
namespace {

class TransactionTest : public test_support::InTempFolder {
  protected:
    // db is a member and is opened before SetUp runs, so table t is created outside any
    // transaction.
    void SetUp() override { ASSERT_FALSE(db.execute("CREATE TABLE t (v INTEGER)")); }
    int rows() const {
        const Connection other = open_database(); // what another connection sees
        Statement count = other.prepare("SELECT count(*) FROM t");
        // -1 marks a failed prepare or step and can never be a real count.
        if (!count || count.step() != SQLITE_ROW) return -1;
        return static_cast<int>(count.column_int64(0).value_or(-1));
    }
    Connection db = open_database();
};

TEST_F(TransactionTest, CommittedWorkStaysAndAnythingElseIsRolledBack) {
    {
        Transaction t(db);
        ASSERT_FALSE(t.begin_error());
        ASSERT_FALSE(db.execute("INSERT INTO t VALUES (1)"));
        EXPECT_EQ(t.commit(), std::nullopt);
        EXPECT_FALSE(db.in_transaction());
    }
    EXPECT_EQ(rows(), 1);
    {
        // Left early, as on an error path.
        Transaction t(db);
        ASSERT_FALSE(db.execute("INSERT INTO t VALUES (2)"));
    }
    // The guard's destructor rolled back the uncommitted insert of 2, so the count stays at 1.
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, ASecondBeginIsAnErrorAndEndsNothing) {
    Transaction outer(db);
    ASSERT_FALSE(outer.begin_error());
    ASSERT_FALSE(db.execute("INSERT INTO t VALUES (1)"));
    {
        Transaction inner(db);
        // SQLite does not nest BEGIN, so the inner begin fails, and its commit also returns an
        // error instead of committing the outer work.
        EXPECT_TRUE(inner.begin_error());
        EXPECT_TRUE(inner.commit().has_value());
    }
    // The inner one neither committed nor rolled back the outer work.
    EXPECT_TRUE(db.in_transaction());
    EXPECT_EQ(outer.commit(), std::nullopt);
    EXPECT_EQ(rows(), 1);
}

} // namespace
} // namespace kestrane
