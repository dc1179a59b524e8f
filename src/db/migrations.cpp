/*
 * Brings a database file up to the schema built into the program. Opening goes through the pool,
 * then the migrations, then the lookup indexes. The migration run first checks the recorded
 * history against the given list and throws on a mismatch, then applies what is absent in list
 * order, recording a checksum for each so that later opens can detect changed text.
 */
#include "db/migrations.h"

#include "db/lookup_indexes.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <chrono>
#include <cstring>
#include <map>
#include <openssl/sha.h>

namespace velmora::db {
namespace {
constexpr const char* kBookkeeping = R"(CREATE TABLE IF NOT EXISTS schema_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))";

// Hashes the SQL text byte for byte into 48 raw bytes, so even an edited comment or space inside a
// migration changes its checksum.
std::string checksum(const char* sql) {
    unsigned char digest[SHA384_DIGEST_LENGTH];
    SHA384(reinterpret_cast<const unsigned char*>(sql), std::strlen(sql), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// Builds that carried the task list's index as a migration recorded it; the index now lives
// outside the bookkeeping (lookup_indexes.h), so that exact row is forgotten and the file
// opens like any other. A row 10 with any other text still counts as unknown.
struct Retired {
    int64_t version;
    const char* sql;
};
constexpr Retired kRetired[] = {
    {10,
     "-- The task list pages newest first; without this index every page sorts the whole table.\n"
     "CREATE INDEX idx_task_created ON gen_task(created_at);\n"},
};

void forget_retired(SQLite::Database& db) {
    for (const auto& r : kRetired) {
        const std::string sum = checksum(r.sql);
        // Version, success and checksum must all match, and when no row does, nothing is deleted.
        // Only the row goes: the index itself stays in the file.
        SQLite::Statement forget(db,
                                 "DELETE FROM schema_migrations WHERE version = ? AND success = 1 AND checksum = ?");
        forget.bind(1, r.version);
        forget.bind(2, sum.data(), static_cast<int>(sum.size()));
        forget.exec();
    }
}

[[noreturn]] void fail(const std::string& what) { throw SQLite::Exception("migration " + what); }
}  // namespace

void migrate(SQLite::Database& db, const std::vector<EmbeddedMigration>& list) {
    db.exec(kBookkeeping);
    // Must run before the applied rows are read, or a retired version absent from the list would
    // be refused as unknown below.
    forget_retired(db);
    {
        SQLite::Statement dirty(db, "SELECT version FROM schema_migrations WHERE success = 0 ORDER BY version LIMIT 1");
        if (dirty.executeStep())
            fail(std::to_string(dirty.getColumn(0).getInt64()) + " is partially applied; fix and remove the row");
    }
    std::map<int64_t, std::string> applied;
    SQLite::Statement rows(db, "SELECT version, checksum FROM schema_migrations ORDER BY version");
    while (rows.executeStep()) {
        auto col = rows.getColumn(1);
        applied[rows.getColumn(0).getInt64()] =
            std::string(static_cast<const char*>(col.getBlob()), static_cast<size_t>(col.getBytes()));
    }
    // Checked before anything is applied, so a file holding a version this list lacks gets no new
    // migration.
    for (const auto& [version, _] : applied) {
        bool known = false;
        for (const auto& m : list) known = known || m.version == version;
        if (!known) fail(std::to_string(version) + " was previously applied but is missing in the resolved migrations");
    }
    for (const auto& m : list) {
        const std::string sum = checksum(m.sql);
        // The test is per version, not against the highest one applied: with 1 and 3 recorded, 2
        // still runs.
        if (auto it = applied.find(m.version); it != applied.end()) {
            if (it->second != sum) fail(std::to_string(m.version) + " was previously applied but has been modified");
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            // The schema change and its row commit together. On an exception the transaction is
            // destroyed uncommitted and rolls back before the catch block runs, while earlier
            // migrations stay applied. SQLite does not nest BEGIN, so a migration's SQL must not
            // open a transaction itself.
            SQLite::Transaction tx(db);
            db.exec(m.sql);
            // The -1 stands in until the run has been timed.
            SQLite::Statement insert(db,
                                     "INSERT INTO schema_migrations(version, description, success, checksum, "
                                     "execution_time) VALUES (?, ?, 1, ?, -1)");
            insert.bind(1, m.version);
            insert.bind(2, m.description);
            insert.bind(3, sum.data(), static_cast<int>(sum.size()));
            insert.exec();
            tx.commit();
        } catch (const std::exception& e) {
            fail(std::to_string(m.version) + " (" + m.description + ") failed: " + e.what());
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        // Written after the commit, so that the time, in nanoseconds, includes it. A failure here
        // leaves -1 in the row, but the migration still counts as applied.
        SQLite::Statement timing(db, "UPDATE schema_migrations SET execution_time = ? WHERE version = ?");
        timing.bind(1, static_cast<int64_t>(elapsed.count()));
        timing.bind(2, m.version);
        timing.exec();
    }
}

PoolPtr init(const std::string& path) {
    auto pool = Pool::open(path);
    auto conn = pool->acquire();
    migrate(*conn, embedded_migrations());
    // Comes after migrate because CREATE INDEX needs its tables to exist already.
    ensure_lookup_indexes(*conn);
    return pool;
}
}  // namespace velmora::db
