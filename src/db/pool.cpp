/*
 * Hands out SQLite connections up to a fixed limit and takes them back when a Conn is destroyed.
 * acquire prefers an idle connection, opens a new one while a slot is free, and otherwise waits on
 * freed_ until give_back signals. open_count_ counts borrowed and idle connections alike, and
 * lock_ guards it together with idle_.
 */
#include "db/pool.h"

#include "core/app_error.h"

namespace velmora::db {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kAcquireTimeout = std::chrono::seconds(30);
constexpr auto kIdleLimit = std::chrono::minutes(10);
constexpr auto kLifeLimit = std::chrono::minutes(30);
constexpr int kBusyTimeoutMs = 5000;
}  // namespace

// born travels with the connection through each loan, so the life limit counts from its opening:
// one opened at minute 0 and returned at minute 29 is closed when popped at minute 31, though idle
// for only 2 minutes.
Conn::Conn(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> db, Clock::time_point born)
    : pool_(std::move(pool)), db_(std::move(db)), born_(born) {}

Conn::~Conn() {
    // A moved-from Conn has a null pool_, so the connection is given back once, by its last
    // holder.
    if (pool_) pool_->give_back(std::move(db_), born_);
}

std::shared_ptr<Pool> Pool::open(const std::string& path) {
    std::shared_ptr<Pool> pool(new Pool(path));
    { auto first = pool->acquire(); }
    return pool;
}

std::unique_ptr<Connection> Pool::connect() const {
    // A connection is only ever used by the one thread that acquired it, so SQLite's own
    // per-call locking is not needed (it cost a fifth of a large list's time).
    auto connection = std::make_unique<Connection>(Connection{
        SQLite::Database(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, kBusyTimeoutMs),
        {}});
    auto& db = connection->db;
    db.exec("PRAGMA journal_mode=WAL");
    // SQLite keeps this setting per connection, not in the file, so it is repeated for each new
    // one.
    db.exec("PRAGMA foreign_keys=ON");
    db.exec("PRAGMA synchronous=NORMAL");
    return connection;
}

Conn Pool::acquire() {
    std::unique_lock guard(lock_);
    const auto deadline = Clock::now() + kAcquireTimeout;
    for (;;) {
        const auto now = Clock::now();
        while (!idle_.empty()) {
            Idle idle = std::move(idle_.back());
            idle_.pop_back();
            if (now - idle.since < kIdleLimit && now - idle.born < kLifeLimit)
                return Conn(shared_from_this(), std::move(idle.db), idle.born);
            --open_count_;  // stale: dropped (closed) here
        }
        if (open_count_ < kMaxConnections) {
            ++open_count_;
            // Opening a file can be slow, so it runs unlocked; the slot is already counted, which
            // keeps the limit while others acquire.
            guard.unlock();
            try {
                return Conn(shared_from_this(), connect(), Clock::now());
            } catch (...) {
                std::lock_guard again(lock_);
                --open_count_;
                freed_.notify_one();
                throw;
            }
        }
        // A timeout alone does not fail the call: if a connection or slot came free by then, the
        // loop goes round and takes it.
        if (freed_.wait_until(guard, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_count_ >= kMaxConnections)
            throw AppError::db("pool timed out while waiting for an open connection");
    }
}

void Pool::give_back(std::unique_ptr<Connection> db, Clock::time_point born) {
    std::lock_guard guard(lock_);
    if (db) idle_.push_back({std::move(db), born, Clock::now()});
    else --open_count_;
    freed_.notify_one();
}
}  // namespace velmora::db
