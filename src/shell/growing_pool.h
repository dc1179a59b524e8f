#pragma once
#include <httplib.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The loopback server's connections are served by threads started when no idle one is
// left, up to a ceiling, and kept for the next connection. Starting the whole ceiling up
// front cost a good part of the server's start, for threads that a single browser tab never
// uses. Like httplib's own pool, shutdown() lets the queued connections finish first.
class GrowingPool : public httplib::TaskQueue {
public:
    explicit GrowingPool(size_t max_threads) : max_threads_(max_threads) {}
    ~GrowingPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void work();

    const size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;  // threads waiting for a job
    bool stopping_ = false;
};
