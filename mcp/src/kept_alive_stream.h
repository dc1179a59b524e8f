#pragma once
// An event stream that a long tool call answers on. While the call runs, a comment line goes out
// at a steady interval, so that a client that asked for no progress still hears from the server
// and its HTTP stack never ends the connection as idle (Node's fetch gives up after 300 s of
// silence). Clients skip comment lines. Writes from the call and from the keep-alive never mix.
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>

namespace mcp {

class KeptAliveStream {
public:
    explicit KeptAliveStream(httplib::DataSink& sink);
    // Stops the keep-alive; the stream itself is ended by its owner.
    ~KeptAliveStream();
    KeptAliveStream(const KeptAliveStream&) = delete;
    KeptAliveStream& operator=(const KeptAliveStream&) = delete;

    void write(const std::string& text);

private:
    void keep_alive();

    httplib::DataSink& sink_;
    std::mutex lock_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::thread beat_;
};

}  // namespace mcp
