#pragma once
#include "app/app_state.h"
#include "app/command_spec.h"

#include <exception>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

// How a call ended: resolved with JSON, rejected with an {"code","detail"} object,
// rejected with a plain text (a failure of the dispatch itself), or refused before it ran
// (no worker for it: nothing was done, and the same call may simply be made again).
struct Outcome {
    enum class Kind { Resolved, Failed, Rejected, Refused } kind;
    std::string body;  // JSON text for Resolved and Failed, plain text for Rejected and Refused

    // The refusal of the call `name`, which the system gave no worker thread.
    static Outcome no_thread(const std::string& name, const std::exception& why);
};

class Dispatcher {
public:
    Dispatcher(States states, std::vector<CommandSpec> commands);

    // Runs a known command on a worker thread and hands its outcome to `reply`; an unknown
    // name answers at once with "Command {} not found", and a command that gets no worker
    // is refused at once without running.
    void dispatch(const std::string& name, Json arguments, std::function<void(Outcome)> reply) const;
    // The same on the calling thread (scripts, tests, benchmarks).
    Outcome run(const std::string& name, const Json& arguments) const;
    // For a caller that waits for the answer: a quick command runs on the calling thread, sparing
    // the hand-over to a worker and back; any other runs on a worker, so a long one (a render, a
    // cloud call) never holds the caller's thread past its own stop.
    Outcome answer(const std::string& name, Json arguments) const;

    bool knows(const std::string& name) const;
    const States& states() const { return states_; }

private:
    const CommandSpec* find(const std::string& name) const;
    States states_;
    std::unordered_map<std::string, CommandSpec> commands_;
};

}  // namespace velmora
