/*
 * Gives the edit tests their projects, media files and measurements. Projects, episodes, shots and
 * takes are inserted straight into the database through exec, while clips are saved and read
 * through commands. Sample media is generated by ffmpeg once per process, then copied by stored or
 * imported by media_clip for the test at hand. For the results, render exports a project, and
 * probe, frame_at, frames_of and loudness turn a media file into values a test can compare.
 */
#include "edit_fixture.h"

#include "db/ids.h"
#include "secure/tokens.h"
#include "services/settings.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// Each test process keeps its tokens in its data directory: the session bus's Secret Service
// is one item shared by every test process running at the same time.
const bool kPrivateTokenStore = [] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-tests", 1);
    // The value carries no meaning: initialising it is what runs setenv, and sign_in names it so
    // that it counts as used.
    return true;
}();

const fs::path& sample_dir() {
    static TempDir dir;
    return dir.path();
}

// Runs ffmpeg or ffprobe and fails the test with its output when it does not succeed.
std::string tool(const std::vector<std::string>& argv) {
    const auto r = test_support::run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
}

fs::path make_sample(const std::string& name, const std::vector<std::string>& inputs_and_codecs) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    const fs::path file = sample_dir() / name;
    // The file name is the whole cache key, so whatever changes the content must be part of it: a
    // red picture with a 440 Hz tone is red_440.mp4. The lock keeps a second thread from taking a
    // half-written file as finished.
    if (fs::exists(file)) return file;
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), inputs_and_codecs.begin(), inputs_and_codecs.end());
    argv.push_back(file.string());
    tool(argv);
    return file;
}

void bind_all(SQLite::Statement& st, const std::vector<Json>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers its parameters from 1. A JSON null is bound as NULL, and what is neither
        // text nor an integer is read as a double.
        const int at = static_cast<int>(i + 1);
        const Json& v = values[i];
        if (v.is_null()) st.bind(at);
        else if (v.is_string()) st.bind(at, v.get<std::string>());
        else if (v.is_number_integer()) st.bind(at, v.get<int64_t>());
        else st.bind(at, v.get<double>());
    }
}
}  // namespace

namespace media_samples {
fs::path coloured(const std::string& colour, int tone_hz) {
    return make_sample(colour + "_" + std::to_string(tone_hz) + ".mp4",
                       {"-f", "lavfi", "-i", "color=c=" + colour + ":s=320x180:d=2:r=30", "-f", "lavfi", "-i",
                        "sine=frequency=" + std::to_string(tone_hz) + ":duration=2", "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// The test picture changes with time, so two moments can be told apart, and the file has no sound
// stream.
fs::path pattern() {
    return make_sample("pattern.mp4", {"-f", "lavfi", "-i", "testsrc=s=320x180:d=2:r=30", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-pix_fmt", "yuv420p"});
}

fs::path tone(int hz) {
    return make_sample("tone_" + std::to_string(hz) + ".wav",
                       {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":duration=3"});
}
}  // namespace media_samples

void EditFixture::exec(const std::string& sql, const std::vector<Json>& values) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    st.exec();
}

int64_t EditFixture::count(const std::string& sql, const std::vector<Json>& values) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    bind_all(st, values);
    // Only the first column of the first row is read, so the query must return a row, as SELECT
    // COUNT(*) does even without matches.
    st.executeStep();
    return st.getColumn(0).getInt64();
}

std::string EditFixture::make_project(const std::string& aspect) {
    const std::string id = db::new_id();
    exec("INSERT INTO project (id, title, aspect_ratio, media_root, created_at, updated_at) VALUES (?,?,?,?,1,1)",
         {id, "Film", aspect, ""});
    return id;
}

std::string EditFixture::make_episode(const std::string& project_id, int64_t no) {
    const std::string id = db::new_id();
    exec("INSERT INTO episode (id, project_id, no) VALUES (?,?,?)", {id, project_id, no});
    return id;
}

std::string EditFixture::make_shot(const std::string& episode_id, int64_t shot_no,
                                   const std::optional<std::string>& dialogue) {
    const std::string id = db::new_id();
    // order_key is text, so the number is padded to six digits for text order to match number
    // order: 000002 sorts before 000010, where plain 10 would come before 2.
    char key[16];
    std::snprintf(key, sizeof key, "%06lld", static_cast<long long>(shot_no));
    exec("INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key, dialogue) VALUES (?,?,1,?,?,?)",
         {id, episode_id, shot_no, key, dialogue ? Json(*dialogue) : Json()});
    return id;
}

std::string EditFixture::make_take(const std::string& shot_id, const std::string& file_path,
                                   std::optional<double> duration, int64_t created_at) {
    // The take's task_id has to name a generation task, so a succeeded one is inserted first.
    const std::string task = db::new_id(), id = db::new_id();
    exec(
        "INSERT INTO gen_task (id, kind, target_type, target_id, request, status, created_at, updated_at) "
        "VALUES (?,'video','shot',?,'{}','succeeded',1,1)",
        {task, shot_id});
    exec("INSERT INTO take (id, shot_id, task_id, file_path, duration_s, created_at) VALUES (?,?,?,?,?,?)",
         {id, shot_id, task, file_path, duration ? Json(*duration) : Json(), created_at});
    return id;
}

void EditFixture::select_take(const std::string& shot_id, const std::string& take_id) {
    exec("UPDATE shot SET selected_take_id=? WHERE id=?", {take_id, shot_id});
}

std::string EditFixture::stored(const fs::path& sample) {
    // The returned path is relative to the media root, so the sample is copied under it.
    // Overwriting lets a test store the same sample twice.
    const fs::path dir = states.app->media_store->root() / "fixtures";
    fs::create_directories(dir);
    fs::copy_file(sample, dir / sample.filename(), fs::copy_options::overwrite_existing);
    return "fixtures/" + sample.filename().string();
}

Json EditFixture::clip(const std::string& file_path, int64_t track, double start, const Json& more) {
    Json c = {{"take_id", ""}, {"file_path", file_path}, {"track", track},       {"start_s", start},
              {"in_s", 0},     {"transition", "none"},   {"transition_dur", 0.5}};
    for (const auto& [k, v] : more.items()) c[k] = v;
    return c;
}

Json EditFixture::media_clip(const fs::path& sample, int64_t track, double start, const Json& more) {
    // Imports go into a separate project, made on first use, which keeps them apart from the
    // project under test. The answer is kept per sample, so a second clip of the same file does
    // not import it again.
    if (library_project_.empty()) library_project_ = make_project();
    auto it = imported_.find(sample);
    if (it == imported_.end())
        it = imported_
                 .emplace(sample,
                          ok("edit_import_media", {{"projectId", library_project_}, {"srcPath", sample.string()}}))
                 .first;
    // Path and duration come from the import's answer; `more` is applied last, so a test can still
    // override the duration.
    Json c = clip(it->second["file_path"], track, start, {{"duration_s", it->second["duration"]}});
    for (const auto& [k, v] : more.items()) c[k] = v;
    return c;
}

Json EditFixture::track(int64_t idx, const std::string& kind, int64_t muted) {
    return {{"idx", idx}, {"kind", kind}, {"locked", 0}, {"muted", muted}};
}

void EditFixture::save(const std::string& project_id, const Json& clips, const Json& tracks) {
    ok("edit_save", {{"projectId", project_id}, {"clips", clips}, {"tracks", tracks}});
}

Json EditFixture::clips_of(const std::string& project_id) {
    return ok("edit_get", {{"projectId", project_id}})["clips"];
}

std::vector<EditFixture::SubtitleRow> EditFixture::subtitles(const std::string& project_id) {
    std::vector<SubtitleRow> out;
    for (const auto& c : clips_of(project_id))
        if (c["kind"] == "subtitle")
            out.emplace_back(c["start_s"].get<double>(), c["out_s"].get<double>(), c["text"].get<std::string>(),
                             c["track"].get<int64_t>());
    return out;
}

void EditFixture::sign_in(const test_support::DevcloudProcess& cloud) {
    (void)kPrivateTokenStore;
    settings::set(*states.app->pool, "server_base_url", cloud.base_url());
    // The user is made directly on the development server and its tokens are stored below, so no
    // sign-in command takes part.
    const Json r = cloud.post_control(
        "/__dev/users",
        {{"email", "ann@example.com"}, {"password", "pw-123456"}, {"credits", 100000}, {"tokens", true}});
    secure::save_tokens({r["tokens"]["access_token"], r["tokens"]["refresh_token"]});
}

fs::path EditFixture::render(const std::string& project_id, int32_t height, const std::string& name) {
    const fs::path out = scratch / name;
    ok("edit_export", {{"projectId", project_id}, {"destPath", out.string()}, {"height", height}});
    return out;
}

Json probe(const fs::path& file) {
    // run_command's output also carries the tool's error stream, as loudness relies on, so `-v
    // error` is needed to keep log lines out of the JSON.
    return Json::parse(
        tool({"ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams", file.string()}));
}

Frame frame_at(const fs::path& file, double seconds) {
    const Json info = probe(file);
    Frame f;
    for (const auto& s : info["streams"])
        if (s["codec_type"] == "video") f.width = s["width"], f.height = s["height"];
    // The raw file is written beside the input and stays there, so later listings of that folder
    // show it.
    const fs::path raw = file.string() + ".frame.rgb";
    tool({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1", "-f",
          "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    f.rgb.assign(std::istreambuf_iterator<char>(in), {});
    // rgb24 takes three bytes a pixel: a 256 × 144 frame is 110592 bytes. A moment past the end of
    // the video yields no bytes and fails here.
    EXPECT_EQ(f.rgb.size(), static_cast<size_t>(f.width) * f.height * 3);
    return f;
}

std::vector<Frame> frames_of(const fs::path& file, int width, int height) {
    const fs::path raw = file.string() + ".frames.rgb";
    tool({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-vf",
          "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo", "-pix_fmt", "rgb24",
          raw.string()});
    std::ifstream in(raw, std::ios::binary);
    const size_t size = static_cast<size_t>(width) * height * 3;
    std::vector<Frame> frames;
    // The read fails when less than a whole frame remains, which ends the loop without adding a
    // partial frame.
    for (std::vector<unsigned char> rgb(size); in.read(reinterpret_cast<char*>(rgb.data()), rgb.size());)
        frames.push_back({width, height, rgb});
    return frames;
}

namespace {
template <class Visit>
double over_box(const Frame& f, double x0, double y0, double x1, double y1, Visit visit) {
    // The box is given as fractions of the frame and its far edges are left out: 0.5 to 1 of a
    // width of 256 covers columns 128 to 255. A box that covers no pixel averages to 0.
    const int ax = static_cast<int>(x0 * f.width), bx = static_cast<int>(x1 * f.width);
    const int ay = static_cast<int>(y0 * f.height), by = static_cast<int>(y1 * f.height);
    double sum = 0;
    int64_t n = 0;
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) {
            sum += visit(static_cast<size_t>((y * f.width + x) * 3));
            ++n;
        }
    return n ? sum / static_cast<double>(n) : 0;
}
}  // namespace

double Frame::difference(const Frame& other, double x0, double y0, double x1, double y1) const {
    EXPECT_EQ(rgb.size(), other.rgb.size());
    // EXPECT records the failure but lets the test run on, so returning here keeps the loop from
    // reading past a shorter frame. A real difference is 0 or more, so -1 stands apart.
    if (rgb.size() != other.rgb.size()) return -1;
    return over_box(*this, x0, y0, x1, y1, [&](size_t at) {
        double d = 0;
        for (size_t c = 0; c < 3; ++c) d += std::abs(int(rgb[at + c]) - int(other.rgb[at + c]));
        return d / 3;
    });
}

double Frame::mean(int channel, double x0, double y0, double x1, double y1) const {
    return over_box(*this, x0, y0, x1, y1, [&](size_t at) { return double(rgb[at + static_cast<size_t>(channel)]); });
}

double loudness(const fs::path& file, double from, double to, std::optional<int> band_hz) {
    std::string filters = "volumedetect";
    if (band_hz) {
        // The filter is centred on the tone and 80 Hz wide, so 440 passes roughly 400 to 480.
        const std::string band = "bandpass=f=" + std::to_string(*band_hz) + ":width_type=h:w=80,";
        filters = band + band + filters;  // twice, so that a neighbouring tone does not leak through
    }
    // `-t` takes a length and not an end, so 1 to 3 becomes -ss 1 -t 2. volumedetect reports at
    // info level, so `-v error` would hide the line read below.
    const auto r = test_support::run_command({"ffmpeg", "-v", "info", "-nostats", "-ss", std::to_string(from), "-t",
                                              std::to_string(to - from), "-i", file.string(), "-vn", "-af", filters,
                                              "-f", "null", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::smatch m;
    static const std::regex mean(R"(mean_volume: (-?[0-9.]+|-inf) dB)");
    // Silence, or output without a volume line, becomes -200, so that a test can compare it as a
    // plain number.
    if (!std::regex_search(r.output, m, mean)) return -200;
    return m[1] == "-inf" ? -200 : std::stod(m[1]);
}

}  // namespace velmora
