/*
 * Checks the content type that media_type_of gives for a path, going by its extension alone.
 */
#include "shell/media_type.h"

#include <gtest/gtest.h>

namespace velmora {

// Both transports name a stored file's type from this one table, whatever the extension's case.
TEST(MediaType, NamesStoredMediaByExtension) {
    // Upper and lower case give the same type. A path without an extension gets
    // application/octet-stream, and so do .html and .svg, which are not named by their usual
    // types. The .m4a row differs from .mp4 in being audio.
    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"/m/take.mp4", "video/mp4"},
        {"/m/TAKE.MP4", "video/mp4"},
        {"/m/a.mov", "video/quicktime"},
        {"/m/voice.wav", "audio/wav"},
        {"/m/bgm.aac", "audio/aac"},
        {"/m/bgm.m4a", "audio/mp4"},
        {"/m/line.mp3", "audio/mpeg"},
        {"/m/thumb.webp", "image/webp"},
        {"/m/frame.JPG", "image/jpeg"},
        {"/m/cues.srt", "application/x-subrip"},
        {"/m/page.html", "application/octet-stream"},
        {"/m/icon.svg", "application/octet-stream"},
        {"/m/noext", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_STREQ(media_type_of(c.file), c.type) << c.file;
}

}  // namespace velmora
