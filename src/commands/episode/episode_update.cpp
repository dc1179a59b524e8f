/*
 * Turns the JSON patch of an episode into an EpisodeUpdate by holding it against one table of
 * optional text fields.
 */
#include "commands/episode/episode_commands.h"
#include "core/args.h"

namespace velmora {

namespace {
using args::Field;
constexpr args::FieldSpec kFields[] = {{"title", Field::OptText},
                                       {"logline", Field::OptText},
                                       {"script", Field::OptText},
                                       {"recap", Field::OptText},
                                       {"status", Field::OptText}};
}  // namespace

EpisodeUpdate EpisodeUpdate::read_json(const Json& v) {
    const auto f = args::read_struct(v, "struct EpisodeUpdate", kFields);
    // The values fill the struct by position, so their order has to follow the declaration: title,
    // logline, script, recap, status.
    return {f.opt<std::string>("title"), f.opt<std::string>("logline"), f.opt<std::string>("script"),
            f.opt<std::string>("recap"), f.opt<std::string>("status")};
}

}  // namespace velmora
