#include "models/asset_rules.h"

#include "core/app_error.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {

namespace {
using namespace std::string_literals;

// An asset of project "p" may name a remote image or a file of its own directory, and nothing
// else, however the text is made to look like one.
TEST(AssetRules, APathIsARemoteAddressOrAFileOfTheProjectsOwnDirectory) {
    const struct {
        std::string path;
        const char* fault;  // nullptr: the path may be stored
    } cases[] = {
        {"https://cdn.example.com/a.png?x=1", nullptr},
        {"p/assets/a/gen/b.png", nullptr},
        {"p/a", nullptr},
        {"p", "lies outside the project's media: p"},
        {"pq/a.png", "lies outside the project's media: pq/a.png"},
        {"q/a.png", "lies outside the project's media: q/a.png"},
        {"thumbs/a.jpg", "lies outside the project's media: thumbs/a.jpg"},
        {"/p/a.png", "lies outside the media directory: /p/a.png"},
        {"p/../q/a.png", "lies outside the media directory: p/../q/a.png"},
        {"p/./a.png", "lies outside the media directory: p/./a.png"},
        {"p//a.png", "lies outside the media directory: p//a.png"},
        {"p/", "lies outside the media directory: p/"},
        {"p/a\\..\\..\\b", "lies outside the media directory: p/a\\..\\..\\b"},
        {"http/../p/a.png", "lies outside the media directory: http/../p/a.png"},
        {"", "lies outside the media directory: "},
        {"p/a\0.png"s, "holds a control character"},
        {"https://cdn.example.com/a\n.png", "holds a control character"},
    };
    for (const auto& c : cases) {
        const auto fault = asset_rules::path_fault(c.path, "p");
        EXPECT_EQ(fault.value_or("none"), c.fault ? c.fault : "none") << c.path;
    }
}

// The extra is judged as it is to be stored: its whole length, and only the members that name
// a file, when they hold text.
TEST(AssetRules, AnExtraIsWithinItsLengthAndNamesOnlyTheProjectsFiles) {
    const struct {
        std::string extra;
        const char* refused;  // nullptr: it may be stored
    } cases[] = {
        {R"({"avatar":"p/a.png","sample_path":"https://h/s.mp3","age":"/etc/passwd"})", nullptr},
        {R"({"avatar":"","sample_path":7,"x":{"avatar":"/etc/passwd"}})", nullptr},
        {R"(["/etc/passwd"])", nullptr},
        {"not json", nullptr},
        {R"({"sample_path":"/etc/passwd"})", "extra sample_path lies outside the media directory: /etc/passwd"},
        {R"({"a":")" + std::string(49'992, 'x') + R"("})", nullptr},
        {R"({"a":")" + std::string(49'993, 'x') + R"("})", "extra is longer than 50000 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.substr(0, 80));
        if (!c.refused) {
            EXPECT_NO_THROW(asset_rules::check_extra(c.extra, "p"));
            continue;
        }
        try {
            asset_rules::check_extra(c.extra, "p");
            ADD_FAILURE() << "stored";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.code(), "E_PARAM");
            EXPECT_EQ(e.detail(), c.refused);
        }
    }
}
}  // namespace

}  // namespace velmora
