#pragma once
#include "app/app_state.h"
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Runs generation tasks with a fixed number of worker threads ("concurrency" permits),
// taking task ids in arrival order, so a thousand queued tasks hold no more threads. A task's state lives in its gen_task row, so a
// restarted process picks unfinished tasks up again with recover().
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    TaskQueue(db::PoolPtr pool, std::shared_ptr<AppHandle> app, std::shared_ptr<MediaStore> media, unsigned permits);
    ~TaskQueue();

    // Queues the task id (once: an id already waiting or running is not queued again).
    void spawn(const std::string& task_id);
    // Hands every task still queued, submitted or polling back to the queue.
    void recover();
    // Waits until nothing is queued or running (scripts that must finish their work).
    void drain();
    void stop();

    db::Pool& pool() const { return *pool_; }
    const AppHandle& app() const { return *app_; }
    const MediaStore& media() const { return *media_; }

private:
    void work();
    db::PoolPtr pool_;
    std::shared_ptr<AppHandle> app_;
    std::shared_ptr<MediaStore> media_;
    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> waiting_;
    std::set<std::string> pending_;  // waiting or running
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};
