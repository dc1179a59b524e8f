/*
 * Validates reference lists: check_text parses the text without letting the parser throw, so
 * malformed JSON becomes an AppError too, then passes the value to check, which stops at the first
 * bad entry.
 */
#include "models/ref_images_rule.h"

#include "core/app_error.h"

#include <string>

namespace velmora::ref_images_rule {

bool has_text_path(const Json& entry) {
    if (!entry.is_object()) return false;
    const auto path = entry.find("path");
    return path != entry.end() && path->is_string();
}

void check(const Json& list) {
    if (!list.is_array()) throw AppError::param("ref_images must be a list");
    // Positions in the message count from 0, and an empty array passes.
    for (size_t i = 0; i < list.size(); ++i)
        if (!has_text_path(list[i]))
            throw AppError::param("ref_images entry " + std::to_string(i) + " has no text path");
}

Json check_text(std::string_view list_text) {
    Json list = Json::parse(list_text, nullptr, false);
    if (list.is_discarded()) throw AppError::param("ref_images is not JSON");
    check(list);
    return list;
}

}  // namespace velmora::ref_images_rule
