#include "commands/export/import_rows.h"

#include "commands/export/import_guard.h"
#include "db/ids.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velmora::export_ {
namespace {
void bind_value(SQLite::Statement& st, int i, const std::string& v) { st.bind(i, v); }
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

template <class R>
void insert_all(SQLite::Database& db, const std::vector<R>& records) {
    SQLite::Statement st(db, insert_sql<R>());
    for (const auto& record : records) {
        st.reset();
        int i = 1;
        for_each_column<R>([&](const auto& c) { bind_value(st, i++, record.*(c.member)); });
        st.exec();
    }
}
}  // namespace

void write_package_rows(db::Pool& pool, const Package& package) {
    auto conn = pool.acquire();
    SQLite::Transaction tx(*conn, SQLite::TransactionBehavior::IMMEDIATE);
    ImportGuard(*conn, package).check_rows();
    PkProject project = package.project;
    project.updated_at = db::now_ms();
    insert_all(*conn, std::vector{project});
    for_each_list(package, [&](const char*, const auto& list) { insert_all(*conn, list); });
    tx.commit();
}

}  // namespace velmora::export_
