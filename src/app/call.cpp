/*
 * Looks up a command's arguments by key and reports a bad one as a DispatchError naming both key
 * and command.
 */
#include "app/call.h"

namespace velmora {

const Json* Call::find(const char* key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

void Call::fail(const char* key, const std::string& reason) const {
    throw DispatchError("invalid args `" + std::string(key) + "` for command `" + std::string(name_) + "`: " + reason);
}

}  // namespace velmora
