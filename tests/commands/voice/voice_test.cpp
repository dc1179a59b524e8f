#include "cloud/base64.h"
#include "support/cloud_fixture.h"

#include <fstream>

namespace velmora {

namespace {
// A missing directory counts as 0, since directory_iterator would throw on it and nothing may have
// created it when no audio was stored. Subdirectories are not searched.
size_t files_under(const std::filesystem::path& dir) {
    if (!std::filesystem::exists(dir)) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}
}  // namespace

class VoiceTest : public CloudFixture {
protected:
    // Cloning costs more than a new account's gift.
    void sign_up_with_credits() {
        sign_up();
        cloud().post_control("credits", {{"email", "ann@example.com"}, {"set", 100000}});
    }

    const Json tts_args = {{"projectId", "p1"}, {"text", "你好，世界"}, {"voiceType", "zh_female_qingxin"}};
};

TEST_F(VoiceTest, SynthesisIsStoredAsMp3) {
    sign_up();
    mark_journal();
    const Json first = ok("voice_tts", tts_args);
    const Json log = entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(
        log[0]["body"],
        (Json{{"emotion", ""}, {"speed_ratio", 1.0}, {"text", "你好，世界"}, {"voice_type", "zh_female_qingxin"}}));
    // The text has five characters, the full-width comma included, though it takes 15 bytes in
    // UTF-8.
    EXPECT_EQ(first["chars"], 5);
    EXPECT_EQ(first["credits"], log[0]["response"]["credits"]);
    const std::string path = first["path"];
    EXPECT_TRUE(path.starts_with("p1/voices/") && path.ends_with(".mp3")) << path;
    const std::string audio = read_file(dir / "media" / path);
    ASSERT_GT(audio.size(), 100u);
    // An MP3 file opens with an ID3 tag or with a frame whose first byte is 0xFF. Without the
    // cast, a signed char would hold that byte as -1 and never match.
    EXPECT_TRUE(audio.starts_with("ID3") || static_cast<unsigned char>(audio[0]) == 0xFF) << "an MP3 stream";

    Json tuned = tts_args;
    tuned.update({{"speedRatio", 1.3}, {"emotion", "happy"}});
    const Json second = ok("voice_tts", tuned);
    EXPECT_EQ(cloud().journal().back()["body"]["speed_ratio"], 1.3);
    EXPECT_EQ(cloud().journal().back()["body"]["emotion"], "happy");
    // The same project and text get a new file, so a second synthesis does not overwrite the
    // first.
    EXPECT_NE(second["path"], first["path"]);
    EXPECT_EQ(files_under(dir / "media" / "p1" / "voices"), 2u);
}

TEST_F(VoiceTest, SynthesisWithoutUsableAudioStoresNothing) {
    sign_up();
    struct Case {
        const char* name;
        Json rule;  // injected on the synthesis route
        const char* detail;
    };
    // Audio that is absent or not a string is told apart from a string that does not decode.
    // Decoding is strict: the length must be a multiple of four, the characters must belong to the
    // alphabet, and the bits left over before the padding must be zero.
    const Case cases[] = {
        {"audio missing", {{"status", 200}, {"body", {{"chars", 1}}}}, "no audio"},
        {"audio a number", {{"status", 200}, {"body", {{"audio_base64", 12345}}}}, "no audio"},
        {"unpadded base64", {{"status", 200}, {"body", {{"audio_base64", "SUQzBA"}}}}, "bad audio"},
        {"not base64", {{"status", 200}, {"body", {{"audio_base64", "SUQz*A=="}}}}, "bad audio"},
        {"stray bits", {{"status", 200}, {"body", {{"audio_base64", "QR=="}}}}, "bad audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json rule = c.rule;
        rule["path"] = "/v1/ai/tts";
        inject(rule);
        EXPECT_EQ(fails("voice_tts", tts_args), (Json{{"code", "E_SERVER"}, {"detail", c.detail}}));
    }
    // Counted before the successful call at the end, which does store a file.
    EXPECT_EQ(files_under(dir / "media" / "p1" / "voices"), 0u);

    // The stand-in's own broken-audio switch, end to end.
    cloud().post_control("switches", {{"tts_audio", "unpadded"}});
    EXPECT_EQ(fails("voice_tts", tts_args)["detail"], "bad audio");

    // The switch is still on, yet the injected reply is the one used. Its three bytes are no real
    // MP3 stream, so they only have to decode.
    inject({{"path", "/v1/ai/tts"}, {"status", 200}, {"body", {{"audio_base64", cloud::base64_encode("mp3")}}}});
    EXPECT_EQ(ok("voice_tts", tts_args)["chars"], nullptr) << "absent members are copied as null";
}

TEST_F(VoiceTest, ProjectIdThatLeavesTheMediaDirectoryIsRefusedBeforeCharging) {
    sign_up();
    mark_journal();
    // An absolute path matters as much as "..", because joining one to a directory with
    // std::filesystem drops the directory.
    for (const char* id : {"../outside", "", "/abs"}) {
        Json args = tts_args;
        args["projectId"] = id;
        EXPECT_EQ(fails("voice_tts", args)["code"], "E_PATH") << id;
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(VoiceTest, CloneSendsTheSample) {
    TempDir user_files;  // the sample lives apart from the data directory
    struct Case {
        const char* file;
        const char* format;
    };
    // The format is the lower-cased text after the last dot, so "a.tar.GZ" gives "gz". A name
    // without an extension falls back to "wav", and so does ".hidden", whose leading dot starts
    // the name.
    const Case cases[] = {
        {"Sample.MP3", "mp3"}, {"take.Wav", "wav"}, {"voice", "wav"}, {"a.tar.GZ", "gz"}, {".hidden", "wav"}};
    const std::string sample = "RIFF-sample-bytes\x01\x02";
    EXPECT_EQ(fails("voice_clone", {{"name", "n"}, {"filePath", (user_files / "missing.wav").string()}})["code"],
              "E_IO")
        << "an unreadable file fails before anything else, signed out or not";
    sign_up_with_credits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream is closed at the end of this statement, so the sample is fully
        // written before the command reads it.
        std::ofstream(user_files / c.file, std::ios::binary) << sample;
        mark_journal();
        const Json reply = ok("voice_clone", {{"name", "我的声音"}, {"filePath", (user_files / c.file).string()}});
        const Json log = entries();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(
            log[0]["body"],
            (Json{{"audio_base64", cloud::base64_encode(sample)}, {"audio_format", c.format}, {"name", "我的声音"}}));
        EXPECT_EQ(reply, log[0]["response"]);
    }
    mark_journal();
    EXPECT_EQ(fails("voice_clone", {{"name", "n"}, {"filePath", (user_files / "missing.wav").string()}})["code"],
              "E_IO");
    EXPECT_TRUE(entries().empty());
}

TEST_F(VoiceTest, ListAndCloneStatusAreRelayed) {
    TempDir user_files;  // the sample lives apart from the data directory
    sign_up_with_credits();
    const std::string sample_path = (user_files / "me.wav").string();
    std::ofstream(sample_path, std::ios::binary) << "RIFF";
    const std::string speaker = ok("voice_clone", {{"name", "me"}, {"filePath", sample_path}})["speaker_id"];

    mark_journal();
    const Json voices = ok("voice_list");
    EXPECT_EQ(voices, entries()[0]["response"]);
    EXPECT_FALSE(voices["presets"].empty());
    const Json status = ok("voice_clone_status", {{"speakerId", speaker}});
    EXPECT_EQ(status["speaker_id"], speaker);

    mark_journal();
    EXPECT_EQ(fails("voice_clone_status", {{"speakerId", "a&b c"}})["code"], "E_NOT_FOUND");
    // The id is escaped: a bare "&" would end the parameter and start another.
    EXPECT_EQ(entries()[0]["path"], "/api/v1/ai/voice/clone/status?speaker_id=a%26b%20c");
}

}  // namespace velmora
