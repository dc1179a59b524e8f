#include "models/ref_images_rule.h"

#include "core/app_error.h"

#include <string>

namespace velmora::ref_images_rule {

void check(const Json& list) {
    if (!list.is_array()) throw AppError::param("ref_images must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string())
            throw AppError::param("ref_images entry " + std::to_string(i) + " has no text path");
    }
}

void check_text(std::string_view list_text) {
    const Json list = Json::parse(list_text, nullptr, false);
    if (list.is_discarded()) throw AppError::param("ref_images is not JSON");
    check(list);
}

}  // namespace velmora::ref_images_rule
