#include "cloud/cloud_client.h"
#include "support/cloud_fixture.h"

#include <fstream>
#include <random>

namespace velmora {

namespace {
std::string random_bytes(size_t n) {
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

class TransferTest : public CloudFixture {
protected:
    CloudClient client() { return CloudClient(cloud().base_url()); }
};

// Uploads stream a file's base64 from disk; a size off the encoder's chunk grid and larger than
// one chunk shows that every piece joins up.
TEST_F(TransferTest, UploadedFilesComeBackByteForByte) {
    sign_up();
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(500'001)}) {
        SCOPED_TRACE(size);
        const auto file = dir / ("sample " + std::to_string(size) + ".png");
        const std::string bytes = random_bytes(size);
        write_file(file, bytes);
        mark_journal();
        const std::string url = client().upload_image(file);
        EXPECT_EQ(entries().front()["body"]["filename"], file.filename().string());
        EXPECT_EQ(client().download(url), bytes);
    }
}

TEST_F(TransferTest, UploadFailures) {
    const auto missing = dir / "missing.png";
    EXPECT_EQ(error_of([&] { client().upload_image(missing); })["code"], "E_IO");
    EXPECT_EQ(error_of([&] { client().upload_image(dir.path()); })["code"], "E_IO");
    const auto file = dir / "a.png";
    write_file(file, "png");
    EXPECT_EQ(error_of([&] { client().upload_image(file); })["code"], "E_NOT_LOGGED_IN");
    EXPECT_TRUE(cloud().journal().empty());

    sign_up();
    inject({{"path", "/v1/upload"}, {"status", 200}, {"body", {{"url", 5}}}});
    EXPECT_EQ(error_of([&] { client().upload_bytes_b64("cG5n", "a.png"); }),
              (Json{{"code", "E_SERVER"}, {"detail", "no url in response"}}));
    inject({{"path", "/v1/upload"}, {"status", 200}, {"body", {{"url", ""}}}});
    EXPECT_EQ(client().upload_bytes_b64("cG5n", "a.png"), "");
}

// A failure that may pass (a 5xx or 429 answer, a dropped or stalled connection) is tried again
// after each pause of the limits; a refusal or a bad URL is final at once, and refused for good
// (a RefusedDownload) as the file will never be served at that address.
TEST_F(TransferTest, Downloads) {
    sign_up();
    const std::string bytes = random_bytes(70'000);
    write_file(dir / "x.bin", bytes);
    const std::string stored = client().upload_image(dir / "x.bin");
    const std::string tail = stored.substr(stored.find("/files/"));

    const CloudClient impatient(cloud().base_url(),
                                {.overall = std::chrono::seconds(30),
                                 .stall = std::chrono::milliseconds(700),
                                 .download_retry_pauses = {std::chrono::milliseconds(20), std::chrono::milliseconds(40),
                                                           std::chrono::milliseconds(80)}});
    struct Case {
        const char* name;
        std::string url;
        Json rule;                      // injected first when not null
        const char* detail;             // expected "E_NETWORK" detail; nullptr: the download succeeds
        int requests;                   // that reached the stand-in; -1: not counted (a stalled reply is logged late)
        const char* failure = nullptr;  // "for good", "passing"; nullptr: the download succeeds
    };
    const Case cases[] = {
        {"served file", stored, nullptr, nullptr, 1},
        {"upper-case scheme", "HTTP://127.0.0.1:" + std::to_string(cloud().port()) + tail, nullptr, nullptr, 1},
        {"refused", cloud().origin() + "/files/up_9999/none.bin", nullptr, "download failed", 1, "for good"},
        {"refused with a body",
         stored,
         {{"path", "/files/*"}, {"status", 404}, {"raw", "gone"}},
         "download failed",
         1,
         "for good"},
        {"server error once", stored, {{"path", "/files/*"}, {"status", 502}, {"raw", "boom"}}, nullptr, 2},
        {"asked too often once", stored, {{"path", "/files/*"}, {"status", 429}, {"raw", "slow down"}}, nullptr, 2},
        {"server error always",
         stored,
         {{"path", "/files/*"}, {"status", 503}, {"raw", "boom"}, {"times", -1}},
         "download failed",
         4,
         "passing"},
        {"relative URL", tail, nullptr, "", 0, "for good"},
        {"other scheme", "ftp://127.0.0.1" + tail, nullptr, "", 0, "for good"},
        {"unparsable URL", "http://[::1", nullptr, "", 0, "for good"},
        {"unreachable", "http://127.0.0.1:1/x", nullptr, "", 0, "passing"},
        {"dropped once", stored, {{"path", "/files/*"}, {"drop", true}}, nullptr, 2},
        {"dropped always", stored, {{"path", "/files/*"}, {"drop", true}, {"times", -1}}, "", 4, "passing"},
        {"cut off half way once", stored, {{"path", "/files/*"}, {"cut_after", 30'000}}, nullptr, 2},
        {"stalled once", stored, {{"path", "/files/*"}, {"delay_ms", 3000}}, nullptr, -1},
        {"stalled always", stored, {{"path", "/files/*"}, {"delay_ms", 3000}, {"times", -1}}, "stalled", -1, "passing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud().post_control("/__dev/inject/clear");
        if (!c.rule.is_null()) inject(c.rule);
        mark_journal();
        if (!c.detail) {
            EXPECT_EQ(impatient.download(c.url), bytes);
        } else {
            std::string failure = "none";
            Json error;
            try {
                impatient.download(c.url);
            } catch (const cloud::RefusedDownload& e) {
                failure = "for good";
                error = e.to_json();
            } catch (const cloud::PassingFailure& e) {
                failure = "passing";
                error = e.to_json();
            } catch (const AppError& e) {
                failure = "other";
                error = e.to_json();
            }
            EXPECT_EQ(failure, c.failure);
            EXPECT_EQ(error["code"], "E_NETWORK");
            const std::string detail = error.value("detail", "");
            if (*c.detail) EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
            else EXPECT_NE(detail, "download failed");
        }
        if (c.requests >= 0) EXPECT_EQ(static_cast<int>(entries().size()), c.requests);
    }
    cloud().post_control("/__dev/inject/clear");
}

// A refusal that will not pass carries its HTTP status, so a caller can tell a job the service
// refuses for good from a sign-in it refuses; one that may pass is a PassingFailure as before.
TEST_F(TransferTest, ARefusedRequestCarriesItsStatus) {
    sign_up();
    struct Case {
        int status;
        Json body;
        const char* code;
        long refused;  // the RefusedRequest's status; 0: a PassingFailure
    } cases[] = {
        {404, {{"code", "E_NOT_FOUND"}, {"message", "job not found"}}, "E_NOT_FOUND", 404},
        {410, {{"code", "E_GONE"}, {"message", "job expired"}}, "E_SERVER", 410},
        {400, {{"code", "E_PARAM"}, {"message", "bad id"}}, "E_PARAM", 400},
        {502, {{"code", "E_BUSY"}, {"message", "bad gateway"}}, "E_SERVER", 0},
        {429, {{"code", "E_RATE_LIMIT"}, {"message", "slow down"}}, "E_RATE_LIMIT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        inject({{"method", "GET"}, {"path", "/v1/ai/jobs/job_1"}, {"status", c.status}, {"body", c.body}});
        long refused = -1;
        std::string code;
        try {
            client().authed("GET", "/v1/ai/jobs/job_1");
        } catch (const cloud::RefusedRequest& e) {
            refused = e.status();
            code = e.code();
        } catch (const cloud::PassingFailure& e) {
            refused = 0;
            code = e.code();
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(code, c.code);
    }
}

// Streamed into a file: the whole body under the target's name, or nothing at all.
TEST_F(TransferTest, DownloadToFileIsAllOrNothing) {
    sign_up();
    const std::string bytes = random_bytes(300'000);
    write_file(dir / "clip.mp4", bytes);
    const std::string url = client().upload_image(dir / "clip.mp4");

    const auto target = dir / "copy.mp4";
    client().download_to_file(url, target);
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));

    const auto failed = dir / "failed.mp4";
    inject({{"path", "/files/*"}, {"status", 404}, {"body", {{"code", "E_NOT_FOUND"}}}});
    EXPECT_EQ(error_of([&] { client().download_to_file(url, failed); }),
              (Json{{"code", "E_NETWORK"}, {"detail", "download failed"}}));
    const CloudClient quick(cloud().base_url(), {.download_retry_pauses = {std::chrono::milliseconds(20)}});
    inject({{"path", "/files/*"}, {"drop", true}, {"times", 2}});
    EXPECT_EQ(error_of([&] { quick.download_to_file(url, failed); })["code"], "E_NETWORK");
    EXPECT_FALSE(std::filesystem::exists(failed));
    EXPECT_FALSE(std::filesystem::exists(failed.string() + ".part"));

    // An attempt after a transfer broken off half way writes the file from its start.
    const auto again = dir / "again.mp4";
    inject({{"path", "/files/*"}, {"cut_after", 100'000}});
    quick.download_to_file(url, again);
    EXPECT_EQ(read_file(again), bytes);
}

}  // namespace velmora
