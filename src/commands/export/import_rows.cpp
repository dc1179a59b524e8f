#include "commands/export/import_rows.h"

namespace velmora::export_ {
namespace {
// The texts stay in the record until the statement has run: SQLite need not copy them.
void bind_value(SQLite::Statement& st, int i, const std::string& v) { st.bindNoCopy(i, v); }
void bind_value(SQLite::Statement& st, int i, int64_t v) { st.bind(i, v); }
void bind_value(SQLite::Statement& st, int i, double v) { st.bind(i, v); }
template <class T>
void bind_value(SQLite::Statement& st, int i, const std::optional<T>& v) {
    if (v) bind_value(st, i, *v);
    else st.bind(i);
}

// "INSERT OR REPLACE INTO <table> (<columns>) VALUES (?,...)" from the record's own columns.
template <class R>
std::string insert_sql() {
    std::string sql = "INSERT OR REPLACE INTO ", marks;
    sql += TableOf<R>::name;
    const char* separator = " (";
    for_each_column<R>([&](const auto& c) {
        sql += separator;
        sql += c.name;
        marks += marks.empty() ? "?" : ",?";
        separator = ",";
    });
    sql += ") VALUES (";
    sql += marks;
    sql += ")";
    return sql;
}
}  // namespace

RowWriter::RowWriter(SQLite::Database& db) : db_(db) {}

void RowWriter::insert(const AnyRecord& record) {
    std::visit(
        [&](const auto& r) {
            using R = std::remove_cvref_t<decltype(r)>;
            auto& st = statements_[record.index()];
            if (!st) st.emplace(db_, insert_sql<R>());
            st->reset();
            st->clearBindings();
            int i = 1;
            for_each_column<R>([&](const auto& c) { bind_value(*st, i++, r.*(c.member)); });
            st->exec();
        },
        record);
}

}  // namespace velmora::export_
