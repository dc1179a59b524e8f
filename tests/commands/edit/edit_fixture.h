#pragma once
#include "support/app_fixture.h"
#include "support/devcloud_process.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {

// Small media made once per test process with the real ffmpeg.
namespace media_samples {
// 2 s of a solid colour (320×180, 30 fps) with a sine tone; `name` is the colour.
std::filesystem::path coloured(const std::string& colour, int tone_hz);
// 2 s of ffmpeg's test pattern without sound.
std::filesystem::path pattern();
// 3 s of a sine tone, sound only.
std::filesystem::path tone(int hz);
}  // namespace media_samples

// An application on a fresh data directory with production rows written straight into its
// database, timelines saved through edit_save and renders inspected with ffprobe.
class EditFixture : public AppFixture {
public:
    std::string make_project(const std::string& aspect = "16:9");
    std::string make_episode(const std::string& project_id, int64_t no);
    std::string make_shot(const std::string& episode_id, int64_t shot_no,
                          const std::optional<std::string>& dialogue = std::nullopt);
    std::string make_take(const std::string& shot_id, const std::string& file_path, std::optional<double> duration,
                          int64_t created_at = 1);
    void select_take(const std::string& shot_id, const std::string& take_id);

    // Statements on the application's database; values bound in order.
    void exec(const std::string& sql, const std::vector<Json>& values = {});
    int64_t count(const std::string& sql, const std::vector<Json>& values = {});

    // A copy of a sample inside the media directory, as its stored relative path.
    std::string stored(const std::filesystem::path& sample);

    // A clip as the editor sends it: the six required members, then `more`.
    static Json clip(const std::string& file_path, int64_t track, double start, const Json& more = Json::object());
    // A clip of a sample imported as the editor does it (edit_import_media), with its length.
    Json media_clip(const std::filesystem::path& sample, int64_t track, double start,
                    const Json& more = Json::object());
    static Json track(int64_t idx, const std::string& kind, int64_t muted = 0);
    void save(const std::string& project_id, const Json& clips, const Json& tracks = Json::array());
    Json clips_of(const std::string& project_id);
    using SubtitleRow = std::tuple<double, double, std::string, int64_t>;  // start, length, text, track
    std::vector<SubtitleRow> subtitles(const std::string& project_id);

    // Points the application at the stand-in cloud and signs a new account in there.
    void sign_in(const test_support::DevcloudProcess& cloud);

    // Files the test makes and renders, apart from the data directory (which no export may touch).
    TempDir scratch;

    // Renders the project's timeline to a file in the scratch directory; returns its path.
    std::filesystem::path render(const std::string& project_id, int32_t height = 720,
                                 const std::string& name = "out.mp4");

private:
    std::string library_project_;
    std::map<std::filesystem::path, Json> imported_;
};

// ffprobe's view of a file: {"format": {...}, "streams": [...]}.
Json probe(const std::filesystem::path& file);
// One decoded frame at `seconds`, as packed RGB bytes of the file's size.
struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Mean absolute difference per channel between two frames inside a box of fractions.
    double difference(const Frame& other, double x0, double y0, double x1, double y1) const;
    // Mean of one channel (0 red, 1 green, 2 blue) inside a box of fractions.
    double mean(int channel, double x0, double y0, double x1, double y1) const;
};
Frame frame_at(const std::filesystem::path& file, double seconds);
// Every decoded frame of the file in order, scaled to width × height.
std::vector<Frame> frames_of(const std::filesystem::path& file, int width, int height);
// Mean loudness in dB of the sound between two times, after an optional band-pass around hz.
double loudness(const std::filesystem::path& file, double from, double to, std::optional<int> band_hz = std::nullopt);

}  // namespace velmora
