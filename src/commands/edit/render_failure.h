#pragma once
#include <deque>
#include <string>
#include <vector>

// What a failed render tells the user: of everything ffmpeg wrote, the one line that names
// the cause. Its version banner and its closing summary never do.
namespace velmora::edit {
// The newest line naming one of the command line's files ("<file>: No such file or
// directory"); else the first line a filter of the graph wrote (the ones after it are its
// consequences); else the newest line other than the closing summary; empty without lines.
std::string failure_line(const std::deque<std::string>& lines, const std::vector<std::string>& args);
}  // namespace velmora::edit
