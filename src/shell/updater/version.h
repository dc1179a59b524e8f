#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::updater {
// A semantic version: MAJOR.MINOR.PATCH with optional pre-release identifiers; build
// metadata is accepted and ignored, as precedence ignores it.
struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // dot-separated pre-release identifiers, in order
};

// Reads "1.2.3", "v1.2.3", "1.2.3-beta.2+build.5"; none for anything else.
std::optional<Version> parse_version(std::string_view text);

// Semantic-version precedence: negative, zero or positive as a is lower, equal or higher.
int compare(const Version& a, const Version& b);
}  // namespace velmora::updater
