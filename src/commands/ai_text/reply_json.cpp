/*
 * Reads the model's JSON replies and takes typed members out of them. A missing member gives an
 * empty value, but one of the wrong type throws Misfit, and so does a JSON null, which is present
 * without being text, number or list.
 */
#include "commands/ai_text/reply_json.h"

#include "core/json_strict.h"
#include "services/llm.h"

#include <limits>

namespace velmora::ai_text {
// The pointer leads into v and is valid only as long as v is neither changed nor destroyed.
const Json* string_member(const Json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? &*it : nullptr;
}

JsonReply parse_reply(std::string_view reply) {
    JsonReply out{llm::parse_json(reply)};
    if (out.value.is_structured()) {
        // Fences and blanks hold no brackets, so the value's own text runs from the first
        // opening bracket to the last closing one.
        const size_t begin = reply.find_first_of("{[");
        const size_t end = reply.find_last_of("}]");
        // The text was already parsed once, so a refusal by the strict parser is taken to mean a
        // repeated member.
        out.repeats_member = !parse_json_strict(reply.substr(begin, end - begin + 1));
    }
    return out;
}

// Gives one pointer per name, in the order asked, with null for a missing one. An object with none
// of the names is no record at all and is refused.
std::vector<const Json*> record_members(const Json& v, std::initializer_list<const char*> names) {
    if (!v.is_object()) throw Misfit{};
    std::vector<const Json*> members;
    bool any = false;
    for (const char* name : names) {
        auto it = v.find(name);
        members.push_back(it == v.end() ? nullptr : &*it);
        any = any || it != v.end();
    }
    if (!any) throw Misfit{};
    return members;
}

std::string text_member(const Json* member) {
    if (!member) return "";
    if (!member->is_string()) throw Misfit{};
    return member->get<std::string>();
}

int64_t integer_member(const Json* member) {
    if (!member) return 0;
    if (member->is_number_unsigned()) {
        // 9223372036854775808 is one above the largest int64_t and would turn negative in the
        // cast.
        if (member->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Misfit{};
        return static_cast<int64_t>(member->get<uint64_t>());
    }
    // Refuses numbers written as fractions too, so 10.0 does not pass for 10.
    if (!member->is_number_integer()) throw Misfit{};
    return member->get<int64_t>();
}

std::vector<std::string> text_list_member(const Json* member) {
    if (!member) return {};
    if (!member->is_array()) throw Misfit{};
    std::vector<std::string> out;
    // One element that is not text refuses the whole list.
    for (const auto& element : *member) out.push_back(text_member(&element));
    return out;
}
}  // namespace velmora::ai_text
