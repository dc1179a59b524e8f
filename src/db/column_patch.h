#pragma once
#include "core/json.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The columns an update command may change, each with the value it was sent or none. One
// statement serves any patch: `col=COALESCE(?,col)` keeps a column whose value is absent
// (so a column set to a value always, such as updated_at, is simply always changed).
class ColumnPatch {
public:
    // `column` names a column of the table in code, never text from outside.
    ColumnPatch& set(const char* column, const std::optional<std::string>& value);
    ColumnPatch& set(const char* column, const std::optional<int64_t>& value);

    // Updates the row of `table` (a name in code) with this id.
    void update(SQLite::Database& db, const char* table, const std::string& id) const;
    // The values that were sent, by column: what the change did.
    Json changed() const;

private:
    struct Column {
        const char* name;
        Json value;  // null: absent
    };
    std::vector<Column> columns_;
};

}  // namespace velmora
