/*
 * Collects column values and turns them into a single UPDATE, or into a JSON object of what was
 * sent. An absent value is held as JSON null, which is bound as SQL NULL for the update and
 * skipped in the report.
 */
#include "db/column_patch.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
template <class T>
Json value_or_null(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}
}  // namespace

ColumnPatch& ColumnPatch::set(const char* column, const std::optional<std::string>& value) {
    columns_.push_back({column, value_or_null(value)});
    return *this;
}

ColumnPatch& ColumnPatch::set(const char* column, const std::optional<int64_t>& value) {
    columns_.push_back({column, value_or_null(value)});
    return *this;
}

void ColumnPatch::update(SQLite::Database& db, const char* table, const std::string& id) const {
    std::string assignments;
    for (const auto& c : columns_) {
        if (!assignments.empty()) assignments += ", ";
        // The name appears twice but takes one placeholder, so parameters follow the order of
        // columns_: "title" gives "title=COALESCE(?,title)".
        assignments += std::string(c.name) + "=COALESCE(?," + c.name + ")";
    }
    SQLite::Statement st(db, "UPDATE " + std::string(table) + " SET " + assignments + " WHERE id=?");
    int index = 1;
    for (const auto& c : columns_) {
        if (c.value.is_string()) st.bind(index, c.value.get<std::string>());
        else if (c.value.is_number_integer()) st.bind(index, c.value.get<int64_t>());
        else st.bind(index);
        ++index;
    }
    // The loop leaves index one past the last column, where the id's placeholder stands: 3 for two
    // columns.
    st.bind(index, id);
    st.exec();
}

Json ColumnPatch::changed() const {
    Json out = Json::object();
    for (const auto& c : columns_)
        if (!c.value.is_null()) out[c.name] = c.value;
    return out;
}

}  // namespace velmora
