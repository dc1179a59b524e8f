#include "app/dispatcher.h"

#include "core/app_error.h"
#include "core/runtime.h"

#include <future>
#include <malloc.h>

namespace velmora {

namespace {
// Building a large answer (a list of thousands of rows) leaves its many small pieces free in
// the thread's heap, which the allocator keeps; hand those pages back afterwards so the process
// returns to its idle size. Smaller answers are not worth the walk over every heap: what they
// free goes back to the heap's top, which the allocator trims by itself.
constexpr int kLargeBlock = 1024 * 1024;
constexpr size_t kLargeAnswer = kLargeBlock;
// How much free memory at the top of a thread's heap stays there for the next answer.
constexpr int kKeptFreeTop = 4 * kLargeBlock;

bool is_large(const Outcome& outcome) { return outcome.body.size() >= kLargeAnswer; }
void release_freed_memory() { malloc_trim(0); }

std::string not_found(const std::string& name) { return "Command " + name + " not found"; }

Outcome execute(const CommandSpec& command, const Json& arguments, const States& states) {
    try {
        Call call(command.name, arguments, states);
        return {Outcome::Kind::Resolved, command.result_text(call)};
    } catch (const DispatchError& e) {
        return {Outcome::Kind::Rejected, e.what()};
    } catch (const Runtime::NoThread& e) {
        // A thread the command needed for itself was refused: a command lets this through only
        // once it has undone what it did, so it is answered as one too busy to run.
        return Outcome::no_thread(command.name, e);
    } catch (const std::exception& e) {
        return {Outcome::Kind::Failed,
                AppError::from(e).to_json().dump(-1, ' ', false, Json::error_handler_t::replace)};
    }
}
}  // namespace

Outcome Outcome::no_thread(const std::string& name, const std::exception& why) {
    return {Kind::Refused, "Velmora is too busy to run " + name + " now (" + why.what() +
                               "); nothing was done, try again in a moment"};
}

Dispatcher::Dispatcher(States states, std::vector<CommandSpec> commands) : states_(std::move(states)) {
    // A fixed threshold keeps every block of a megabyte or more (an answer's text and its
    // copies on the way out) in its own mapping, returned to the system when it is freed;
    // left to itself the allocator raises the threshold after the first such block.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    // Fixing that threshold also leaves the one past which a heap hands its free top back at
    // its default of 128 KB: every answer of a few hundred kilobytes then ended in an madvise
    // whose flush of every thread's address translations cost more than the answer itself
    // (more than half of a 1,000-shot board's time). Large answers still hand everything back.
    mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
    for (const auto& c : commands) commands_.emplace(c.name, c);
}

const CommandSpec* Dispatcher::find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

bool Dispatcher::knows(const std::string& name) const { return find(name) != nullptr; }

void Dispatcher::dispatch(const std::string& name, Json arguments, std::function<void(Outcome)> reply) const {
    const CommandSpec* command = find(name);
    if (!command) return reply({Outcome::Kind::Rejected, not_found(name)});
    try {
        Runtime::shared().spawn([command, args = std::move(arguments), reply, this] {
            Outcome outcome = execute(*command, args, states_);
            const bool large = is_large(outcome);
            reply(std::move(outcome));
            if (large) release_freed_memory();
        });
    } catch (const std::exception& e) {
        reply(Outcome::no_thread(name, e));  // nothing was queued: it never runs
    }
}

Outcome Dispatcher::answer(const std::string& name, Json arguments) const {
    const CommandSpec* command = find(name);
    if (!command || command->quick) return run(name, arguments);
    std::promise<Outcome> done;
    dispatch(name, std::move(arguments), [&done](Outcome o) { done.set_value(std::move(o)); });
    return done.get_future().get();
}

Outcome Dispatcher::run(const std::string& name, const Json& arguments) const {
    const CommandSpec* command = find(name);
    if (!command) return {Outcome::Kind::Rejected, not_found(name)};
    Outcome outcome = execute(*command, arguments, states_);
    if (is_large(outcome)) release_freed_memory();
    return outcome;
}

}  // namespace velmora
