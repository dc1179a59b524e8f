#include "db/pool.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velmora {

namespace {
struct CachedStatements : ::testing::Test {
    TempDir dir;
    db::PoolPtr pool = db::Pool::open((dir / "cache.db").string());

    void SetUp() override {
        auto conn = pool->acquire();
        conn->exec("CREATE TABLE item (name TEXT)");
        conn->exec("INSERT INTO item VALUES ('a'), ('b')");
    }

    static int rows(db::CachedStatement& st) {
        int n = 0;
        while (st->executeStep()) ++n;
        return n;
    }
};
TEST_F(CachedStatements, ComeBackPreparedResetAndUnbound) {
    auto conn = pool->acquire();
    const SQLite::Statement* first = nullptr;
    {
        auto st = conn.prepared("SELECT count(*) FROM item WHERE name = ?");
        first = &*st;
        st->bind(1, "a");
        ASSERT_TRUE(st->executeStep());
        EXPECT_EQ(st->getColumn(0).getInt(), 1);
    }
    auto again = conn.prepared("SELECT count(*) FROM item WHERE name = ?");
    EXPECT_EQ(&*again, first) << "prepared anew";
    ASSERT_TRUE(again->executeStep()) << "not reset";
    EXPECT_EQ(again->getColumn(0).getInt(), 0) << "the last use's binding was kept";
}

// A statement left stepping would keep its read snapshot: the next use would go on with the old
// rows instead of reading the table again.
TEST_F(CachedStatements, ReadWhatOthersWroteSinceTheirLastUse) {
    auto reader = pool->acquire();
    {
        auto st = reader.prepared("SELECT name FROM item");
        ASSERT_TRUE(st->executeStep());  // given back in the middle of its rows
    }
    pool->acquire()->exec("INSERT INTO item VALUES ('c')");
    auto st = reader.prepared("SELECT name FROM item");
    EXPECT_EQ(rows(st), 3);
}

TEST_F(CachedStatements, SameTextInsideItsOwnLoopGetsItsOwnStatement) {
    auto conn = pool->acquire();
    auto outer = conn.prepared("SELECT name FROM item");
    int pairs = 0;
    while (outer->executeStep()) {
        auto inner = conn.prepared("SELECT name FROM item");
        EXPECT_NE(&*inner, &*outer);
        pairs += rows(inner);
    }
    EXPECT_EQ(pairs, 4);
}

TEST_F(CachedStatements, TextsPastTheLimitStillRun) {
    auto conn = pool->acquire();
    for (size_t i = 0; i <= db::StatementCache::kMaxStatements + 2; ++i) {
        auto st = conn.prepared("SELECT name FROM item LIMIT " + std::to_string(i));
        EXPECT_EQ(rows(st), std::min<int>(static_cast<int>(i), 2)) << i;
    }
}

TEST_F(CachedStatements, AFailedPreparationIsReportedAndNotKept) {
    auto conn = pool->acquire();
    EXPECT_THROW(conn.prepared("SELECT word FROM later"), SQLite::Exception);
    conn->exec("CREATE TABLE later (word TEXT)");
    auto st = conn.prepared("SELECT word FROM later");
    EXPECT_EQ(rows(st), 0);
}

// SQLite closes a connection only once every statement prepared on it is finalized; one left
// unfinalized keeps the connection, its open file and its write-ahead log for the rest of the
// process. The last connection to close removes the log.
TEST_F(CachedStatements, AreFinalizedBeforeTheirConnectionCloses) {
    {
        auto conn = pool->acquire();
        auto outer = conn.prepared("SELECT name FROM item");
        ASSERT_TRUE(outer->executeStep());                    // still in its rows when its connection goes back
        auto inner = conn.prepared("SELECT name FROM item");  // its own, beside the cached one
        ASSERT_TRUE(inner->executeStep());
        ASSERT_TRUE(conn.prepared("SELECT count(*) FROM item")->executeStep());
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "cache.db-wal"));
    pool.reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "cache.db-wal")) << "a connection was left open";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;  // the directory's own descriptor is closed by then
        EXPECT_NE(std::filesystem::read_symlink(fd, gone), dir / "cache.db");
    }
}

}  // namespace

}  // namespace velmora
