#pragma once
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "core/json.h"

// The columns an update command may change, each with the value it was sent or none. One
// statement serves any patch: `col=COALESCE(?,col)` keeps a column whose value is absent.
class ColumnPatch {
public:
    // `column` names a column of the table in code, never text from outside.
    ColumnPatch& set(const char* column, const std::optional<std::string>& value);
    ColumnPatch& set(const char* column, const std::optional<int64_t>& value);

    // "title=COALESCE(?,title), genre=COALESCE(?,genre)", in the order the columns were set.
    std::string assignments() const;
    // Binds the values (NULL where absent) from index 1; returns the next free index.
    int bind(SQLite::Statement& st) const;
    // The values that were sent, by column: what the change did.
    Json changed() const;

private:
    struct Column {
        const char* name;
        Json value;  // null: absent
    };
    std::vector<Column> columns_;
};
