/*
 * Each thread walks its own ring of optional connections, replacing one slot per turn until the
 * destructor raises done_ and joins them. The threads share only that flag and the opened_
 * counter, both atomic.
 */
#include "support/connection_flood.h"

#include "support/raw_connection.h"

#include <string>

namespace velmora {

ConnectionFlood::ConnectionFlood(int port, int threads, int held_per_thread) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this, port, held_per_thread] { flood(port, held_per_thread); });
}

ConnectionFlood::~ConnectionFlood() {
    done_ = true;
    for (auto& t : threads_) t.join();
}

void ConnectionFlood::flood(int port, int held) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string openings[] = {"", "GET / HTTP/1.1\r\n" + host,
                                    "POST /ipc/project_list HTTP/1.1\r\n" + host + "\r\n"};
    std::vector<std::optional<RawConnection>> ring(static_cast<size_t>(held));
    for (size_t i = 0; !done_; ++i) {
        auto& slot = ring[i % ring.size()];
        // The old connection goes before its successor is made, so a thread holds at most `held`
        // at once.
        slot.reset();
        slot.emplace(port).send(openings[i % std::size(openings)]);
        ++opened_;
    }
}

}  // namespace velmora
