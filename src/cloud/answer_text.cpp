#include "cloud/answer_text.h"

#include "cloud/utf8_lossy.h"
#include "core/text.h"

namespace velmora::cloud {
namespace {
constexpr size_t kShownChars = 120;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Each run of blanks as one space, none at either end, cut to its first characters.
std::string excerpt(std::string_view text) {
    std::string flat;
    bool gap = false;
    for (const char c : text) {
        if (blank(c)) {
            gap = !flat.empty();
            continue;
        }
        if (gap) flat += ' ';
        gap = false;
        flat += c;
        if (flat.size() > kShownChars * 4) break;  // enough for the characters shown, however wide
    }
    const std::string valid = lossy_utf8(flat);
    const std::string shown = text::cut_chars(valid, kShownChars);
    return shown.size() < valid.size() ? shown + "…" : shown;
}
}  // namespace

std::string http_answer_text(long status, std::string_view body) {
    std::string text = "HTTP " + std::to_string(status);
    const std::string shown = excerpt(body);
    return shown.empty() ? text : text + ": " + shown;
}

std::string no_answer_text(std::string_view transport_error) { return "no answer: " + excerpt(transport_error); }
}  // namespace velmora::cloud
