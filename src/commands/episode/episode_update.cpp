#include "commands/episode/episode_commands.h"
#include "core/args.h"

namespace {
using args::Field;
constexpr args::FieldSpec kFields[] = {{"title", Field::OptText},
                                       {"logline", Field::OptText},
                                       {"script", Field::OptText},
                                       {"recap", Field::OptText},
                                       {"status", Field::OptText}};

std::optional<std::string> text_slot(const Json& slot) {
    return slot.is_null() ? std::nullopt : std::optional<std::string>(slot.get<std::string>());
}
}  // namespace

EpisodeUpdate EpisodeUpdate::read_json(const Json& v) {
    auto s = args::read_struct(v, "struct EpisodeUpdate", kFields);
    return {text_slot(s[0]), text_slot(s[1]), text_slot(s[2]), text_slot(s[3]), text_slot(s[4])};
}
