#pragma once
#include <deque>
#include <string>
#include <vector>

// What a failed render tells the user: of everything ffmpeg wrote, the one line that names
// the cause, or the signal that ended it. Its version banner, its "Press [q] to stop" and its
// closing summary never do.
namespace velmora::edit {

// The log level ffmpeg is run with: every line carries its level ("[error] …"), so that the
// lines that report a failure can be told from the banner and the stream lists.
inline constexpr const char* kLogLevel = "level+info";

// Of the lines at the highest level among them (errors; else warnings; a line without a
// level counts as an error), the newest naming one of the command line's files ("<file>: No
// such file or directory"); else the first a filter of the graph wrote (the ones after it are
// its consequences); else the newest other than the closing summary; its level tag left out.
// Empty when no line qualifies.
std::string failure_line(const std::deque<std::string>& lines, const std::vector<std::string>& args);

// Why a step failed: the signal that ended ffmpeg (`signal`, else the one ffmpeg says it
// received before stopping), else `failure_line`, else the exit code.
std::string failure_cause(const std::deque<std::string>& lines, const std::vector<std::string>& args, int signal,
                          int exit_code);
}  // namespace velmora::edit
