/*
 * Keeps one optional record of a child process, and what it lacks, behind a single mutex. Callers
 * get copies, so an answer may be out of date as soon as it is returned; calls that carry a pid
 * therefore change nothing unless the record still names it.
 */
#include "core/mcp_state.h"

#include <csignal>
#include <utility>

namespace velmora {

bool McpState::is_running() {
    std::lock_guard guard(lock_);
    return running_.has_value();
}

std::optional<McpState::Running> McpState::running() {
    std::lock_guard guard(lock_);
    return running_;
}

McpState::Needs McpState::needs() {
    std::lock_guard guard(lock_);
    return needs_;
}

void McpState::set_needs(pid_t pid, Needs needs) {
    std::lock_guard guard(lock_);
    if (running_ && running_->pid == pid) needs_ = needs;
}

void McpState::record(Running running) {
    std::lock_guard guard(lock_);
    running_ = std::move(running);
    needs_ = Needs::nothing;
}

void McpState::forget(pid_t pid) {
    std::lock_guard guard(lock_);
    if (running_ && running_->pid == pid) running_.reset();
}

void McpState::shutdown() {
    std::optional<Running> taken;
    {
        std::lock_guard guard(lock_);
        // Emptied under the lock, so of two overlapping calls only one gets the pid to signal.
        taken.swap(running_);
    }
    if (taken) ::kill(taken->pid, SIGKILL);  // its monitor reaps it
}

}  // namespace velmora
