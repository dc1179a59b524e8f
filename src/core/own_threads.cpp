#include "core/own_threads.h"

#include <exception>
#include <mutex>
#include <vector>

namespace velmora {

std::thread start_thread(std::function<void()> body) {
    return refused_as_no_thread("no thread", [&] { return std::thread(std::move(body)); });
}

void run_shared(size_t runs, const std::function<void(const std::atomic<bool>& failed)>& work) {
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto run = [&] {
        try {
            work(failed);
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    const size_t helpers = runs > 1 ? runs - 1 : 0;
    std::vector<std::thread> threads;
    threads.reserve(helpers);  // so that keeping a started thread cannot fail
    try {
        while (threads.size() < helpers) threads.push_back(start_thread(run));
    } catch (const Runtime::NoThread&) {
        // The runs that started do the work of the ones that could not.
    }
    run();
    for (auto& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora
