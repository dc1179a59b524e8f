#pragma once
#include "db/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::db {

class Pool;

// One open database and the statements prepared on it (closed before it).
struct Connection {
    SQLite::Database db;
    StatementCache statements;
};

// A borrowed connection; goes back to the pool when it leaves scope.
class Conn {
public:
    Conn(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> db, std::chrono::steady_clock::time_point born);
    Conn(Conn&&) noexcept = default;
    Conn& operator=(Conn&&) = delete;
    ~Conn();
    SQLite::Database& operator*() { return db_->db; }
    SQLite::Database* operator->() { return &db_->db; }
    // `sql` prepared once on this connection and kept for its next borrowers; only for the
    // program's fixed query texts (see StatementCache).
    CachedStatement prepared(const std::string& sql) { return db_->statements.borrow(db_->db, sql); }

private:
    std::shared_ptr<Pool> pool_;
    std::unique_ptr<Connection> db_;
    std::chrono::steady_clock::time_point born_;
};

// At most four connections to one database file, opened on demand. Callers wait up to
// 30 s for a free one; idle connections close after 10 min and every connection is
// retired after 30 min of life.
class Pool : public std::enable_shared_from_this<Pool> {
public:
    static constexpr size_t kMaxConnections = 4;

    // Opens one connection at once so a file that cannot be opened fails here.
    static std::shared_ptr<Pool> open(const std::string& path);
    Conn acquire();
    const std::string& path() const { return path_; }

private:
    friend class Conn;
    explicit Pool(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<Connection> connect() const;
    void give_back(std::unique_ptr<Connection> db, std::chrono::steady_clock::time_point born);

    struct Idle {
        std::unique_ptr<Connection> db;
        std::chrono::steady_clock::time_point born, since;
    };
    std::string path_;
    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<Idle> idle_;
    size_t open_count_ = 0;
};

using PoolPtr = std::shared_ptr<Pool>;
}  // namespace velmora::db
