#pragma once
#include <functional>
#include <future>

// GTK and WebKit are used from one thread: the one iterating the default main context.
namespace velmora::ui_thread {

// Queues `job` on that thread. It never runs on the caller's thread, even before the loop
// starts, so worker threads and early start-up may call it alike.
void post(std::function<void()> job);

// Queues `job` and waits for its result. Never call it from the GTK thread itself.
template <class T>
T call(std::function<T()> job) {
    std::promise<T> done;
    post([&] {
        try {
            done.set_value(job());
        } catch (...) { done.set_exception(std::current_exception()); }
    });
    return done.get_future().get();
}
}  // namespace velmora::ui_thread
