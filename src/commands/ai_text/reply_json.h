#pragma once
#include "core/json.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Reading the model's JSON answers. Records are read strictly: a record is an object naming at
// least one of its members (anything else, an array or an empty object, is not what was asked
// for and would only give an empty record), a member that is present must have its type (null
// never does), and a reply that names a member twice in one object cannot be read, since it is
// unclear which value was meant.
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

// The record's members by name, nullptr for a missing one; a misfit unless `v` is an object
// holding at least one of them.
std::vector<const Json*> record_members(const Json& v, std::initializer_list<const char*> names);
std::string text_member(const Json* member);                    // missing: ""
int64_t integer_member(const Json* member);                     // missing: 0
std::vector<std::string> text_list_member(const Json* member);  // missing: none
}  // namespace velmora::ai_text
