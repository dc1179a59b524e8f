#include "commands/export/write_behind.h"

#include "core/own_threads.h"

namespace velmora::export_ {
namespace {
// Deep enough that the writer may fall a few pieces behind for a moment (while it gives back
// the memory of a file being replaced) without holding up the checksumming.
constexpr size_t kMaxInFlight = 6;
}  // namespace

WriteBehind::WriteBehind(Sink sink) : sink_(std::move(sink)) {
    try {
        thread_ = start_thread([this] { run(); });
    } catch (const Runtime::NoThread&) {
        // Without a thread of its own each piece is written as it is handed over: slower, the same file.
    }
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WriteBehind::run() {
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            piece = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::exception_ptr failure = write(piece.offset, piece.bytes);
        piece.bytes.clear();
        {
            std::lock_guard lock(mutex_);
            if (failure && !failure_) {
                failure_ = failure;
                in_flight_ -= queue_.size();  // nothing after a failure is written
                queue_.clear();
            }
            spare_.push_back(std::move(piece.bytes));
            --in_flight_;
        }
        changed_.notify_all();
    }
}

void WriteBehind::raise_failure() {
    if (failure_) std::rethrow_exception(failure_);
}

std::exception_ptr WriteBehind::write(uint64_t offset, const std::vector<char>& bytes) {
    try {
        sink_(offset, std::string_view(bytes.data(), bytes.size()));
        return nullptr;
    } catch (...) { return std::current_exception(); }
}

std::vector<char> WriteBehind::write_at(uint64_t offset, std::vector<char> bytes) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        raise_failure();
        failure_ = write(offset, bytes);
        raise_failure();
        bytes.clear();
        return bytes;
    }
    changed_.wait(lock, [&] { return failure_ || in_flight_ < kMaxInFlight; });
    raise_failure();
    queue_.push_back({offset, std::move(bytes)});
    ++in_flight_;
    std::vector<char> next;
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return next;
}

void WriteBehind::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return in_flight_ == 0; });
    raise_failure();
}

}  // namespace velmora::export_
