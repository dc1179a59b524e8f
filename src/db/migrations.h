#pragma once
#include "db/pool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::db {
struct EmbeddedMigration {
    int64_t version;
    const char* description;
    const char* sql;
};

// The schema migrations compiled into the executable, in version order.
const std::vector<EmbeddedMigration>& embedded_migrations();

// Applies every migration of `list` that the file lacks, each in its own transaction,
// with a bookkeeping row per version. Refuses a dirty row, an unknown applied version
// or an applied migration whose text changed. Throws SQLite::Exception on failure.
void migrate(SQLite::Database& db, const std::vector<EmbeddedMigration>& list);

// Opens (creating if missing) the database file, builds the pool and migrates it.
PoolPtr init(const std::string& path);
}  // namespace velmora::db
