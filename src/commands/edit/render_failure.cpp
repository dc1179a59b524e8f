#include "commands/edit/render_failure.h"

#include <algorithm>

namespace velmora::edit {
namespace {
constexpr std::string_view kFilterPrefix = "[Parsed_";
constexpr std::string_view kSummary = "Conversion failed!";

bool names_a_file(const std::string& line, const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
        return arg.size() > 1 && line.size() > arg.size() && line.starts_with(arg) &&
               std::string_view(line).substr(arg.size()).starts_with(": ");
    });
}
}  // namespace

std::string failure_line(const std::deque<std::string>& lines, const std::vector<std::string>& args) {
    const auto file = std::find_if(lines.rbegin(), lines.rend(), [&](const auto& l) { return names_a_file(l, args); });
    if (file != lines.rend()) return *file;
    const auto filter =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with(kFilterPrefix); });
    if (filter != lines.end()) return *filter;
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const auto& l) { return l != kSummary; });
    return last != lines.rend() ? *last : std::string();
}
}  // namespace velmora::edit
