#pragma once
// Reading the app's writing requests: which request a completion is, and the names and texts
// its prompt carries. Recognition goes by the fixed fragments of each request's prompt, never by
// the free texts (scripts, recaps) embedded in it.
#include <cstdint>
#include <string>
#include <vector>

namespace devcloud::llm {

enum class Task {
    WriteScript,
    WriteFull,
    Recap,
    PrevRecap,
    ShotReview,
    EpisodeReview,
    SplitShots,
    ContinueShot,
    SuggestProject,
    SuggestAsset,
    Other
};

struct Completion {
    std::string system, user;
    bool json_mode = false;
    int64_t max_tokens = 0;
};

Task classify(const Completion& c);
const char* task_name(Task t);

// Project and asset names stated in a prompt (story-context lists or "角色: a、b" lines).
struct StoryNames {
    std::string title;
    int64_t episode = 1;
    std::vector<std::string> characters, scenes, props;
};
StoryNames read_names(const std::string& user);

// The text between the first `begin` and the first following `end` ("" end: to the end);
// "" when `begin` is absent.
std::string between(const std::string& text, const std::string& begin, const std::string& end);
// Same, but `end` is searched from the back (for fixed text that follows an embedded script).
std::string between_last(const std::string& text, const std::string& begin, const std::string& end);
// The rest of the first line that starts with `prefix`.
std::string line_value(const std::string& text, const std::string& prefix);

// Characters that are not white space.
size_t visible_chars(const std::string& s);
std::vector<std::string> lines_of(const std::string& text);

}  // namespace devcloud::llm
