/*
 * Breaks spoken text into subtitle cues of at most two lines, and supplies frame sizes and the
 * line width that fits them. split_short walks the code points, cuts at break marks and at the
 * character budget, and hands each trimmed line to Pieces, which pairs budget-cut lines into one
 * cue. line_budget works out such a budget from a frame's width and height.
 */
#include "commands/edit/cue_text.h"
#include "core/code_points.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora::edit {
namespace {
constexpr std::u32string_view kBreakMarks = U"!,:;?\u2026\u3001\u3002\uFF01\uFF0C\uFF1A\uFF1B\uFF1F";

bool is_word_char(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'%' || c == U'.';
}

// Collects lines into pieces: a first line is held until a second joins it or the cue ends.
class Pieces {
public:
    void end_line(std::string line) {
        if (!held_) {
            held_ = std::move(line);
        } else {
            out_.push_back(*held_ + "\n" + line);
            held_.reset();
        }
    }
    void end_cue(std::string last) {
        if (held_) {
            out_.push_back(last.empty() ? *held_ : *held_ + "\n" + last);
            held_.reset();
        } else if (!last.empty()) {
            out_.push_back(std::move(last));
        }
    }
    std::vector<std::string> take() { return std::move(out_); }

private:
    std::optional<std::string> held_;
    std::vector<std::string> out_;
};
}  // namespace

std::string trim_line(std::string_view text) {
    std::string s = text::trim(text);
    for (;;) {
        const auto cps = code_points(s);
        if (cps.empty() || !is_one_of(cps.back().cp, kBreakMarks)) return s;
        // Cuts by the mark's byte length, since a mark such as U+3002 takes three bytes.
        s.resize(s.size() - cps.back().bytes.size());
    }
}

std::vector<std::string> split_short(std::string_view text, uint32_t budget) {
    std::string flat;
    for (char ch : text)
        if (ch != '\n') flat.push_back(ch);
    const auto cps = code_points(flat);

    Pieces pieces;
    std::string line;
    size_t count = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i].cp;
        line.append(cps[i].bytes);
        ++count;
        // Keeps runs of ASCII letters, digits, "%" and "." whole, so "3.5%" is not cut and a long
        // word may overrun the budget.
        if (is_word_char(c) && i + 1 < cps.size() && is_word_char(cps[i + 1].cp)) continue;
        // The count includes the mark: "Yes," is 4 and ends the cue, while "No," is 3 and reads
        // on.
        if (is_one_of(c, kBreakMarks) && count > 3) {
            pieces.end_cue(trim_line(line));
        } else if (count >= budget) {
            pieces.end_line(trim_line(line));
        } else {
            continue;
        }
        line.clear();
        count = 0;
    }
    pieces.end_cue(trim_line(line));
    return pieces.take();
}

std::pair<uint32_t, uint32_t> target_size(std::string_view aspect) {
    if (aspect == "1:1") return {720, 720};
    if (aspect == "16:9") return {1280, 720};
    return {720, 1280};
}

uint32_t line_budget(std::pair<uint32_t, uint32_t> size) {
    // A 720x1280 frame gives 619.2 / 40.96 = 15.1, so 15 characters; 1280x720 gives 47.
    const double fit = std::floor(size.first * 0.86 / (size.second * 0.032));
    return static_cast<uint32_t>(std::clamp(fit, 8.0, 48.0));
}
}  // namespace velmora::edit
