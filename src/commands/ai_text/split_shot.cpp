/*
 * Reads one proposed shot strictly and settles how long it should last. The proposed length is
 * kept as read, and duration decides on each call whether to use it or an estimate from the
 * dialogue.
 */
#include "commands/ai_text/split_shot.h"

#include "commands/ai_text/reply_json.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr int64_t kShortest = 5, kLongest = 15;

// Counts UTF-8 characters, not bytes: a lead byte takes the 10xxxxxx bytes after it along. Blanks
// are left out, punctuation counts.
size_t spoken_chars(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
        if (!text::is_blank(s.substr(i, len))) ++count;
        i += len;
    }
    return count;
}
}  // namespace

std::optional<SplitShot> SplitShot::read(const Json& v) {
    try {
        const auto m = ai_text::record_members(
            v, {"scene_no", "duration_s", "characters", "scene", "props", "action", "dialogue"});
        SplitShot s;
        s.scene_no = ai_text::integer_member(m[0]);
        s.duration_s = ai_text::integer_member(m[1]);
        s.characters = ai_text::text_list_member(m[2]);
        s.scene = ai_text::text_member(m[3]);
        s.props = ai_text::text_list_member(m[4]);
        s.action = ai_text::text_member(m[5]);
        s.dialogue = ai_text::text_member(m[6]);
        return s;
    } catch (const ai_text::Misfit&) { return std::nullopt; }
}

int64_t SplitShot::duration() const {
    if (duration_s >= kShortest && duration_s <= kLongest) return duration_s;
    // Twenty characters give ceil(5.71) + 2 = 8 s and forty give 14 s; no dialogue gives 2, raised
    // to 5, and sixty give 20, cut to 15.
    const auto estimate = static_cast<int64_t>(std::ceil(static_cast<double>(spoken_chars(dialogue)) / 3.5)) + 2;
    return std::clamp(estimate, kShortest, kLongest);
}

}  // namespace velmora
