#pragma once
// What a running tool call may use besides its arguments: its cancellation and a way to tell
// the client how it is getting on (delivered only when the client asked for progress and the
// transport can stream).
#include "cancellation.h"

#include <functional>
#include <string>

namespace mcp {

class CallContext {
public:
    using ProgressSink = std::function<void(const std::string& message)>;

    CallContext(const Cancellation& cancellation, ProgressSink progress)
        : cancellation_(cancellation), progress_(std::move(progress)) {}

    const Cancellation& cancellation() const { return cancellation_; }
    void progress(const std::string& message) const {
        if (progress_) progress_(message);
    }

private:
    const Cancellation& cancellation_;
    ProgressSink progress_;
};

}  // namespace mcp
