#pragma once
#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One finding of a review, with its category and severity as the model wrote them.
struct ReviewIssue {
    std::string category, severity, title, detail, suggestion;
    OJson to_json() const;
};

// A review: a one-sentence verdict, the findings and the revised text.
struct ReviewResult {
    std::string summary;
    std::vector<ReviewIssue> issues;
    std::string revised;

    // None when one member anywhere, an issue's included, has the wrong type.
    static std::optional<ReviewResult> read(const Json& v);
    OJson to_json() const;
};

}  // namespace velmora
