/*
 * Checks the settings commands, the connection test and two reads against the fixture's cloud
 * server. Settings are written and read back as strings, and the connection test takes its address
 * from the stored server_base_url, so that must be set before it runs. Injected rules make the
 * server answer badly, and the journal of requests shows what was really asked of it.
 */
#include "support/cloud_fixture.h"

namespace velmora {

class SettingsTest : public CloudFixture {};

TEST_F(SettingsTest, StoredSettings) {
    // What is listed before anything is set: numbers and flags are strings too, and the model keys
    // are absent rather than empty.
    Json expected = {
        {"server_base_url", cloud().base_url()}, {"resolution", "720p"}, {"concurrency", "1"}, {"logged_in", "false"}};
    EXPECT_EQ(ok("settings_get"), expected);

    // Values are kept as given, so the empty model name and the blanks around " img " must come
    // back unchanged.
    const Json accepted[] = {
        {{"key", "model_llm"}, {"value", ""}},        {{"key", "model_video"}, {"value", "v2"}},
        {{"key", "model_image"}, {"value", " img "}}, {{"key", "resolution"}, {"value", "1080p"}},
        {{"key", "concurrency"}, {"value", "3"}},     {{"key", "video_ref_limit"}, {"value", "9"}}};
    for (const auto& a : accepted) EXPECT_TRUE(ok("settings_set", a).is_null()) << a.dump();
    expected.update({{"model_llm", ""},
                     {"model_video", "v2"},
                     {"model_image", " img "},
                     {"resolution", "1080p"},
                     {"concurrency", "3"}});
    EXPECT_EQ(ok("settings_get"), expected) << "video_ref_limit is written but not listed";

    // Being listed does not make a key writable, as logged_in shows, and keys are matched by exact
    // case.
    for (const char* key : {"device_id", "Resolution", "MODEL_LLM", "", "logged_in"})
        EXPECT_EQ(fails("settings_set", {{"key", key}, {"value", "x"}}),
                  (Json{{"code", "E_PARAM"}, {"detail", "unknown setting key"}}))
            << key;
    // The refused calls changed nothing that is listed.
    EXPECT_EQ(ok("settings_get"), expected);
    EXPECT_EQ(rejected("settings_set", {{"key", "resolution"}, {"value", 720}}),
              "invalid args `value` for command `settings_set`: invalid type: integer `720`, expected a string");
}

TEST_F(SettingsTest, ConnectionTest) {
    struct Case {
        const char* name;
        std::string base;
        Json rule;   // injected on /healthz when not null
        Json error;  // null: healthy; {"code"} alone: any detail
    };
    const std::string base = cloud().base_url();
    // The answer to a 200 reply that does not carry the boolean true in ok. The text "true", a
    // missing ok and a body that is not JSON end the same way, whereas a 503 gives E_SERVER.
    const Json unhealthy = {{"code", "E_CONNECT"}, {"detail", "server unhealthy"}};
    const Case cases[] = {
        {"healthy", base, nullptr, nullptr},
        {"trailing slash", base + "/", nullptr, nullptr},
        {"several trailing slashes", base + "///", nullptr, nullptr},
        {"ok false", base, {{"status", 200}, {"body", {{"ok", false}}}}, unhealthy},
        {"ok as text", base, {{"status", 200}, {"body", {{"ok", "true"}}}}, unhealthy},
        {"ok missing", base, {{"status", 200}, {"body", {{"status", "fine"}}}}, unhealthy},
        {"not JSON", base, {{"status", 200}, {"raw", "OK"}}, unhealthy},
        {"503 not JSON",
         base,
         {{"status", 503}, {"raw", "Service Unavailable"}},
         {{"code", "E_SERVER"}, {"detail", "server error"}}},
        {"dropped", base, {{"drop", true}}, {{"code", "E_NETWORK"}}},
        {"nobody listening", "http://127.0.0.1:1/api", nullptr, {{"code", "E_NETWORK"}}},
        {"empty base", "", nullptr, {{"code", "E_NETWORK"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case afresh; a healthy case expects exactly one request in the journal.
        cloud().post_control("reset");
        // The command itself takes no address, so the case's base reaches it through the settings.
        ok("settings_set", {{"key", "server_base_url"}, {"value", c.base}});
        if (!c.rule.is_null()) {
            Json rule = c.rule;
            rule["path"] = "/healthz";
            inject(rule);
        }
        if (c.error.is_null()) {
            EXPECT_TRUE(ok("settings_test_connection").is_null());
            // Also proves that trailing slashes are dropped: with "///" after the base, the path
            // asked for is still /api/healthz.
            EXPECT_EQ(requests(), std::vector<std::string>{"GET /api/healthz 200"});
            continue;
        }
        const Json error = fails("settings_test_connection");
        // The detail of a network error is left open, so the code is compared first and the detail
        // just where the case names one.
        EXPECT_EQ(error["code"], c.error["code"]);
        if (c.error.contains("detail")) EXPECT_EQ(error["detail"], c.error["detail"]);
    }
}

TEST_F(SettingsTest, ModelsAndStorageRoot) {
    EXPECT_EQ(fails("ai_models"), (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
    sign_up();
    // Set after signing up, so that the last entry read below is the request for the models.
    mark_journal();
    const Json models = ok("ai_models");
    EXPECT_EQ(models, entries().back()["response"]) << "relayed unchanged";
    EXPECT_TRUE(models["video"].is_array());

    // Media lies in a folder under the fixture's own directory, so this needs no setting.
    EXPECT_EQ(ok("storage_root"), (dir / "media").string());
}

}  // namespace velmora
