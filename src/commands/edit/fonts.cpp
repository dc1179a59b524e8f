/*
 * Finds a font file by trying fixed paths first and asking fontconfig's fc-match only when none of
 * them exists. Both public functions share the same path check and the same cache of fontconfig
 * answers, so repeated lookups start no further process. An empty result means that every step
 * came up empty.
 */
#include "commands/edit/fonts.h"

#include "core/executables.h"
#include "core/text.h"
#include "media/ffmpeg.h"

#include <initializer_list>
#include <map>
#include <mutex>

namespace velmora::edit {
namespace {
namespace fs = std::filesystem;

// Order is preference: the first path that exists wins.
constexpr std::initializer_list<const char*> kDefaultPaths = {
    "/System/Library/Fonts/PingFang.ttc",
    "/System/Library/Fonts/Hiragino Sans GB.ttc",
    "/System/Library/Fonts/STHeiti Medium.ttc",
    "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
    "C:/Windows/Fonts/msyh.ttc",
    "C:/Windows/Fonts/simhei.ttf",
};
constexpr std::initializer_list<const char*> kSongti = {
    "/System/Library/Fonts/Supplemental/Songti.ttc", "/System/Library/Fonts/Songti.ttc", "C:/Windows/Fonts/simsun.ttc"};
constexpr std::initializer_list<const char*> kHeiti = {"/System/Library/Fonts/STHeiti Medium.ttc",
                                                       "/System/Library/Fonts/Hiragino Sans GB.ttc",
                                                       "C:/Windows/Fonts/simhei.ttf"};
constexpr std::initializer_list<const char*> kKaiti = {"/System/Library/Fonts/Supplemental/Songti.ttc",
                                                       "C:/Windows/Fonts/simkai.ttf"};

constexpr const char* kSansPattern = "sans-serif:lang=zh-cn";
constexpr const char* kSerifPattern = "serif:lang=zh-cn";

bool exists(const std::string& path) {
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> first_existing(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (exists(p)) return p;
    return std::nullopt;
}

// The file fontconfig matches for a pattern, asked once per process and pattern.
std::optional<std::string> fontconfig_match(const std::string& pattern) {
    static std::mutex lock;
    static std::map<std::string, std::optional<std::string>> known;
    // Held while fc-match runs, so threads asking for the same pattern at once wait for one answer
    // instead of each starting a process.
    std::lock_guard guard(lock);
    if (auto it = known.find(pattern); it != known.end()) return it->second;

    std::optional<std::string> found;
    if (const auto fc_match = executables::find("fc-match")) {
        try {
            const auto run = ffmpeg::run_to_end(*fc_match, {"-f", "%{file}", pattern});
            const std::string file = text::trim(run.out);
            // The output is used only if it names an existing file, since the caller passes it on
            // as a font path.
            if (run.exit_code == 0 && !file.empty() && exists(file)) found = file;
        } catch (const ffmpeg::StartError&) {}
    }
    // A failed lookup is remembered too, so a font installed later is not noticed until the
    // program restarts.
    known.emplace(pattern, found);
    return found;
}
}  // namespace

std::optional<std::string> default_font() {
    if (auto f = first_existing(kDefaultPaths)) return f;
    return fontconfig_match(kSansPattern);
}

std::optional<std::string> text_fontfile(std::string_view key) {
    std::optional<std::string> own;
    if (key == "songti") own = first_existing(kSongti);
    else if (key == "heiti") own = first_existing(kHeiti);
    else if (key == "kaiti") own = first_existing(kKaiti);
    else own = first_existing(kDefaultPaths);
    if (own) return own;
    // Songti and kaiti fall back to a serif match, other keys to a sans-serif one.
    const bool serif = key == "songti" || key == "kaiti";
    if (auto f = fontconfig_match(serif ? kSerifPattern : kSansPattern)) return f;
    // Matters mostly after a failed serif match: it still tries the default paths and the
    // sans-serif pattern.
    return default_font();
}
}  // namespace velmora::edit
