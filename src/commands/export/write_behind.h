#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::export_ {

// Writes the pieces of a file on a thread of its own, in the order they were handed over,
// so that libzip checksums the next piece while the kernel copies the last one into the
// page cache; where the system refuses that thread, each piece is written as it is handed
// over. The first failure of the sink is raised by the next hand-over or by finish();
// nothing after it is written.
class WriteBehind {
public:
    using Sink = std::function<void(uint64_t offset, std::string_view bytes)>;

    explicit WriteBehind(Sink sink);
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    ~WriteBehind();  // pieces not yet written are dropped

    // Queues bytes to be written at offset (waiting while the writer is a few pieces behind)
    // and returns an emptied buffer to fill next.
    std::vector<char> write_at(uint64_t offset, std::vector<char> bytes);
    // Waits until every queued piece is written.
    void finish();

private:
    struct Piece {
        uint64_t offset;
        std::vector<char> bytes;
    };
    void run();
    std::exception_ptr write(uint64_t offset, const std::vector<char>& bytes);  // the sink's failure
    void raise_failure();                                                       // with the lock held

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<std::vector<char>> spare_;
    size_t in_flight_ = 0;  // queued or being written
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace velmora::export_
