/*
 * Binds the names of the AI text commands to the functions that carry them out. Each entry reads
 * its arguments from the call by key, hands them with the application state to one function and
 * returns that function's JSON unchanged. The entries hold no logic of their own, so checks on the
 * values belong in the functions they call.
 */
#include "commands/ai_text/ai_text_commands.h"
#include "commands/command_tables.h"

namespace velmora {

namespace {
// The lambdas capture nothing, which lets them sit in a constexpr table; what they need comes
// through the call.
constexpr CommandSpec kCommands[] = {
    {"shot_ai_continue",
     [](const Call& c) -> OJson {
         // Argument keys are in camel case while command names use underscores; callers depend on
         // both spellings.
         auto episode_id = c.arg<std::string>("episodeId");
         return shot_ai_continue(c.app(), episode_id);
     }},
    {"episode_split_shots",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         return episode_split_shots(c.app(), episode_id);
     }},
    {"shot_ai_review",
     [](const Call& c) -> OJson {
         auto shot_id = c.arg<std::string>("shotId");
         return shot_ai_review(c.app(), shot_id);
     }},
    {"episode_ai_review",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         return episode_ai_review(c.app(), episode_id);
     }},
    {"episode_ai_recap",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         return episode_ai_recap(c.app(), episode_id);
     }},
    {"episode_ai_prev_recap",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         return episode_ai_prev_recap(c.app(), episode_id);
     }},
    {"episode_ai_write_full",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         // Stays an optional all the way into the prompt builder, which handles the missing case.
         auto instruction = c.opt<std::string>("instruction");
         return episode_ai_write_full(c.app(), episode_id, instruction);
     }},
    {"episode_ai_write_script",
     [](const Call& c) -> OJson {
         auto episode_id = c.arg<std::string>("episodeId");
         auto instruction = c.opt<std::string>("instruction");
         return episode_ai_write_script(c.app(), episode_id, instruction);
     }},
    {"asset_ai_suggest",
     [](const Call& c) -> OJson {
         // Reading into locals fixes the order in which arguments are read. Within one argument
         // list C++ leaves that order unspecified, so with two bad arguments either could be
         // reported first.
         auto project_id = c.arg<std::string>("projectId");
         auto kind = c.arg<std::string>("kind");
         auto name = c.opt<std::string>("name");
         auto hint = c.opt<std::string>("hint");
         return asset_ai_suggest(c.app(), project_id, kind, name, hint);
     }},
    {"ai_suggest_project",
     [](const Call& c) -> OJson {
         auto keywords = c.arg<std::string>("keywords");
         auto genre = c.opt<std::string>("genre");
         return ai_suggest_project(c.app(), keywords, genre);
     }},
};
}  // namespace

// The span refers to an array with static storage, so it stays valid for the whole run.
std::span<const CommandSpec> command_tables::ai_text() { return kCommands; }

}  // namespace velmora
