#pragma once
#include "core/app_error.h"
#include "core/json.h"
#include "core/json_writer.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <exception>
#include <optional>
#include <string>

namespace velmora {

// A row of a list that could not be read (a value of the wrong type, a list that is no list):
// it keeps its place with its id and why, so that one damaged row leaves every other row of the
// list usable. It is written as {"id", "damaged": {"code", "detail"}}, beside whole records.
struct DamagedRow {
    std::string id;
    AppError error;

    void write(JsonWriter& out) const;
    OJson to_json() const;
};

// The id column of the statement's current row as text, whatever it holds; empty when it has
// none that reads as text.
std::string row_id(SQLite::Statement& st);

// Reads every row of a prepared statement in order: `take` gets each record that `read` made of
// its row, `keep` each row that `read` failed on.
template <class Read, class Take, class Keep>
void read_each(SQLite::Statement& st, Read&& read, Take&& take, Keep&& keep) {
    db::Row row(st);
    while (st.executeStep()) {
        std::optional<decltype(read(row))> record;
        try {
            record.emplace(read(row));
        } catch (const std::exception& e) {
            keep(DamagedRow{row_id(st), AppError::from(e)});
            continue;
        }
        take(std::move(*record));
    }
}

}  // namespace velmora
