/*
 * Lends each connection's prepared statements by SQL text and takes them back, reset and unbound,
 * when the CachedStatement is destroyed.
 */
#include "db/statement_cache.h"

namespace velmora::db {

CachedStatement::~CachedStatement() {
    if (!st_) return;
    // tryReset returns an error code instead of throwing, which a destructor must not do.
    st_->tryReset();
    st_->clearBindings();
    if (in_use_) *in_use_ = false;
}

CachedStatement StatementCache::borrow(SQLite::Database& db, const std::string& sql) {
    auto it = entries_.find(sql);
    if (it == entries_.end() && entries_.size() < kMaxStatements)
        it = entries_.emplace(sql, std::make_unique<Entry>(Entry{SQLite::Statement(db, sql)})).first;
    // Reached when the cache is full or the statement is already lent; resetting a lent one would
    // disturb its borrower's loop.
    if (it == entries_.end() || it->second->in_use)
        return CachedStatement(std::make_unique<SQLite::Statement>(db, sql));
    it->second->in_use = true;
    return CachedStatement(it->second->statement, &it->second->in_use);
}

}  // namespace velmora::db
