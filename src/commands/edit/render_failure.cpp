#include "commands/edit/render_failure.h"

#include <algorithm>
#include <cstring>
#include <regex>

namespace velmora::edit {
namespace {
constexpr std::string_view kFilterPrefix = "[Parsed_";
constexpr std::string_view kSummary = "Conversion failed!";

// A log line without its level tag, and how much the level says of a failure: 2 for an
// error (or a line without a level), 1 for a warning, 0 for the rest.
struct Logged {
    std::string text;
    int weight = 2;
};

Logged logged(const std::string& line) {
    static const std::pair<const char*, int> kLevels[] = {{"panic", 2}, {"fatal", 2},   {"error", 2}, {"warning", 1},
                                                          {"info", 0},  {"verbose", 0}, {"debug", 0}, {"trace", 0}};
    for (const auto& [level, weight] : kLevels) {
        const std::string tag = std::string("[") + level + "] ";
        // At the start, or after the prefix naming the part of ffmpeg that wrote it.
        if (line.starts_with(tag)) return {line.substr(tag.size()), weight};
        const size_t at = line.find("] " + tag);
        if (at != std::string::npos && line.starts_with("["))
            return {line.substr(0, at + 2) + line.substr(at + 2 + tag.size()), weight};
    }
    return {line};
}

bool names_a_file(const std::string& line, const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
        return arg.size() > 1 && line.size() > arg.size() && line.starts_with(arg) &&
               std::string_view(line).substr(arg.size()).starts_with(": ");
    });
}

std::string signal_text(int signal) {
    const char* abbrev = ::sigabbrev_np(signal);
    return "ffmpeg 被信号 " + (abbrev ? "SIG" + std::string(abbrev) + " " : std::string()) + "(" +
           std::to_string(signal) + ") 终止";
}
}  // namespace

std::string failure_line(const std::deque<std::string>& lines, const std::vector<std::string>& args) {
    std::vector<Logged> all;
    for (const auto& l : lines) all.push_back(logged(l));
    int top = 0;
    for (const auto& l : all) top = std::max(top, l.weight);
    if (top == 0) return "";
    std::vector<std::string> kept;
    for (const auto& l : all)
        if (l.weight == top) kept.push_back(l.text);
    const auto file = std::find_if(kept.rbegin(), kept.rend(), [&](const auto& l) { return names_a_file(l, args); });
    if (file != kept.rend()) return *file;
    const auto filter =
        std::find_if(kept.begin(), kept.end(), [](const auto& l) { return l.starts_with(kFilterPrefix); });
    if (filter != kept.end()) return *filter;
    const auto last = std::find_if(kept.rbegin(), kept.rend(), [](const auto& l) { return l != kSummary; });
    return last != kept.rend() ? *last : std::string();
}

std::string failure_cause(const std::deque<std::string>& lines, const std::vector<std::string>& args, int signal,
                          int exit_code) {
    // ffmpeg stops on SIGINT and SIGTERM by itself, saying so in a line of its own.
    static const std::regex kReceived(R"(received signal (\d+))");
    std::smatch m;
    for (auto l = lines.rbegin(); signal == 0 && l != lines.rend(); ++l)
        if (std::regex_search(*l, m, kReceived)) signal = std::stoi(m[1]);
    if (signal != 0) return signal_text(signal);
    const std::string line = failure_line(lines, args);
    return line.empty() ? "ffmpeg 以退出码 " + std::to_string(exit_code) + " 结束" : line;
}
}  // namespace velmora::edit
