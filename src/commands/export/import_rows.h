#pragma once
#include "commands/export/package_records.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <array>
#include <optional>

namespace velmora::export_ {
// Writes records of a package, each replacing the row of the same key, with one prepared
// statement per table; the caller holds the transaction and writes parents first.
class RowWriter {
public:
    explicit RowWriter(SQLite::Database& db);
    void insert(const AnyRecord& record);

private:
    SQLite::Database& db_;
    std::array<std::optional<SQLite::Statement>, kTables> statements_;  // prepared at first use
};
}  // namespace velmora::export_
