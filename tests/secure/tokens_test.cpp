/*
 * Checks how a pair of cloud sign-in tokens is turned into JSON text, kept and read back. The
 * first tests cover the text format alone; the next two put that text through the file store and
 * the desktop's Secret Service. The last two use the process-wide functions, which share one
 * configured directory, so configure() runs before tokens are loaded or saved there.
 */
#include "secure/tokens.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace velmora {

// A pair is readable only when access and refresh are both strings. An extra member such as
// user_id is tolerated, as are blanks around the object, but a repeated member, a stray comma or a
// second value after the object makes the text unreadable. Service and account members may be
// missing, yet must be strings when present.
TEST(Tokens, StrictReading) {
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {
        {R"({"access":"a","refresh":"r"})", true},
        {R"({"access":"a","refresh":"r","user_id":"u"})", true},
        {R"({"access":"a"})", false},
        {R"({"access":"a","refresh":7})", false},
        {R"({"access":"a","refresh":"r","access":"b"})", false},
        {R"({"access":"a","refresh":"r"},)", false},
        {R"({"access":"a","refresh":"r"}{})", false},
        {R"(  {"access":"a","refresh":"r"}  )", true},
        {"", false},
        {R"({"access":"a","refresh":"r","service":"http://s","account_id":"u","account_email":"e"})", true},
        {R"({"access":"a","refresh":"r","service":7})", false},
        {R"({"access":"a","refresh":"r","account_email":null})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(secure::tokens_from_json(c.text).has_value(), c.readable) << c.text;
    // Without a service or account just the two tokens are written, and the quote inside the first
    // is escaped.
    EXPECT_EQ(secure::tokens_to_json({"a\"1", "r"}), R"({"access":"a\"1","refresh":"r"})");
}

TEST(Tokens, KeepTheirServiceAndAccount) {
    const secure::Tokens pair{"a", "r", "http://127.0.0.1:9", {"u1", "Ann@Example.com"}};
    const auto back = secure::tokens_from_json(secure::tokens_to_json(pair));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->service, pair.service);
    EXPECT_EQ(back->account.id, "u1");
    EXPECT_EQ(back->account.email, "Ann@Example.com");
}

TEST(Tokens, FileStoreIsOwnerOnlyAndReplaced) {
    TempDir dir;
    const auto file = dir / "cloud_tokens.json";
    // A missing file reads as nothing rather than as an error.
    EXPECT_EQ(secure::file_store::read(file), std::nullopt);
    secure::file_store::erase(file);  // clearing nothing is harmless
    secure::file_store::write(file, secure::tokens_to_json({"a1", "r1"}));
    secure::file_store::write(file, secure::tokens_to_json({"a2", "r2"}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto back = secure::tokens_from_json(*secure::file_store::read(file));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->access, "a2");
    EXPECT_EQ(back->refresh, "r2");
    // No partial file may stay beside the finished one after a write.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    secure::file_store::erase(file);
    EXPECT_EQ(secure::file_store::read(file), std::nullopt);
}

TEST(Tokens, SecretServiceRoundTrip) {
    if (!secure::secret_service::available()) GTEST_SKIP() << "no Secret Service on this session bus";
    secure::secret_service::erase();
    EXPECT_EQ(secure::secret_service::read(), std::nullopt);
    secure::secret_service::write(secure::tokens_to_json({"a1", "r1"}));
    // The second write must replace the first, or the read below could return a1.
    secure::secret_service::write(secure::tokens_to_json({"a2", "r2"}));
    EXPECT_EQ(secure::secret_service::read(), R"({"access":"a2","refresh":"r2"})");
    secure::secret_service::erase();
    EXPECT_EQ(secure::secret_service::read(), std::nullopt);
}

TEST(Tokens, ProcessStoreSavesLoadsAndClears) {
    TempDir dir;
    secure::configure(dir.path());
    secure::clear_tokens();
    EXPECT_FALSE(secure::load_tokens());
    secure::save_tokens({"acc", "ref"});
    auto t = secure::load_tokens();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->access, "acc");
    secure::clear_tokens();
    EXPECT_FALSE(secure::load_tokens());
}

// A pair stored by an earlier build, without its service, is the service's of the first address it
// is read at, and stored so: no later address, in this process or the next, may be sent it.
TEST(Tokens, APairWithoutItsServiceIsTheFirstAddressReadAt) {
    TempDir dir;
    secure::configure(dir.path());
    secure::save_tokens({"acc", "ref"});
    std::vector<std::string> told;
    secure::watch([&](const std::optional<secure::Tokens>& t) { told.push_back(t ? t->service : "(none)"); });
    EXPECT_EQ(secure::load_tokens_at("")->service, "") << "no address, nothing adopted";
    // The first real address is adopted; the next line shows that a second one does not replace
    // it.
    EXPECT_EQ(secure::load_tokens_at("http://one.example/api")->service, "http://one.example/api");
    EXPECT_EQ(secure::load_tokens_at("http://two.example/api")->service, "http://one.example/api");
    EXPECT_TRUE(told.empty()) << "the tokens handed over are the same: nothing is told";
    // The watcher refers to the local list, so it has to be removed before the test returns.
    secure::watch(nullptr);

    secure::configure(dir.path());  // as the next process reads the store
    const auto stored = secure::load_tokens();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access, "acc");
    EXPECT_EQ(stored->service, "http://one.example/api");
    // Scheme and host compare without regard to case and a trailing slash is ignored, but the path
    // is case-sensitive: /api and /API differ.
    EXPECT_TRUE(secure::belongs_to(*stored, "HTTP://One.Example/api/"));
    EXPECT_FALSE(secure::belongs_to(*stored, "http://one.example/API"));
    EXPECT_FALSE(secure::belongs_to(*stored, "http://two.example/api"));
    secure::clear_tokens();
}

}  // namespace velmora
