/*
 * Pins down how a server's answer becomes an offer, without any network. read_release() takes the
 * HTTP status, the body, the platform and the running version, and gives an offer, nothing, or an
 * UpdateError whose exact text is compared here. The last test covers the steps around it: filling
 * in the endpoint and deciding which URLs may be used.
 */
#include "shell/updater/release.h"

#include <gtest/gtest.h>

namespace velmora {

using updater::read_release;
using updater::UpdateError;

namespace {
// Gives "" whether or not there is an offer, so a table row fails if its bad answer is accepted.
// Other exception types pass through and fail the test.
std::string failure(long status, const std::string& body) {
    try {
        read_release(status, body, "linux-x86_64", "1.0.5");
        return "";
    } catch (const UpdateError& e) { return e.what(); }
}
}  // namespace

TEST(ReleaseDocument, OffersOnlyANewerVersion) {
    EXPECT_FALSE(read_release(204, "", "linux-x86_64", "1.0.5"));
    // An equal version is no offer, and neither is an older one, even when the document is
    // complete.
    EXPECT_FALSE(
        read_release(200, R"({"version":"1.0.5","url":"https://u/p","signature":"s"})", "linux-x86_64", "1.0.5"));
    EXPECT_FALSE(
        read_release(200, R"({"version":"1.0.4","url":"https://u/p","signature":"s"})", "linux-x86_64", "1.0.5"));
    // By semantic versioning a pre-release comes before its release, so 1.0.6-rc.1 is older than
    // the running 1.0.6.
    EXPECT_FALSE(
        read_release(200, R"({"version":"1.0.6-rc.1","url":"https://u/p","signature":"s"})", "linux-x86_64", "1.0.6"));

    // The flat form has url and signature at the top level. Absent notes and date are left empty
    // rather than refused, and the signature comes back as the text it was.
    auto top = read_release(200, R"({"version":"1.0.6","url":"https://u/p.tar.gz","signature":"c2ln"})", "linux-x86_64",
                            "1.0.5");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->version, "1.0.6");
    EXPECT_EQ(top->url, "https://u/p.tar.gz");
    EXPECT_EQ(top->signature, "c2ln");
    EXPECT_FALSE(top->notes);
    EXPECT_FALSE(top->date);

    // The per-platform form: the entry is chosen by the platform key, so the linux values must
    // come back although the mac entry stands first. A leading "v" in the version is accepted, and
    // "pub_date" becomes date.
    auto per_platform =
        read_release(200,
                     R"({"version":"v2.0.0","notes":"新功能","pub_date":"2026-01-02T03:04:05Z","platforms":{
            "darwin-aarch64":{"url":"https://u/mac","signature":"bWFj"},
            "linux-x86_64":{"url":"https://u/linux","signature":"bGlu"}}})",
                     "linux-x86_64", "1.0.5");
    ASSERT_TRUE(per_platform);
    EXPECT_EQ(per_platform->url, "https://u/linux");
    EXPECT_EQ(per_platform->signature, "bGlu");
    EXPECT_EQ(per_platform->notes, "新功能");
    EXPECT_EQ(per_platform->date, "2026-01-02T03:04:05Z");
}

TEST(ReleaseDocument, NamesWhatIsWrongWithAnAnswer) {
    struct Case {
        long status;
        const char* body;
        const char* message;
    };
    // The rows with a JSON object have one fault each, so the message cannot come from another
    // check. "[1]" is valid JSON but not an object, and notes may be absent but not a number.
    const Case cases[] = {
        {404, "not found", "Could not fetch a valid release JSON from the remote (HTTP 404)"},
        {500, "", "Could not fetch a valid release JSON from the remote (HTTP 500)"},
        {302, "", "Could not fetch a valid release JSON from the remote (HTTP 302)"},
        {200, "<html>", "the update server's answer is not a JSON object"},
        {200, "[1]", "the update server's answer is not a JSON object"},
        {200, R"({"url":"https://u","signature":"s"})", "the update server's answer lacks \"version\""},
        {200, R"({"version":"next","url":"https://u","signature":"s"})",
         "the update server offers \"next\", which is not a semantic version"},
        {200, R"({"version":"1.0.6","signature":"s"})", "the update server's answer lacks \"url\""},
        {200, R"({"version":"1.0.6","url":"https://u"})", "the update server's answer lacks \"signature\""},
        {200, R"({"version":"1.0.6","notes":5,"url":"https://u","signature":"s"})",
         "the update server's answer has a non-text \"notes\""},
        {200, R"({"version":"1.0.6","platforms":{"darwin-aarch64":{"url":"https://u","signature":"s"}}})",
         "the update server's answer has no entry for the platform linux-x86_64"},
        {200, R"({"version":"1.0.6","platforms":{"linux-x86_64":{"url":"https://u"}}})",
         "the update server's answer lacks \"signature\" for the platform linux-x86_64"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.status, c.body), c.message) << c.body;
}

TEST(ReleaseDocument, EndpointAndTransport) {
    EXPECT_EQ(updater::fill_endpoint("https://u.example/api/update/velmora/{{target}}/{{arch}}/{{current_version}}",
                                     "linux", "x86_64", "1.0.5"),
              "https://u.example/api/update/velmora/linux/x86_64/1.0.5");
    EXPECT_FALSE(updater::machine_arch().empty());
    for (const char* ok :
         {"https://u.example/x", "http://127.0.0.1:52380/api", "http://localhost/x", "http://[::1]:8/x"})
        EXPECT_TRUE(updater::transport_allowed(ok)) << ok;
    for (const char* bad :
         {"http://u.example/x", "http://127.0.0.2/x", "ftp://u.example/x", "file:///tmp/x", "https://", "not a url"})
        EXPECT_FALSE(updater::transport_allowed(bad)) << bad;
}

}  // namespace velmora
