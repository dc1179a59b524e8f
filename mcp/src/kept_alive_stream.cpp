#include "kept_alive_stream.h"

#include <chrono>
#include <system_error>

namespace mcp {
namespace {

// Well under any client's idle limit (Node's fetch: 300 s), and rare enough to cost nothing.
constexpr std::chrono::seconds kInterval{15};

}  // namespace

KeptAliveStream::KeptAliveStream(httplib::DataSink& sink) : sink_(sink) {
    try {
        beat_ = std::thread([this] { keep_alive(); });
    } catch (const std::system_error&) {
        // No thread to spare: the call is answered all the same, only a silent client's
        // connection may then end before a very long job does.
    }
}

KeptAliveStream::~KeptAliveStream() {
    {
        std::lock_guard hold(lock_);
        stopped_ = true;
    }
    stopping_.notify_all();
    if (beat_.joinable()) beat_.join();
}

void KeptAliveStream::write(const std::string& text) {
    std::lock_guard hold(lock_);
    sink_.write(text.data(), text.size());
}

void KeptAliveStream::keep_alive() {
    static const std::string kComment = ": keep-alive\n\n";
    std::unique_lock hold(lock_);
    while (!stopping_.wait_for(hold, kInterval, [this] { return stopped_; }))
        if (!sink_.write(kComment.data(), kComment.size())) return;  // the client is gone
}

}  // namespace mcp
