#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Worker threads for commands and background work. Grows whenever every worker is busy,
// so a long call (a render, a slow cloud request) never holds up another; idle workers
// retire after a minute.
class Runtime {
public:
    static Runtime& shared();
    void spawn(std::function<void()> job);

private:
    void work();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    size_t idle_ = 0;
};
