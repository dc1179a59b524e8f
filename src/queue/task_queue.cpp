#include "queue/task_queue.h"

#include "core/app_error.h"
#include "core/runtime.h"
#include "db/ids.h"
#include "queue/earlier_jobs.h"
#include "queue/job_worker.h"
#include "queue/passing_answers.h"
#include "queue/task_status.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

TaskQueue::TaskQueue(db::PoolPtr pool, std::shared_ptr<AppHandle> app, std::shared_ptr<MediaStore> media,
                     unsigned permits)
    : s_(std::make_shared<Shared>()) {
    s_->pool = std::move(pool);
    s_->app = std::move(app);
    s_->media = std::move(media);
    // On the process's runtime, which the program finishes before it exits. A queue short of
    // its workers is no queue: the ones started end again before the refusal goes on.
    try {
        for (unsigned i = 0; i < std::max(permits, 1u); ++i) Runtime::shared().spawn([s = s_] { work(s); });
    } catch (const Runtime::NoThread&) {
        stop();
        throw;
    }
}

TaskQueue::~TaskQueue() { stop(); }

void TaskQueue::stop() {
    {
        std::lock_guard guard(s_->lock);
        if (s_->stopping) return;
        s_->stopping = true;
    }
    s_->wake.notify_all();
    s_->idle.notify_all();
    // A worker inside a request finishes it on its own; it holds its share of the state.
    s_->stop.raise();
}

void TaskQueue::spawn(const std::string& task_id) {
    std::lock_guard guard(s_->lock);
    queue_locked(*s_, task_id);
}

void TaskQueue::queue_locked(Shared& s, const std::string& task_id) {
    if (s.stopping) return;
    if (!s.pending.insert(task_id).second) {
        if (s.running.contains(task_id)) s.again.insert(task_id);
        return;
    }
    s.waiting.push_back(task_id);
    s.wake.notify_one();
}

bool TaskQueue::retry(const std::string& task_id) {
    std::lock_guard guard(s_->lock);
    try {
        auto conn = s_->pool->acquire();
        SQLite::Statement st(*conn,
                             "UPDATE gen_task SET status='queued', error_code=NULL, error_msg=NULL, "
                             "passing_answer=NULL, passing_since=NULL, updated_at=? "
                             "WHERE id=? AND status IN ('failed','canceled')");
        st.bind(1, db::now_ms());
        st.bind(2, task_id);
        if (st.exec() == 0) return false;
    } catch (const std::exception& e) { throw AppError::db(e.what()); }
    // A stopping queue leaves the row queued: the next start resumes it.
    queue_locked(*s_, task_id);
    return true;
}

void TaskQueue::record_failure(Shared& s, const std::string& task_id, const std::exception& failure) {
    const AppError error = AppError::from(failure);
    {
        std::lock_guard guard(s.lock);
        // Spawned while it ran: a retry re-queued the task, and its run, not this failure, decides.
        if (s.again.contains(task_id)) return;
        // A run that ended on answers that are not the service's own names them: the row keeps them.
        queue::write_failure(*s.pool, task_id, error.code(), error.detail(),
                             dynamic_cast<const queue::UnansweredJob*>(&failure) != nullptr);
    }
    queue::emit_task(*s.pool, *s.app, task_id);  // unlocked: a listener may retry at once
}

void TaskQueue::recover() {
    queue::own_earlier_jobs(*s_->pool);
    std::vector<std::string> ids;
    try {
        auto conn = s_->pool->acquire();
        SQLite::Statement st(*conn, queue::where_active("SELECT id FROM gen_task WHERE ", " ORDER BY created_at"));
        while (st.executeStep()) ids.push_back(st.getColumn(0).getString());
    } catch (const std::exception&) {
        return;  // nothing resumed; the user can still cancel and retry
    }
    for (const auto& id : ids) spawn(id);
}

void TaskQueue::drain() {
    std::unique_lock guard(s_->lock);
    s_->idle.wait(guard, [this] { return s_->pending.empty() || s_->stopping; });
}

void TaskQueue::work(const std::shared_ptr<Shared>& s) {
    std::unique_lock guard(s->lock);
    for (;;) {
        s->wake.wait(guard, [&s] { return s->stopping || !s->waiting.empty(); });
        if (s->stopping) return;
        const std::string id = std::move(s->waiting.front());
        s->waiting.pop_front();
        s->running.insert(id);
        guard.unlock();
        try {
            queue::run_task(*s->pool, *s->app, *s->media, s->stop, id);
        } catch (const std::exception& e) { record_failure(*s, id, e); }
        guard.lock();
        s->running.erase(id);
        if (s->again.erase(id)) {
            s->waiting.push_back(id);  // still pending: the next free worker runs it again
            s->wake.notify_one();
            continue;
        }
        s->pending.erase(id);
        if (s->pending.empty()) s->idle.notify_all();
    }
}

}  // namespace velmora
