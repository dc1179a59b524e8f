#include "queue/task_queue.h"
#include "core/app_error.h"
#include "queue/job_worker.h"
#include "queue/task_status.h"
#include <SQLiteCpp/Statement.h>

TaskQueue::TaskQueue(db::PoolPtr pool, std::shared_ptr<AppHandle> app, std::shared_ptr<MediaStore> media,
                     unsigned permits)
    : pool_(std::move(pool)), app_(std::move(app)), media_(std::move(media)) {
    for (unsigned i = 0; i < std::max(permits, 1u); ++i) workers_.emplace_back([this] { work(); });
}

TaskQueue::~TaskQueue() { stop(); }

void TaskQueue::stop() {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Workers in the middle of a job (polling sleeps up to 30 s) are left to the end of the
    // process; their rows keep their status and the next start resumes them.
    for (auto& w : workers_) w.detach();
}

void TaskQueue::spawn(const std::string& task_id) {
    std::lock_guard guard(lock_);
    if (stopping_ || !pending_.insert(task_id).second) return;
    waiting_.push_back(task_id);
    wake_.notify_one();
}

void TaskQueue::recover() {
    std::vector<std::string> ids;
    try {
        auto conn = pool_->acquire();
        SQLite::Statement st(*conn, "SELECT id FROM gen_task WHERE status IN ('queued','submitted','polling') "
                                    "ORDER BY created_at");
        while (st.executeStep()) ids.push_back(st.getColumn(0).getString());
    } catch (const std::exception&) {
        return;  // nothing resumed; the user can still cancel and retry
    }
    for (const auto& id : ids) spawn(id);
}

void TaskQueue::drain() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return pending_.empty() || stopping_; });
}

void TaskQueue::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const std::string id = std::move(waiting_.front());
        waiting_.pop_front();
        guard.unlock();
        try {
            queue::run_task(*pool_, *app_, *media_, id);
        } catch (const std::exception& e) {
            const AppError error = AppError::from(e);
            queue::set_failed(*pool_, *app_, id, error.code(), error.detail());
        }
        guard.lock();
        pending_.erase(id);
        if (pending_.empty()) idle_.notify_all();
    }
}
