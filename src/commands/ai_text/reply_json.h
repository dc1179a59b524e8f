#pragma once
#include "core/json.h"
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Reading the model's JSON answers. Records are read strictly: a member that is present must
// have its type (null never does), an array stands for the members in order, and a reply that
// names a member twice in one object cannot be read, since it is unclear which value was meant.
namespace velmora::ai_text {
// Lenient reading, for answers whose unusable members just count as missing: the member
// when `v` is an object holding it as a JSON string, else nullptr.
const Json* string_member(const Json& v, const char* key);

struct JsonReply {
    Json value;
    bool repeats_member = false;
};
// The reply parsed as llm::parse_json parses it (its fences and its failure).
JsonReply parse_reply(std::string_view reply);

// Thrown by the readers below when a value does not fit the record being read.
struct Misfit {};

// The record's members by name from an object, or by position from an array of at most as
// many values as there are names; nullptr for a missing one.
std::vector<const Json*> record_members(const Json& v, std::initializer_list<const char*> names);
std::string text_member(const Json* member);                    // missing: ""
int64_t integer_member(const Json* member);                     // missing: 0
std::vector<std::string> text_list_member(const Json* member);  // missing: none
}  // namespace velmora::ai_text
