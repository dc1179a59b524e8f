/*
 * Converts a model's review between JSON and its typed form. Reading goes through the strict
 * record readers, which signal an unfit value by throwing Misfit; the catch in ReviewResult::read
 * turns that into an empty optional, so one bad issue rejects the whole review. Writing puts out
 * members the reply left out as well, as empty strings or an empty list.
 */
#include "commands/ai_text/review_result.h"

#include "commands/ai_text/reply_json.h"

namespace velmora {

namespace {
ReviewIssue read_issue(const Json& v) {
    const auto m = ai_text::record_members(v, {"category", "severity", "title", "detail", "suggestion"});
    return {ai_text::text_member(m[0]), ai_text::text_member(m[1]), ai_text::text_member(m[2]),
            ai_text::text_member(m[3]), ai_text::text_member(m[4])};
}
}  // namespace

OJson ReviewIssue::to_json() const {
    OJson o = OJson::object();
    o["category"] = category;
    o["severity"] = severity;
    o["title"] = title;
    o["detail"] = detail;
    o["suggestion"] = suggestion;
    return o;
}

std::optional<ReviewResult> ReviewResult::read(const Json& v) {
    try {
        const auto m = ai_text::record_members(v, {"summary", "issues", "revised"});
        ReviewResult r;
        r.summary = ai_text::text_member(m[0]);
        // A missing list just means no issues, while one that is present but not an array, null
        // included, is a misfit.
        if (m[1]) {
            if (!m[1]->is_array()) throw ai_text::Misfit{};
            for (const auto& issue : *m[1]) r.issues.push_back(read_issue(issue));
        }
        r.revised = ai_text::text_member(m[2]);
        return r;
    } catch (const ai_text::Misfit&) { return std::nullopt; }
}

OJson ReviewResult::to_json() const {
    OJson o = OJson::object();
    o["summary"] = summary;
    OJson list = OJson::array();
    for (const auto& issue : issues) list.push_back(issue.to_json());
    o["issues"] = std::move(list);
    o["revised"] = revised;
    return o;
}

}  // namespace velmora
