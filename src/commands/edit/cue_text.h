#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Cutting texts into subtitle cues: dialogue by sentences, recognised speech into lines
// that fit the frame.
namespace velmora::edit {
// The dialogue's cue texts in reading order: speaker prefixes ("小明：") removed, cut at
// sentence ends, sentences of 23 characters or more cut again at soft breaks or 22 characters.
std::vector<std::string> split_cues(std::string_view dialogue);

// Pieces of one or two lines (joined by "\n") of at most about `budget` characters each;
// a break mark ends a piece, and an ASCII word or number is never cut.
std::vector<std::string> split_short(std::string_view text, uint32_t budget);
// Trimmed and without trailing break marks.
std::string trim_line(std::string_view text);

// The frame a project's aspect ratio gives the recognised subtitles: 1:1 720×720,
// 16:9 1280×720, anything else 720×1280.
std::pair<uint32_t, uint32_t> target_size(std::string_view aspect);
// The characters a subtitle line may hold on that frame, 8 to 48.
uint32_t line_budget(std::pair<uint32_t, uint32_t> size);
}  // namespace velmora::edit
