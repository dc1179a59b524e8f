#pragma once
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>
#include <string>
#include <unordered_map>

namespace velmora::db {

// A statement borrowed from a connection's cache (or, when the cache cannot lend it, made for
// this use alone). Giving it back resets it and clears its bindings, so it holds no read
// snapshot of the database and carries no value into its next use.
class CachedStatement {
public:
    CachedStatement(SQLite::Statement& cached, bool* in_use) : st_(&cached), in_use_(in_use) {}
    explicit CachedStatement(std::unique_ptr<SQLite::Statement> own) : own_(std::move(own)), st_(own_.get()) {}
    CachedStatement(CachedStatement&& other) noexcept
        : own_(std::move(other.own_)), st_(other.st_), in_use_(other.in_use_) {
        other.st_ = nullptr;
        other.in_use_ = nullptr;
    }
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();

    SQLite::Statement& operator*() { return *st_; }
    SQLite::Statement* operator->() { return st_; }

private:
    std::unique_ptr<SQLite::Statement> own_;
    SQLite::Statement* st_;
    bool* in_use_ = nullptr;
};

// The statements one connection has prepared, by their SQL text: a frequent query (a setting, a
// list) is compiled once per connection instead of on every call. Only fixed texts of the
// program belong here; past kMaxStatements, new texts are prepared for one use each.
class StatementCache {
public:
    static constexpr size_t kMaxStatements = 64;

    // `sql` prepared on `db`, unbound, ready to step. A text whose cached statement is still
    // borrowed (a query run inside the loop of the same query) gets a statement of its own.
    CachedStatement borrow(SQLite::Database& db, const std::string& sql);

private:
    struct Entry {
        SQLite::Statement statement;
        bool in_use = false;
    };
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace velmora::db
