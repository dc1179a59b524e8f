// Generation jobs: real media of the requested shape, timing, scripted outcomes, validation.
#include "api_client.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::job_body;
using devcloud_test::Reply;
using nlohmann::json;

// These tests post generation jobs through post_job and check both the job record and the media
// its URLs lead to. By default a job has already succeeded in the answer to its POST; tests that
// need a slower or failing job first change the timing or queue an outcome through dc, then post.
// Timing and format settings stay in force for later jobs, whereas a queued outcome is spent on
// one. Files that need closer inspection are written to the scratch directory and probed there.
class JobsTest : public ::testing::Test {
protected:
    // The order matters: api is built from dc, and token is fetched through api.
    test_support::DevcloudProcess dc;
    Api api{dc};
    std::string token = api.sign_in("maker@x.cn");
    devcloud_test::ScratchDir scratch;

    Reply post_job(const json& body) { return api.post("/v1/ai/jobs", body, token); }
};

TEST_F(JobsTest, VideoJobsYieldPlayableMp4OfTheRequestedShape) {
    // An empty ratio is expected to give the same 360 by 640 portrait frame as "9:16".
    struct Case {
        std::string ratio;
        int seconds, width, height;
    } cases[] = {{"9:16", 2, 360, 640}, {"16:9", 3, 640, 360}, {"1:1", 2, 360, 360}, {"", 2, 360, 640}};
    for (const auto& c : cases) {
        Reply r = post_job(job_body("video", "ratio " + c.ratio, c.seconds, c.ratio));
        // A fatal check, because the lines below read the result that only a succeeded job
        // carries.
        ASSERT_EQ(r.body["status"], "succeeded") << r.raw;
        const std::string url = r.body["result"]["video_url"];
        ASSERT_TRUE(url.starts_with(dc.origin() + "/media/")) << url;
        Reply file = api.get(url);
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.content_type, "video/mp4");

        // The probe works on a file, so the downloaded bytes are saved first.
        json info = devcloud_test::probe(scratch.write("take.mp4", file.raw));
        // The probe reports the duration as a string, hence the conversion. A tenth of a second is
        // allowed either way, so a 2 s job may measure 1.9 to 2.1.
        EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), c.seconds, 0.1) << c.ratio;
        // The checks inside the loop run only for streams that exist; these flags catch a file
        // that lacks its picture or its sound.
        bool video = false, audio = false;
        for (const auto& s : info["streams"]) {
            if (s["codec_type"] == "video") {
                video = true;
                EXPECT_EQ(s["codec_name"], "h264");
                EXPECT_EQ(s["pix_fmt"], "yuv420p");
                EXPECT_EQ(s["width"], c.width) << c.ratio;
                EXPECT_EQ(s["height"], c.height) << c.ratio;
            }
            if (s["codec_type"] == "audio") {
                audio = true;
                EXPECT_EQ(s["codec_name"], "aac");
            }
        }
        EXPECT_TRUE(video && audio) << c.ratio;
        // Web playback needs the index before the media data.
        EXPECT_LT(file.raw.find("moov"), file.raw.find("mdat"));
    }
}

TEST_F(JobsTest, ImageJobsYieldMaxNOneImagesInTheChosenFormat) {
    // magic holds the first bytes of each format. RIFF is a container shared with other formats,
    // so for WebP the content type completes the check.
    struct Case {
        const char* format;
        int n;
        std::string magic;
        const char* type;
    } cases[] = {{"jpeg", 3, "\xFF\xD8\xFF", "image/jpeg"},
                 {"png", 0, "\x89PNG", "image/png"},
                 {"webp", 2, "RIFF", "image/webp"}};
    for (const auto& c : cases) {
        // The format is a lasting setting rather than part of the job, so each case sets it before
        // posting.
        dc.post_control("jobs/config", {{"image_format", c.format}});
        Reply r = post_job(job_body("image", std::string("images ") + c.format, 0, "", c.n));
        ASSERT_EQ(r.body["status"], "succeeded") << r.raw;
        json urls = r.body["result"]["image_urls"];
        // A count of 0 still yields one image: max(0, 1) is 1, while 3 and 2 pass through
        // unchanged.
        ASSERT_EQ(urls.size(), static_cast<size_t>(std::max(c.n, 1))) << c.format;
        for (const auto& url : urls) {
            Reply img = api.get(url.get<std::string>());
            ASSERT_EQ(img.status, 200);
            EXPECT_EQ(img.raw.substr(0, c.magic.size()), c.magic) << c.format;
            EXPECT_EQ(img.content_type, c.type);
        }
    }
}

TEST_F(JobsTest, PollTimingReportsRunningUntilTheChosenPoll) {
    // With polls set to 2 the POST answers queued, the first GET running and the second GET
    // succeeded.
    dc.post_control("jobs/config", {{"timing", "polls"}, {"polls", 2}});
    Reply posted = post_job(job_body("image", "slow one", 0, "", 1));
    ASSERT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body["status"], "queued");
    // The result member is absent until the job has ended, not present and empty.
    EXPECT_FALSE(posted.body.contains("result"));
    const std::string path = "/v1/ai/jobs/" + posted.body["id"].get<std::string>();
    EXPECT_EQ(api.get(path, token).body["status"], "running");
    Reply done = api.get(path, token);
    EXPECT_EQ(done.body["status"], "succeeded");
    EXPECT_EQ(done.body["result"]["image_urls"].size(), 1u);
    // The whole body is compared, so a further poll may not change the result URLs either.
    EXPECT_EQ(api.get(path, token).body, done.body);  // final states stay put
}

TEST_F(JobsTest, ManualJobsEndByControl) {
    // In manual timing polling does not finish a job; it stays running until a control call names
    // its id.
    dc.post_control("jobs/config", {{"timing", "manual"}});
    // Two jobs are open at once, so completing one and failing the other shows that the controls
    // act on the id given and not on the latest job.
    const std::string a = post_job(job_body("video", "held a", 2, "9:16")).body["id"];
    const std::string b = post_job(job_body("video", "held b", 2, "9:16")).body["id"];
    EXPECT_EQ(api.get("/v1/ai/jobs/" + a, token).body["status"], "running");
    dc.post_control("jobs/complete", {{"id", a}});
    dc.post_control("jobs/fail", {{"id", b}, {"error_code", "E_QUOTA"}, {"error_msg", "quota"}});
    EXPECT_TRUE(api.get("/v1/ai/jobs/" + a, token).body["result"].contains("video_url"));
    json failed = api.get("/v1/ai/jobs/" + b, token).body;
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["error_code"], "E_QUOTA");
}

TEST_F(JobsTest, ScriptedOutcomesAndPromptMarkers) {
    // Rows with an outcome script the next job through the controls, while rows with null rely on
    // the marker in the prompt. The "[[mine]]" row joins the two: its outcome carries a match text
    // that the prompt contains.
    struct Case {
        const char* what;
        json outcome;  // null: the prompt marker alone decides
        std::string prompt;
        int status;
        json expect;  // members the reply must have
    } cases[] = {
        {"failed, kept code",
         {{"outcome", "failed"}, {"error_code", "E_CONTENT_BLOCKED"}, {"error_msg", "blocked"}},
         "p1",
         200,
         {{"status", "failed"}, {"error_code", "E_CONTENT_BLOCKED"}, {"error_msg", "blocked"}}},
        {"failed, unknown code",
         {{"outcome", "failed"}, {"error_code", "E_WHATEVER"}},
         "p2",
         200,
         {{"status", "failed"}, {"error_code", "E_WHATEVER"}}},
        {"canceled", {{"outcome", "canceled"}}, "p3", 200, {{"status", "canceled"}}},
        {"refused at POST",
         {{"outcome", "http_error"}, {"status", 402}, {"body", {{"code", "E_INSUFFICIENT_CREDITS"}}}},
         "p4",
         402,
         {{"code", "E_INSUFFICIENT_CREDITS"}}},
        {"no id", {{"outcome", "no_id"}}, "p5", 200, {{"status", "queued"}}},
        {"no video url",
         {{"outcome", "no_video_url"}},
         "p6",
         200,
         {{"status", "succeeded"}, {"result", json::object()}}},
        {"matched by marker text",
         {{"match", "[[mine]]"}, {"outcome", "failed"}, {"error_code", "E_PARAM"}},
         "x [[mine]]",
         200,
         {{"status", "failed"}, {"error_code", "E_PARAM"}}},
        {"built-in fail marker",
         nullptr,
         "a [[fail:E_QUOTA:daily]]",
         200,
         {{"status", "failed"}, {"error_code", "E_QUOTA"}, {"error_msg", "daily"}}},
        {"built-in http marker", nullptr, "b [[http:429:E_RATE_LIMIT]]", 429, {{"code", "E_RATE_LIMIT"}}},
    };
    for (const auto& c : cases) {
        // The outcome has to be queued before the job is posted, because the POST's own answer
        // already shows it.
        if (!c.outcome.is_null()) dc.post_control("jobs/outcomes", {{"outcomes", json::array({c.outcome})}});
        Reply r = post_job(job_body("video", c.prompt, 2, "9:16"));
        EXPECT_EQ(r.status, c.status) << c.what;
        // Only the listed members are compared. A member the reply lacks reads as null here and
        // fails the comparison. For "no video url" the empty result object must match exactly,
        // which rules out a video_url inside it.
        for (const auto& [k, v] : c.expect.items()) EXPECT_EQ(r.body[k], v) << c.what << " member " << k;
        // The table can demand members but not their absence, so the missing id is checked apart.
        // is_object comes first because value() throws on null.
        if (c.outcome.is_object() && c.outcome.value("outcome", "") == "no_id") {
            EXPECT_FALSE(r.body.contains("id")) << c.what;
        }
    }
    // A scripted outcome is used once; the next job gets the defaults.
    EXPECT_EQ(post_job(job_body("video", "plain", 2, "9:16")).body["status"], "succeeded");
}

TEST_F(JobsTest, UrlStylesForTheDownloadPaths) {
    // A download_status of 0 marks a URL that is checked by its prefix and not fetched.
    struct Case {
        const char* style;
        std::string prefix;
        int download_status;
    } cases[] = {{"HTTP", "HTTP://127.0.0.1:", 200}, {"relative", "/media/", 0}, {"404", dc.origin() + "/media/", 404}};
    for (const auto& c : cases) {
        dc.post_control("jobs/outcomes", {{"outcomes", json::array({{{"url_style", c.style}}})}});
        Reply r = post_job(job_body("video", std::string("style ") + c.style, 2, "9:16"));
        const std::string url = r.body["result"]["video_url"];
        EXPECT_TRUE(url.starts_with(c.prefix)) << c.style << " " << url;
        if (c.download_status) {
            std::string fetchable = url;
            if (fetchable.starts_with("HTTP://")) fetchable = "http://" + fetchable.substr(7);
            EXPECT_EQ(api.get(fetchable).status, c.download_status) << c.style;
        }
    }
}

TEST_F(JobsTest, BadJobsAreRefusedWithoutARecord) {
    // A first frame must be a file uploaded to this service, so one is stored here for the
    // accepted job further down.
    Reply up = api.post("/v1/upload", {{"data_base64", "iVBORw0KGgo="}, {"filename", "firstframe.png"}}, token);
    const std::string frame = up.body["url"];
    // body is taken by value, so base stays intact for the next row. A null value removes the
    // member, which means this helper cannot set a member to null.
    auto with = [](json body, const char* key, json value) {
        if (value.is_null()) body.erase(key);
        else body[key] = value;
        return body;
    };
    const json base = job_body("video", "checked", 2, "9:16");
    // Each row spoils one thing in an otherwise valid job, so a refusal can be traced to that
    // member.
    struct Case {
        const char* what;
        json body;
    } bad[] = {
        {"missing member", with(base, "ref_images", nullptr)},
        {"wrong type", with(base, "duration_s", "2")},
        {"unknown kind", with(base, "kind", "audio")},
        {"empty prompt", with(base, "prompt", "  ")},
        {"first frame not uploaded", with(base, "first_frame", "http://elsewhere/x.png")},
        {"relative ref image", with(base, "ref_images", json::array({"media/a.jpg"}))},
        {"broken data URL", with(base, "ref_images", json::array({"data:image/png;base64,@@@"}))},
        {"too many images", with(job_body("image", "many", 0, "", 10), "n", 10)},
    };
    for (const auto& c : bad) {
        Reply r = post_job(c.body);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.body["code"], "E_PARAM") << c.what;
    }
    // This must run before the accepted jobs below, which do leave records.
    EXPECT_EQ(dc.get_control("jobs")["items"], json::array());

    // The same members that were refused above now hold acceptable values: an uploaded frame, an
    // absolute URL and a well-formed data URL.
    json good = with(base, "first_frame", frame);
    good["ref_images"] = json::array({"https://example.com/a.jpg", "data:image/webp;base64,UklGRg=="});
    EXPECT_EQ(post_job(good).body["status"], "succeeded");
    // The same client task id may be posted again (a retried task): a second job.
    Reply again = post_job(good);
    EXPECT_EQ(again.body["status"], "succeeded");
    // Number two, although eight posts were refused earlier: a refused job does not use up an id.
    EXPECT_EQ(again.body["id"], "job_0002");

    Reply unknown = api.get("/v1/ai/jobs/job_9999", token);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body["code"], "E_NOT_FOUND");
}

}  // namespace

}  // namespace velmora
