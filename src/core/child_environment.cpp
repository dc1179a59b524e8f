/*
 * Builds the environment for a child process in two steps: with() merges this process's variables
 * with the given ones into owned strings, and pointers() makes the null-ended array that points
 * into them.
 */
#include "core/child_environment.h"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace velmora::child_environment {
namespace {
// "PATH=/bin" gives "PATH"; an entry without '=' counts as a name in full.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }
}  // namespace

std::vector<std::string> with(const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // Whole names are compared, so setting PATH does not drop PATH_EXTRA.
        const bool replaced =
            std::any_of(set.begin(), set.end(), [&](const std::string& s) { return name_of(s) == name_of(entry); });
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// The pointers stay good only while `entries` lives and neither it nor its strings are changed.
std::vector<char*> pointers(std::vector<std::string>& entries) {
    std::vector<char*> out;
    for (auto& e : entries) out.push_back(e.data());
    out.push_back(nullptr);
    return out;
}
}  // namespace velmora::child_environment
