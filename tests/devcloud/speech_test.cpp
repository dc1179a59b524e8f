// Voices, cloning, speech synthesis, speech recognition and uploads.
#include "api_client.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <set>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

// The output holds 4 characters for each started group of 3 bytes, so 4 bytes give 4 * ((4 + 2) /
// 3) = 8. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator
// and needs no extra room.
std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return out;
}

// EVP_DecodeBlock counts padding as zero bytes, so its result is a multiple of 3: "YQ==" comes
// back as 'a' and two zeros. Malformed text makes it return -1, which becomes an empty string
// here.
std::string unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

class SpeechTest : public ::testing::Test {
protected:
    // Members are initialised in this order: api is built from dc, and token needs api to sign in.
    // GoogleTest makes a new fixture for each test, so balances and ids such as spk_0001 do not
    // carry over from one test to the next.
    test_support::DevcloudProcess dc;
    Api api{dc};
    std::string token = api.sign_in("voice@x.cn", 5000);
    devcloud_test::ScratchDir scratch;

    Reply tts(const std::string& text, const std::string& voice) {
        return api.post("/v1/ai/tts", {{"emotion", ""}, {"speed_ratio", 1.0}, {"text", text}, {"voice_type", voice}},
                        token);
    }
};

TEST_F(SpeechTest, SynthesisReturnsDecodableMp3AndChargesPerCharacter) {
    Reply r = tts("你好，世界 hello", "zh_female_qingxin");
    ASSERT_EQ(r.status, 200) << r.raw;
    // Characters are counted, not bytes: five Chinese ones with the comma, a space and five
    // letters make 11, while the same text takes 21 bytes in UTF-8.
    EXPECT_EQ(r.body["chars"], 11);
    EXPECT_EQ(r.body["credits"], 11);
    const std::string mp3 = unbase64(r.body["audio_base64"]);
    json info = devcloud_test::probe(scratch.write("speech.mp3", mp3));
    EXPECT_EQ(info["streams"][0]["codec_name"], "mp3");
    EXPECT_GT(std::stod(info["format"]["duration"].get<std::string>()), 0.3);
    // The probe above only describes the stream. Decoding all of it to the null output also shows
    // that the frames themselves are intact.
    auto decoded =
        test_support::run_command({"ffmpeg", "-v", "error", "-i", scratch.write("s2.mp3", mp3), "-f", "null", "-"});
    EXPECT_EQ(decoded.exit_code, 0) << decoded.output;
    EXPECT_EQ(api.credits(token), 5000 - 11);
}

TEST_F(SpeechTest, SynthesisRefusals) {
    // Each body breaks one rule and is valid otherwise, so E_PARAM can be put down to that rule.
    // Two blanks count as empty text.
    struct Case {
        const char* what;
        json body;
    } cases[] = {
        {"unknown voice", {{"text", "你好"}, {"voice_type", "nobody"}}},
        {"empty text", {{"text", "  "}, {"voice_type", "zh_male_chenwen"}}},
        {"speed out of range", {{"text", "你好"}, {"voice_type", "zh_male_chenwen"}, {"speed_ratio", 9}}},
    };
    for (const auto& c : cases) EXPECT_EQ(api.post("/v1/ai/tts", c.body, token).body["code"], "E_PARAM") << c.what;
    // Two characters cost 2 credits, so a balance of 1 falls short by one and the refusal is about
    // credits, not parameters.
    dc.post_control("credits", {{"email", "voice@x.cn"}, {"set", 1}});
    EXPECT_EQ(tts("你好", "zh_male_chenwen").body["code"], "E_INSUFFICIENT_CREDITS");
}

TEST_F(SpeechTest, AudioSwitchesGiveRepliesTheAppMustRefuse) {
    dc.post_control("switches", {{"tts_audio", "missing"}});
    EXPECT_FALSE(tts("一", "zh_male_chenwen").body.contains("audio_base64"));
    dc.post_control("switches", {{"tts_audio", "number"}});
    EXPECT_TRUE(tts("一", "zh_male_chenwen").body["audio_base64"].is_number());
    dc.post_control("switches", {{"tts_audio", "unpadded"}});
    // Padded base64 has a length divisible by 4, so a remainder proves that the padding is gone.
    EXPECT_NE(tts("一", "zh_male_chenwen").body["audio_base64"].get<std::string>().size() % 4, 0u);
}

TEST_F(SpeechTest, CatalogueAndAClonedVoiceThatTrainsThenSpeaks) {
    json voices = api.get("/v1/ai/voices", token).body;
    // The set folds repeated values. The presets must include a Chinese label and an empty one
    // beside the two English ones, so a reader of the catalogue meets irregular genders too.
    std::set<std::string> genders;
    for (const auto& p : voices["presets"]) genders.insert(p["gender"]);
    EXPECT_TRUE(genders.count("female") && genders.count("male") && genders.count("女") && genders.count(""));

    // The name is sent with blanks around it and is expected back without them in the listing
    // below.
    Reply clone = api.post(
        "/v1/ai/voice/clone",
        {{"audio_base64", base64("RIFF....WAVEfmt sample")}, {"audio_format", "wav"}, {"name", " 我的声音 "}}, token);
    ASSERT_EQ(clone.status, 200) << clone.raw;
    EXPECT_EQ(clone.body["speaker_id"], "spk_0001");
    EXPECT_EQ(clone.body["status"], "training");
    // The 500 credits are taken when the clone is accepted, while it is still training: 4500
    // remain.
    EXPECT_EQ(api.credits(token), 5000 - 500);
    EXPECT_EQ(tts("你好", "spk_0001").body["code"], "E_PARAM");  // not usable while training

    // Two reads later it is active.
    json first = api.get("/v1/ai/voices", token).body["cloned"];
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["name"], "我的声音");
    EXPECT_EQ(first[0]["status"], "training");
    // This is the second read since the clone was posted, the listing above being the first.
    // Another read added before either check would shift which one sees "training" and which
    // "active".
    EXPECT_EQ(api.get("/v1/ai/voice/clone/status?speaker_id=spk_0001", token).body["status"], "active");
    EXPECT_EQ(tts("你好", "spk_0001").status, 200);

    // The control call forces the failed state, which training would not reach by itself in this
    // test.
    dc.post_control("voices/status", {{"speaker_id", "spk_0001"}, {"status", "failed"}});
    EXPECT_EQ(api.get("/v1/ai/voices", token).body["cloned"][0]["status"], "failed");
    EXPECT_EQ(api.get("/v1/ai/voice/clone/status?speaker_id=spk_9", token).status, 404);
    EXPECT_EQ(api.post("/v1/ai/voice/clone", {{"audio_base64", "no!"}, {"audio_format", "wav"}, {"name", "x"}}, token)
                  .body["code"],
              "E_PARAM");
}

TEST_F(SpeechTest, UploadsAreServedBackWithoutAuth) {
    struct Case {
        // The expected type follows the extension, and a name without one gets
        // application/octet-stream. The last name also tries to climb out of the upload folder,
        // yet must be served under /files/up_ like the others.
        std::string name, bytes, type;
    } cases[] = {{"vm_asr_1.mp3", "ID3fake", "audio/mpeg"},
                 {"first frame.png", "\x89PNG....", "image/png"},
                 {"../../etc/passwd", "plain", "application/octet-stream"}};
    for (const auto& c : cases) {
        Reply up = api.post("/v1/upload", {{"data_base64", base64(c.bytes)}, {"filename", c.name}}, token);
        ASSERT_EQ(up.status, 200) << up.raw;
        const std::string url = up.body["url"];
        EXPECT_TRUE(url.starts_with(dc.origin() + "/files/up_")) << url;
        // No token is passed, which is what makes this read unauthenticated.
        Reply got = api.get(url);
        EXPECT_EQ(got.status, 200) << url;
        EXPECT_EQ(got.raw, c.bytes) << url;
        EXPECT_EQ(got.content_type, c.type) << url;
    }
    // No upload used the name other.mp3, so the path must not resolve by its id alone.
    EXPECT_EQ(api.get("/files/up_0001/other.mp3").status, 404);
    // "abc" uses only valid base64 characters, but its length is not a multiple of 4.
    EXPECT_EQ(api.post("/v1/upload", {{"data_base64", "abc"}, {"filename", "a.png"}}, token).body["code"], "E_PARAM");
}

TEST_F(SpeechTest, RecognitionAnswersCuesForItsOwnUploads) {
    const std::string url =
        api.post("/v1/upload", {{"data_base64", base64("ID3audio")}, {"filename", "vm_asr_9.mp3"}}, token).body["url"];
    // The lambda always asks with the fixture's token, so the check for another account at the end
    // has to post by itself.
    auto recognise = [&](const std::string& audio_url, const std::string& format) {
        return api.post("/v1/ai/subtitle", {{"audio_url", audio_url}, {"format", format}}, token);
    };
    json cues = recognise(url, "mp3").body["cues"];
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[1], json({{"text", "你好，世界！"}, {"start_ms", 3000}, {"end_ms", 4500}}));

    // The lists are used up one per request, in order: first the empty array, then a string where
    // an array belongs. The third request finds none left.
    dc.post_control("asr/cues", {{"lists", json::array({json::array(), "not a list"})}});
    EXPECT_EQ(recognise(url, "mp3").body["cues"], json::array());
    EXPECT_EQ(recognise(url, "mp3").body["cues"], "not a list");
    EXPECT_EQ(recognise(url, "mp3").body["cues"].size(), 2u);  // back to the defaults

    // The format has to agree with the upload, which was stored under an .mp3 name.
    EXPECT_EQ(recognise(url, "wav").body["code"], "E_PARAM");
    EXPECT_EQ(recognise(dc.origin() + "/files/up_0099/x.mp3", "mp3").body["code"], "E_PARAM");
    // The URL is the one that worked above; only the account differs, so the refusal shows that
    // recognition is tied to the uploader.
    const std::string stranger = api.sign_in("other@x.cn");
    EXPECT_EQ(api.post("/v1/ai/subtitle", {{"audio_url", url}, {"format", "mp3"}}, stranger).body["code"], "E_PARAM");
}

}  // namespace

}  // namespace velmora
