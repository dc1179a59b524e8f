#include "app/dispatcher.h"
#include "app/runtime.h"
#include "core/app_error.h"

namespace {
std::string not_found(const std::string& name) { return "Command " + name + " not found"; }

Outcome execute(const CommandSpec& command, const Json& arguments, const States& states) {
    try {
        Call call(command.name, arguments, states);
        return {Outcome::Kind::Resolved, command.result_text(call)};
    } catch (const DispatchError& e) {
        return {Outcome::Kind::Rejected, e.what()};
    } catch (const std::exception& e) {
        return {Outcome::Kind::Failed, AppError::from(e).to_json().dump(-1, ' ', false, Json::error_handler_t::replace)};
    }
}
}  // namespace

Dispatcher::Dispatcher(States states, std::vector<CommandSpec> commands) : states_(std::move(states)) {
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
    Runtime::shared().spawn([command, args = std::move(arguments), reply = std::move(reply), this] {
        reply(execute(*command, args, states_));
    });
}

Outcome Dispatcher::run(const std::string& name, const Json& arguments) const {
    const CommandSpec* command = find(name);
    if (!command) return {Outcome::Kind::Rejected, not_found(name)};
    return execute(*command, arguments, states_);
}
