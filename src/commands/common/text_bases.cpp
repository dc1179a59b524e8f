/*
 * Gathers the labels of texts that were changed elsewhere and reports them in one refusal. Each
 * text() call only records and returns the object for chaining, so nothing is stopped until
 * refuse_moved() runs, which has to come before the write.
 */
#include "commands/common/text_bases.h"

#include "core/app_error.h"

#include <algorithm>

namespace velmora {

namespace {
const Json& as_text(const Json& v) {
    // Static, because the function returns a reference that must outlive the call.
    static const Json kEmpty = "";
    return v.is_null() ? kEmpty : v;
}

std::optional<Json> to_json(const std::optional<std::string>& v) { return v ? std::optional<Json>(*v) : std::nullopt; }
}  // namespace

TextBases::TextBases(std::string record) : record_(std::move(record)) {}

TextBases& TextBases::text(const char* label, const Json& stored, const std::optional<Json>& base,
                           const std::optional<Json>& sent) {
    if (!base || !sent) return *this;
    const Json& now = as_text(stored);
    // With base "A" and stored "B", sending "C" counts as moved, while sending "B" does not, since
    // the write would change nothing.
    const bool moved = now != as_text(*base) && now != as_text(*sent);
    if (moved && std::find(moved_.begin(), moved_.end(), label) == moved_.end()) moved_.emplace_back(label);
    return *this;
}

TextBases& TextBases::text(const char* label, const std::optional<std::string>& stored,
                           const std::optional<std::string>& base, const std::optional<std::string>& sent) {
    return text(label, stored ? Json(*stored) : Json(nullptr), to_json(base), to_json(sent));
}

void TextBases::refuse_moved() const {
    if (moved_.empty()) return;
    std::string names;
    for (const auto& label : moved_) names += (names.empty() ? "" : "、") + label;
    throw AppError("E_TEXT_CHANGED", record_ + "的" + names + "已在别处修改，未覆盖");
}

}  // namespace velmora
