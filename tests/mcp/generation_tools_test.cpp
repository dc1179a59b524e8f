// generate_image, generate_video and get_job against the real stand-in service: the job posted,
// the files saved in the working directory, and the service's refusals as tool errors.
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class GenerationToolsTest : public McpCloudTest {};

// A text of n characters of three bytes each.
std::string chinese(size_t n) {
    std::string out;
    // The character takes several bytes in UTF-8, so it is appended as a string: chinese(501) is
    // 501 characters but 1503 bytes.
    for (size_t i = 0; i < n; ++i) out += "镜";
    return out;
}

TEST_F(GenerationToolsTest, ImagesArePostedAsAJobAndSavedNamedByIt) {
    // The directory does not exist yet, so the files found later also show that the server creates
    // it.
    ASSERT_FALSE(fs::exists(workdir));
    const json result = client->call_tool("generate_image", {{"prompt", "a red kite"}, {"n", 2}, {"ratio", "1:1"}});
    ASSERT_EQ(result["isError"], false) << result.dump();

    const auto posts = requests("POST", "/api/v1/ai/jobs");
    // An assertion, not an expectation, because posts[0] is read next and must exist.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["token"], token);
    const json& body = posts[0]["body"];
    // The exact key count makes an added or dropped field fail. Nine of the eleven are looked at
    // one by one below; the other two are covered by this count alone.
    EXPECT_EQ(body.size(), 11u) << body.dump();
    EXPECT_EQ(body["kind"], "image");
    EXPECT_EQ(body["prompt"], "a red kite");
    EXPECT_EQ(body["n"], 2);
    EXPECT_EQ(body["ratio"], "1:1");
    // Fields the call did not give are still sent: zero duration, no first frame and no references
    // here, and 720p as the resolution.
    EXPECT_EQ(body["duration_s"], 0);
    EXPECT_EQ(body["first_frame"], "");
    EXPECT_EQ(body["ref_images"], json::array());
    EXPECT_EQ(body["resolution"], "720p");
    EXPECT_EQ(body["client_task_id"].get<std::string>().size(), 36u);
    const std::string job = posts[0]["response"]["id"];

    const auto paths = result_texts(result);
    ASSERT_EQ(paths.size(), 2u);
    // The whole listing is compared, so a stray file fails too. With n at 2 the names count from
    // 1: job_0001 would give job_0001-1.jpg and job_0001-2.jpg.
    EXPECT_EQ(workdir_files(), std::vector<std::string>({job + "-1.jpg", job + "-2.jpg"}));
    for (const auto& p : paths) {
        EXPECT_EQ(fs::path(p).parent_path(), workdir) << p;
        // These three bytes open a JPEG file, so an error page saved under a .jpg name would fail
        // here.
        EXPECT_TRUE(read_file(p).starts_with("\xFF\xD8\xFF")) << p << " is not a JPEG";
    }
}

TEST_F(GenerationToolsTest, AVideoIsSavedAsMp4) {
    const json result = client->call_tool(
        "generate_video", {{"prompt", "waves at night"}, {"duration_s", 2}, {"ratio", "16:9"}, {"resolution", "480p"}});
    ASSERT_EQ(result["isError"], false) << result.dump();

    const auto posts = requests("POST", "/api/v1/ai/jobs");
    ASSERT_EQ(posts.size(), 1u);
    const json& body = posts[0]["body"];
    EXPECT_EQ(body["kind"], "video");
    EXPECT_EQ(body["duration_s"], 2);
    // The field is sent for a video as well, as 0, just as an image job carries a zero duration.
    EXPECT_EQ(body["n"], 0);
    EXPECT_EQ(body["ratio"], "16:9");
    EXPECT_EQ(body["resolution"], "480p");

    const auto paths = result_texts(result);
    ASSERT_EQ(paths.size(), 1u);
    // A single result takes the job id as its name, with no number after it.
    EXPECT_EQ(fs::path(paths[0]).filename(), posts[0]["response"]["id"].get<std::string>() + ".mp4");
    // An MP4 opens with a box: four bytes of size, then four of type, hence offset 4.
    EXPECT_EQ(read_file(paths[0]).substr(4, 4), "ftyp");
}

TEST_F(GenerationToolsTest, AnExistingFileIsNeverReplaced) {
    // The stream below does not create directories, and the server has not run a job yet.
    fs::create_directories(workdir);
    // The name is the one the coming job would take, which relies on a fresh service giving
    // job_0001 as its first id. The temporary stream closes at the end of the statement, so the
    // text is on disk before the call.
    std::ofstream(workdir / "job_0001.jpg") << "an earlier result";

    const json result = client->call_tool("generate_image", {{"prompt", "a second kite"}});
    ASSERT_EQ(result["isError"], false) << result.dump();
    // The taken name moves the file on to the suffix -2, although this job made one image.
    EXPECT_EQ(result_texts(result), std::vector<std::string>({(workdir / "job_0001-2.jpg").string()}));
    // Comparing inside EXPECT_TRUE keeps a JPEG's raw bytes out of the failure output.
    EXPECT_TRUE(read_file(workdir / "job_0001.jpg") == "an earlier result") << "the earlier file was replaced";
}

TEST_F(GenerationToolsTest, GetJobReturnsTheServicesState) {
    const json made = client->call_tool("generate_image", {{"prompt", "a blue kite"}});
    ASSERT_EQ(made["isError"], false) << made.dump();
    // The id comes from the journal because the tool's answer holds file paths.
    const std::string job = requests("POST", "/api/v1/ai/jobs")[0]["response"]["id"];

    const json result = client->call_tool("get_job", {{"job_id", job}});
    ASSERT_EQ(result["isError"], false) << result.dump();
    // The state arrives as JSON inside a text item, so it is parsed a second time.
    const json state = json::parse(result_texts(result).at(0));
    EXPECT_EQ(state["id"], job);
    EXPECT_EQ(state["status"], "succeeded");
    EXPECT_EQ(state["result"]["image_urls"].size(), 1u);
}

TEST_F(GenerationToolsTest, ServiceErrorsBecomeToolErrorsWithItsCodeAndMessage) {
    struct Case {
        std::string tool;
        json args;
        std::string code;
        std::string message;
    };
    // The cases fail at different stages: the post is refused (402), the answer lacks an id, the
    // job fails or is canceled, or the job is done but its file cannot be fetched (the url
    // markers). E_WHATEVER shows that a code is passed on as it came.
    const std::vector<Case> cases = {
        {"generate_image",
         {{"prompt", "x [[fail:E_CONTENT_BLOCKED:not allowed here]]"}},
         "E_CONTENT_BLOCKED",
         "not allowed here"},
        {"generate_image", {{"prompt", "x [[fail:E_WHATEVER:odd]]"}}, "E_WHATEVER", "odd"},
        {"generate_image", {{"prompt", "x [[cancel]]"}}, "E_PROVIDER", "canceled at the service"},
        {"generate_image",
         {{"prompt", "x [[http:402:E_INSUFFICIENT_CREDITS]]"}},
         "E_INSUFFICIENT_CREDITS",
         "refused by marker"},
        {"generate_image", {{"prompt", "x [[no_id]]"}}, "E_SERVER", "no job id"},
        {"generate_image", {{"prompt", "x [[url:404]]"}}, "E_NETWORK", "404"},
        {"generate_image", {{"prompt", "x [[url:relative]]"}}, "E_NETWORK", "/media/"},
        {"generate_video", {{"prompt", "x [[no_video_url]]"}}, "E_SERVER", "no video URL"},
        {"get_job", {{"job_id", "job_9999"}}, "E_NOT_FOUND", "job not found"},
    };
    for (const auto& c : cases) {
        const json result = client->call_tool(c.tool, c.args);
        EXPECT_EQ(result["isError"], true) << c.args.dump();
        const auto texts = result_texts(result);
        ASSERT_EQ(texts.size(), 1u) << c.args.dump();
        // The code must open the text, as in "E_WHATEVER: odd", while the message may stand
        // anywhere in it.
        EXPECT_TRUE(texts[0].starts_with(c.code + ": ")) << texts[0];
        EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
    }
    // Checked once after the loop, so it covers all the cases, including those that got as far as
    // a download.
    EXPECT_EQ(workdir_files(), std::vector<std::string>()) << "no file, not even a partial one, is left behind";
}

TEST_F(GenerationToolsTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        std::string tool;
        json args;
        std::string message;
    };
    // Numbers and lengths sit just past their limits where one is tested, such as n at 0 and 5 for
    // a range of 1 to 4. A job id becomes part of the URL path asked for, so one with slashes or a
    // space must be refused here.
    const std::vector<Case> cases = {
        {"generate_image", json::object(), "\"prompt\" is required"},
        {"generate_image", {{"prompt", "  \n"}}, "\"prompt\" must not be empty"},
        {"generate_image", {{"prompt", 7}}, "\"prompt\" must be a string"},
        {"generate_image", {{"prompt", "x"}, {"n", 0}}, "\"n\" must be at least 1"},
        {"generate_image", {{"prompt", "x"}, {"n", 5}}, "\"n\" must be at most 4"},
        {"generate_image", {{"prompt", "x"}, {"n", 1.5}}, "\"n\" must be an integer"},
        {"generate_image", {{"prompt", "x"}, {"seed", 1}}, "unknown argument \"seed\""},
        {"generate_video", {{"prompt", "x"}, {"duration_s", 61}}, "\"duration_s\" must be at most 60"},
        {"get_job", {{"job_id", "../../v1/me"}}, "\"job_id\" may hold only"},
        {"get_job", {{"job_id", "job 1"}}, "\"job_id\" may hold only"},
        {"synthesize_speech",
         {{"text", "hi"}, {"voice_type", "v"}, {"speed_ratio", 3}},
         "\"speed_ratio\" must be at most 2"},
        {"synthesize_speech",
         {{"text", "hi"}, {"voice_type", "v"}, {"emotion", "bored"}},
         "\"emotion\" must be one of"},
        // The workbench's own limits: a prompt or a spoken text of a field's length, a name of a name's.
        {"generate_image", {{"prompt", std::string(50'001, 'x')}}, "\"prompt\" is longer than 50000 characters"},
        {"generate_video", {{"prompt", chinese(50'001)}}, "\"prompt\" is longer than 50000 characters"},
        {"synthesize_speech", {{"text", chinese(50'001)}, {"voice_type", "v"}}, "\"text\" is longer than 50000"},
        {"synthesize_speech", {{"text", "hi"}, {"voice_type", chinese(501)}}, "\"voice_type\" is longer than 500"},
    };
    for (const auto& c : cases) {
        const json result = client->call_tool(c.tool, c.args);
        EXPECT_EQ(result["isError"], true) << c.args.dump();
        const std::string text = result_texts(result).at(0);
        EXPECT_TRUE(text.starts_with("E_PARAM: ")) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // The journal may hold other requests, so the check is for the generation routes and not for
    // an empty journal.
    for (const auto& e : cloud.journal())
        EXPECT_FALSE(e["route"].get<std::string>().starts_with("/api/v1/ai/")) << e["route"];
}

// Limits count characters, not bytes: a prompt of the full length in Chinese is sent.
TEST_F(GenerationToolsTest, APromptOfTheFullLengthIsSent) {
    // This is 150,000 bytes, which a limit of 50,000 bytes would refuse.
    const json result = client->call_tool("generate_image", {{"prompt", chinese(50'000)}});
    EXPECT_EQ(result["isError"], false) << result_texts(result).at(0);
    EXPECT_EQ(requests("POST", "/api/v1/ai/jobs").size(), 1u);
}

TEST_F(GenerationToolsTest, ARefusedTokenIsAToolErrorAndNeverPrinted) {
    // The server already holds this token when it expires, so the refusal comes during the call.
    cloud.post_control("tokens/expire", {{"email", "agent@example.com"}});
    const json result = client->call_tool("generate_image", {{"prompt", "a kite"}});
    EXPECT_EQ(result["isError"], true);
    EXPECT_TRUE(result_texts(result).at(0).starts_with("E_AUTH: ")) << result.dump();
    // The token is sought in both places it could surface: the server's own output and the answer
    // given to the client.
    EXPECT_EQ(mcp->output().find(token), std::string::npos);
    EXPECT_EQ(result.dump().find(token), std::string::npos);
}

}  // namespace
}  // namespace velmora::mcp_test
