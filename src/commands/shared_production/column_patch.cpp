/*
 * Turns a set of optional column values into one UPDATE's assignment list, its bindings and a
 * record of what was sent. The three readers walk the same vector in the same order, which is what
 * matches each placeholder to its value.
 */
#include "commands/shared_production/column_patch.h"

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

std::string ColumnPatch::assignments() const {
    // With no column set the result is empty, so a SET clause needs at least one.
    std::string out;
    for (const auto& c : columns_) {
        if (!out.empty()) out += ", ";
        out += std::string(c.name) + "=COALESCE(?," + c.name + ")";
    }
    return out;
}

int ColumnPatch::bind(SQLite::Statement& st) const {
    int index = 1;
    for (const auto& c : columns_) {
        // A null value reaches the last branch, which binds NULL and lets COALESCE keep the
        // column.
        if (c.value.is_string()) st.bind(index, c.value.get<std::string>());
        else if (c.value.is_number_integer()) st.bind(index, c.value.get<int64_t>());
        else st.bind(index);
        ++index;
    }
    // Two columns take indexes 1 and 2 and return 3, ready for a WHERE parameter.
    return index;
}

Json ColumnPatch::changed() const {
    Json out = Json::object();
    for (const auto& c : columns_)
        if (!c.value.is_null()) out[c.name] = c.value;
    return out;
}
