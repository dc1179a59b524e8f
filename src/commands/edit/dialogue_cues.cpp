/*
 * Cuts dialogue into subtitle cues in stages: into lines, then sentences without their speaker
 * name, then shorter cues where a sentence is too long. Lengths are counted in code points, while
 * the text is copied by each one's bytes, so no UTF-8 character is split.
 */
#include "commands/edit/cue_text.h"
#include "core/code_points.h"
#include "core/text.h"

#include <algorithm>

namespace velmora::edit {
namespace {
constexpr std::u32string_view kColons = U":\uFF1A";
constexpr std::u32string_view kPrefixBlockers = U" ,\u3002\uFF01\uFF0C\uFF1F";
constexpr std::u32string_view kSentenceEnds = U"!?\u2026\u3002\uFF01\uFF1F";
constexpr std::u32string_view kSoftBreaks = U",;\u3001\uFF0C\uFF1B";

// A short speaker name before the line's first colon is no part of what is said.
std::string without_speaker(std::string_view line) {
    const auto cps = code_points(line);
    size_t prefix_chars = 0;
    bool blocked = false;
    for (const auto& c : cps) {
        if (is_one_of(c.cp, kColons)) {
            // Only the first colon decides. "小明：你好" has two characters before it and becomes "你好";
            // more than six, or a space, comma or sentence mark among them, keeps the line whole.
            if (prefix_chars > 6 || blocked) return std::string(line);
            // The bytes view points into `line`, so the pointer difference is the offset just past
            // the colon.
            const size_t after = static_cast<size_t>(c.bytes.data() + c.bytes.size() - line.data());
            return std::string(line.substr(after));
        }
        ++prefix_chars;
        blocked = blocked || is_one_of(c.cp, kPrefixBlockers);
    }
    return std::string(line);
}

void add_sentences(std::string_view line, std::vector<std::string>& sentences) {
    // Kept in a variable because the code points below refer to its bytes.
    const std::string trimmed = text::trim(without_speaker(line));
    std::string piece;
    for (const auto& c : code_points(trimmed)) {
        piece.append(c.bytes);
        if (!is_one_of(c.cp, kSentenceEnds)) continue;
        if (auto s = text::trim(piece); !s.empty()) sentences.push_back(std::move(s));
        piece.clear();
    }
    if (auto s = text::trim(piece); !s.empty()) sentences.push_back(std::move(s));
}

std::string without_trailing_soft_breaks(std::string s) {
    for (;;) {
        // Split again in each round, since the resize changes the string that the views point
        // into.
        const auto cps = code_points(s);
        if (cps.empty() || !is_one_of(cps.back().cp, kSoftBreaks)) return s;
        s.resize(s.size() - cps.back().bytes.size());
    }
}

void add_cut_sentence(const std::string& sentence, std::vector<std::string>& cues) {
    std::string buffer;
    size_t count = 0;
    for (const auto& c : code_points(sentence)) {
        buffer.append(c.bytes);
        ++count;
        // A soft break cuts only from the tenth character on. In a sentence of 25 with commas at 5
        // and 12, the cut falls after 12 and the other 13 form the last cue.
        const size_t limit = is_one_of(c.cp, kSoftBreaks) ? 10 : 22;
        if (count < limit) continue;
        cues.push_back(without_trailing_soft_breaks(text::trim(buffer)));
        buffer.clear();
        count = 0;
    }
    if (auto rest = text::trim(buffer); !rest.empty()) cues.push_back(std::move(rest));
}
}  // namespace

std::vector<std::string> split_cues(std::string_view dialogue) {
    std::vector<std::string> sentences;
    size_t start = 0;
    // When no line feed is left, `end` is the size and `start` moves past it, ending the loop. A
    // trailing line feed gives one empty line, which adds no sentence.
    while (start <= dialogue.size()) {
        const size_t end = std::min(dialogue.find('\n', start), dialogue.size());
        add_sentences(dialogue.substr(start, end - start), sentences);
        start = end + 1;
    }

    std::vector<std::string> cues;
    for (const auto& s : sentences) {
        if (text::char_count(s) < 23) cues.push_back(s);
        else add_cut_sentence(s, cues);
    }
    // Ten soft breaks in a row reach the limit and are then stripped to nothing, leaving an empty
    // cue to remove.
    std::erase_if(cues, [](const std::string& c) { return c.empty(); });
    return cues;
}
}  // namespace velmora::edit
