#pragma once
#include "app/app_state.h"
#include "app/command_spec.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

// How a call ended: resolved with JSON, rejected with an {"code","detail"} object,
// or rejected with a plain text (a failure of the dispatch itself).
struct Outcome {
    enum class Kind { Resolved, Failed, Rejected } kind;
    std::string body;  // JSON text for Resolved and Failed, plain text for Rejected
};

class Dispatcher {
public:
    Dispatcher(States states, std::vector<CommandSpec> commands);

    // Runs a known command on a worker thread and hands its outcome to `reply`; an unknown
    // name answers at once with "Command {} not found".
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
