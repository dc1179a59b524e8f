/*
 * Runs whichever function form the command holds and returns its JSON text, replacing invalid
 * UTF-8 when dumping a tree.
 */
#include "app/command_spec.h"

namespace velmora {

std::string CommandSpec::result_text(const Call& call) const {
    if (auto tree = std::get_if<OJson (*)(const Call&)>(&run))
        return (*tree)(call).dump(-1, ' ', false, OJson::error_handler_t::replace);
    return std::get<JsonText (*)(const Call&)>(run)(call).text;
}

}  // namespace velmora
