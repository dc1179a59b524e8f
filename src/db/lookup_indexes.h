#pragma once
#include <SQLiteCpp/Database.h>

namespace velmora::db {
// Creates the lookup indexes that are not part of the schema migrations, so the stored list
// of applied migrations stays the one that every build of this schema knows. Idempotent:
// run on every open, after the migrations.
void ensure_lookup_indexes(SQLite::Database& db);
}  // namespace velmora::db
