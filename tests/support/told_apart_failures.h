#pragma once
#include "core/json.h"

#include <string>

namespace velmora {

// A failure the page tells apart from others of its code by its detail, as the command gives
// it: the page's own tests read the same file, so its predicates are checked against the
// native text.
Json told_apart_failure(const std::string& name);

}  // namespace velmora
