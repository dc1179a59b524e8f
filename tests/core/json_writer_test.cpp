/*
 * Checks that JsonWriter yields the same bytes as OJson's dump, for single strings and then for
 * nested containers. Both tests take their expected text from one helper, so the dump settings
 * there define the format the writer has to keep.
 */
#include "core/json_writer.h"

#include "core/json.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {
using namespace std::string_literals;

// Compact, with non-ASCII text left unescaped. The replace handler matters for the malformed UTF-8
// cases, on which the default handler would throw.
std::string dumped(const OJson& v) { return v.dump(-1, ' ', false, OJson::error_handler_t::replace); }

// Texts are written exactly as the tree's dump writes them, so a command may switch between
// the two without any caller seeing a different byte.
TEST(JsonWriter, TextsMatchTheTreeDump) {
    // The s suffix keeps the whole nul text; without it the string would end at \0.
    const std::string cases[] = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        "\b\f\n\r\t",
        "nul \0 and \x01 \x1f \x7f"s,
        "镜头 1：我们走吧。🎬",
        "broken \xC3 sequence",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80",
    };
    for (const auto& text : cases) {
        JsonWriter w;
        w.value(text);
        EXPECT_EQ(std::move(w).take(), dumped(OJson(text))) << text;
    }
}

TEST(JsonWriter, NestedContainersMatchTheTreeDump) {
    JsonWriter w;
    w.begin_array();
    // The number is -(2^53 + 1), which a double cannot hold, so a detour through floating point
    // would change its last digit.
    w.begin_object().member("id", "a").member("n", int64_t{-9007199254740993}).member("none", nullptr);
    w.key("list").begin_array().value(int64_t{1}).begin_array().end_array().begin_object().end_object().end_array();
    // An empty optional is expected as a null member, not left out.
    w.member("opt", std::optional<std::string>("x")).member("absent", std::optional<int64_t>()).end_object();
    w.begin_object().end_object();
    w.end_array();

    OJson expected = OJson::array();
    OJson first = OJson::object();
    first["id"] = "a";
    first["n"] = int64_t{-9007199254740993};
    first["none"] = nullptr;
    first["list"] = OJson::array({1, OJson::array(), OJson::object()});
    first["opt"] = "x";
    first["absent"] = nullptr;
    expected.push_back(first);
    expected.push_back(OJson::object());
    EXPECT_EQ(std::move(w).take(), dumped(expected));
}
}  // namespace

}  // namespace velmora
