// synthesize_speech and list_voices against the stand-in service's real speech synthesis.
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class SpeechToolsTest : public McpCloudTest {};

// Accepts either a leading ID3 tag or an MPEG frame sync, which is eleven set bits: 0xFF, then a
// byte whose top three bits are set, so 0xFF 0xFB passes since 0xFB & 0xE0 is 0xE0. The casts
// matter where char is signed, as 0xFF would then read as -1 and never equal 255. The size check
// keeps bytes[1] from being read on shorter input.
bool looks_like_mp3(const std::string& bytes) {
    return bytes.starts_with("ID3") || (bytes.size() > 1 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                        (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0);
}

TEST_F(SpeechToolsTest, SpeechIsSavedAsAnMp3InTheWorkingDirectory) {
    const json voices = json::parse(result_texts(client->call_tool("list_voices", json::object())).at(0));
    ASSERT_FALSE(voices["presets"].empty());
    // The voice comes from the server's own list, so the test also shows that a listed id is
    // accepted by synthesize_speech.
    const std::string voice = voices["presets"][0]["id"];

    const json result =
        client->call_tool("synthesize_speech",
                          {{"text", "你好，世界"}, {"voice_type", voice}, {"speed_ratio", 1.2}, {"emotion", "happy"}});
    ASSERT_EQ(result["isError"], false) << result.dump();
    const fs::path path = result_texts(result).at(0);
    EXPECT_EQ(path.parent_path(), workdir);
    EXPECT_EQ(path.extension(), ".mp3");
    EXPECT_TRUE(looks_like_mp3(read_file(path)));

    const auto posts = requests("POST", "/api/v1/ai/tts");
    ASSERT_EQ(posts.size(), 1u);
    // The whole body is compared, so an extra or renamed field fails as well as a wrong value; the
    // order of the keys does not count.
    EXPECT_EQ(posts[0]["body"],
              json({{"emotion", "happy"}, {"speed_ratio", 1.2}, {"text", "你好，世界"}, {"voice_type", voice}}));

    const json again = client->call_tool("synthesize_speech", {{"text", "再见"}, {"voice_type", voice}});
    ASSERT_EQ(again["isError"], false) << again.dump();
    EXPECT_NE(result_texts(again).at(0), path.string()) << "each synthesis gets its own file";
    // The second call gave no speed_ratio, yet its post, at index 1, carries 1.0.
    EXPECT_EQ(requests("POST", "/api/v1/ai/tts").at(1)["body"]["speed_ratio"], 1.0);
}

TEST_F(SpeechToolsTest, UnusableAudioOrVoiceIsAToolErrorAndWritesNothing) {
    struct Case {
        std::string audio_switch;
        std::string voice;
        std::string code;
        std::string message;
    };
    // The first case leaves the audio normal, so the voice alone is at fault; the other three keep
    // one voice and vary the audio.
    const std::vector<Case> cases = {
        {"normal", "no_such_voice", "E_PARAM", "unknown voice_type"},
        {"missing", "zh_female_qingxin", "E_SERVER", "no audio"},
        {"number", "zh_female_qingxin", "E_SERVER", "no audio"},
        {"unpadded", "zh_female_qingxin", "E_SERVER", "not valid Base64"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so none depends on the switch an earlier one left.
        cloud.post_control("switches", {{"tts_audio", c.audio_switch}});
        const json result = client->call_tool("synthesize_speech", {{"text", "测试"}, {"voice_type", c.voice}});
        EXPECT_EQ(result["isError"], true) << c.audio_switch;
        const std::string text = result_texts(result).at(0);
        EXPECT_TRUE(text.starts_with(c.code + ": ")) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    EXPECT_EQ(workdir_files(), std::vector<std::string>());
}

}  // namespace
}  // namespace velmora::mcp_test
