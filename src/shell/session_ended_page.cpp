/*
 * Renders a two-language notice as plain text or as a small HTML page. The page chooses its
 * language by where zh and en first stand in the Accept-Language value; position alone decides,
 * and q weights are not read.
 */
#include "shell/session_ended_page.h"

#include <algorithm>
#include <cctype>

namespace velmora::session_ended {

namespace {
// Where a language's primary tag first appears in the list; npos when it does not.
size_t position_of(std::string_view list, std::string_view tag) {
    std::string lower(list);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A hit must be a whole primary tag, or the search resumes one character later: in
    // "den,en;q=0.8" the en at 1 follows a letter and is passed over, and the one at 4 is
    // returned.
    for (size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, at + 1)) {
        const bool starts = at == 0 || lower[at - 1] == ',' || lower[at - 1] == ' ';
        const size_t end = at + tag.size();
        const bool ends = end == lower.size() || lower[end] == '-' || lower[end] == ';' || lower[end] == ',';
        if (starts && ends) return at;
    }
    return std::string::npos;
}

std::string paragraph(std::string_view lang, std::string_view text) {
    return "<p lang=\"" + std::string(lang) + "\">" + std::string(text) + "</p>";
}
}  // namespace

std::string text(const Notice& notice) { return std::string(notice.chinese) + "\n" + std::string(notice.english); }

std::string page(const Notice& notice, std::string_view accept_language) {
    const size_t zh = position_of(accept_language, "zh"), en = position_of(accept_language, "en");
    std::string lang = "zh-CN", body;
    // npos is the largest size_t, so zh < en also holds when en is missing. "en-US,zh" gives en 0
    // and zh 6, and falls through to English.
    if (zh != std::string::npos && zh < en) {
        body = paragraph("zh-CN", notice.chinese);
    } else if (en != std::string::npos) {
        lang = "en";
        body = paragraph("en", notice.english);
    } else {
        body = paragraph("zh-CN", notice.chinese) + paragraph("en", notice.english);
    }
    return "<!doctype html><html lang=\"" + lang +
           "\"><head><meta charset=\"utf-8\"><title>Velmora</title></head><body>" + body + "</body></html>";
}

}  // namespace velmora::session_ended
