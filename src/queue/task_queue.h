#pragma once
#include "app/app_state.h"
#include "core/app_error.h"
#include "queue/stop_signal.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velmora {

// Runs generation tasks with a fixed number of worker threads ("concurrency" permits),
// taking task ids in arrival order, so a thousand queued tasks hold no more threads. A
// task's state lives in its gen_task row, so a restarted process picks unfinished tasks up
// again with recover().
class TaskQueue {
public:
    TaskQueue(db::PoolPtr pool, std::shared_ptr<AppHandle> app, std::shared_ptr<MediaStore> media, unsigned permits);
    ~TaskQueue();

    // Queues the task id once: an id already waiting is not queued again, and one running now
    // runs once more after its run ends (a retry accepted while the last run still finishes), so
    // no two workers run one task and the next run reads the row as it is then.
    void spawn(const std::string& task_id);
    // Queues a failed or cancelled task again, keeping its job id, and spawns it; false (nothing
    // changed) when the task is neither. The re-queue and the failure of a run still finishing are
    // decided under one lock: a failure that comes after an accepted retry is not written over the
    // retry's "queued", and the retry runs. Neither this nor spawn may be called while holding a
    // database connection (the lock is held while the row is written). Throws "E_DB".
    bool retry(const std::string& task_id);
    // Hands every task still queued, submitted or polling back to the queue, once the jobs that
    // earlier builds kept have their sign-in (queue::own_earlier_jobs).
    void recover();
    // Waits until nothing is queued or running (scripts that must finish their work).
    void drain();
    // Takes no further task and ends the waits between polls; the rows keep their status
    // and the next start resumes them.
    void stop();

private:
    // Owned jointly with the workers: a worker still finishing a request after stop() must
    // not outlive what it uses.
    struct Shared {
        db::PoolPtr pool;
        std::shared_ptr<AppHandle> app;
        std::shared_ptr<MediaStore> media;
        queue::StopSignal stop;
        std::mutex lock;
        std::condition_variable wake, idle;
        std::deque<std::string> waiting;
        std::set<std::string> pending;         // waiting or running
        std::set<std::string> running, again;  // again: spawned while running
        bool stopping = false;
    };
    static void work(const std::shared_ptr<Shared>& s);
    // Called with s.lock held.
    static void queue_locked(Shared& s, const std::string& task_id);
    static void record_failure(Shared& s, const std::string& task_id, const std::exception& failure);

    std::shared_ptr<Shared> s_;
};

}  // namespace velmora
