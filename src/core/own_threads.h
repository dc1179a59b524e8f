#pragma once
#include "core/runtime.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

// Threads a command starts for a part of its own work, beside the runtime's workers. The
// system may refuse one (the process or its user at their limit): that comes as
// Runtime::NoThread, never as a failure of the work itself.
namespace velmora {

// Runs `start`, which starts a thread, turning the system's refusal of the thread (a
// std::system_error, or std::bad_alloc for its stack or its state) into Runtime::NoThread
// saying `what` was refused.
template <typename Start>
decltype(auto) refused_as_no_thread(const char* what, Start&& start) {
    try {
        return start();
    } catch (const std::system_error& e) { throw Runtime::NoThread(e.code(), what); } catch (const std::bad_alloc&) {
        throw Runtime::NoThread(std::make_error_code(std::errc::not_enough_memory), what);
    }
}

// Starts `body` on a thread of its own; Runtime::NoThread when the system refuses the thread.
std::thread start_thread(std::function<void()> body);

// Runs `work` at once on up to `runs` threads, the calling one always among them, and returns
// when every run has returned. Fewer threads start where the system refuses them: the runs
// that did start share the work, so the result is the same. The first failure of a run is
// raised once all have returned; `failed` tells the other runs to stop at their next piece.
void run_shared(size_t runs, const std::function<void(const std::atomic<bool>& failed)>& work);

}  // namespace velmora
