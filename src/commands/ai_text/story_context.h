#pragma once
#include "db/pool.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// One episode with the fields of its project that the writing prompts use.
struct EpisodeCtx {
    std::string project_id;
    std::string project_title;
    std::optional<std::string> genre;  // comma-separated, as stored
    std::optional<std::string> project_logline;
    int64_t no = 0;
    std::optional<std::string> title;
    std::optional<std::string> logline;
    std::optional<std::string> script;
};

namespace ai_text {
// "E_NOT_FOUND" "episode" when there is no such episode.
EpisodeCtx episode_ctx(db::Pool& pool, const std::string& episode_id);

// The story so far as the model sees it: the project, its characters, scenes and props, the
// recaps of the earlier episodes and the current episode, ending with a line feed.
std::string context_block(db::Pool& pool, const EpisodeCtx& ctx);

// The episode's script, an absent one read as the empty text.
inline const std::string& script_of(const EpisodeCtx& ctx) {
    static const std::string none;
    return ctx.script ? *ctx.script : none;
}
}  // namespace ai_text

}  // namespace velmora
