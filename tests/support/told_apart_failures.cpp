/*
 * Looks up one named failure in a JSON fixture of the source tree; an unknown name throws.
 */
#include "support/told_apart_failures.h"

#include <filesystem>
#include <fstream>

namespace velmora {

Json told_apart_failure(const std::string& name) {
    std::ifstream file(std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "fixtures" / "told_apart_failures.json");
    return Json::parse(file).at(name);
}

}  // namespace velmora
