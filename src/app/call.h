#pragma once
#include "app/app_state.h"
#include "core/args.h"
#include "core/field_limits.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace velmora {

// A failure of the dispatch itself (bad argument): rejected with a plain text, not an AppError.
struct DispatchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One command call: its name, its arguments object and the registered states. Arguments
// are read by camelCase key in declaration order; the first bad one ends the call.
class Call {
public:
    Call(std::string_view name, const Json& arguments, const States& states)
        : name_(name), args_(arguments), states_(states) {}

    template <class T>
    T arg(const char* key) const {
        const Json* v = find(key);
        if (!v) fail(key, "command " + std::string(name_) + " missing required key " + key);
        try {
            return within_limit(key, args::read<T>(*v));
        } catch (const args::ReadError& e) { fail(key, e.what()); }
    }

    template <class T>
    std::optional<T> opt(const char* key) const {
        const Json* v = find(key);
        if (!v || v->is_null()) return std::nullopt;
        try {
            return within_limit(key, args::read<T>(*v));
        } catch (const args::ReadError& e) { fail(key, e.what()); }
    }

    template <class T>
    std::vector<T> list(const char* key) const {
        const Json* v = find(key);
        if (!v) fail(key, "command " + std::string(name_) + " missing required key " + key);
        try {
            return args::read_list<T>(*v);
        } catch (const args::ReadError& e) { fail(key, e.what()); }
    }

    AppState& app() const { return *states_.app; }
    TaskQueue& queue() const { return *states_.queue; }
    McpState& mcp() const { return *states_.mcp; }
    const AppHandle& handle() const { return *states_.handle; }
    const States& states() const { return states_; }

private:
    // Texts are refused past their length limit before a command stores them.
    template <class T>
    static T within_limit(const char* key, T value) {
        if constexpr (std::is_same_v<T, std::string>) field_limits::check_text(key, value);
        return value;
    }
    const Json* find(const char* key) const;
    [[noreturn]] void fail(const char* key, const std::string& reason) const;

    std::string_view name_;
    const Json& args_;
    const States& states_;
};

}  // namespace velmora
