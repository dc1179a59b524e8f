/*
 * Checks which telemetry events reach the fixture's cloud service and in what shape. Events are
 * sent either directly through telemetry::emit on the app's pool or as a side effect of data
 * commands. Posting is detached from the caller, so the tests wait on the service's own list of
 * events and separately count the posts in the request journal. Each test signs up before it
 * expects a delivery, and the ones that count posts mark the journal just before the action they
 * measure.
 */
#include "services/telemetry.h"

#include "support/cloud_fixture.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace velmora {

class TelemetryTest : public CloudFixture {
protected:
    Json events_received() { return cloud().get_control("events")["events"]; }

    // Detached posts: wait for the expected count, then a little longer for any extra.
    Json wait_for_events(size_t count) {
        // Gives up after 300 sleeps of 10 ms, about 3 s plus the time of the queries. A timeout
        // does not fail here: whatever has arrived is returned, so callers must assert the size
        // before they index into it.
        for (int i = 0; i < 300 && events_received().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return events_received();
    }

    size_t event_posts() {
        size_t n = 0;
        // Matches on the start of the line, so whatever follows the path does not affect the
        // count.
        for (const auto& line : requests()) n += line.starts_with("POST /api/v1/events") ? 1 : 0;
        return n;
    }
};

TEST_F(TelemetryTest, OneEventOnePost) {
    sign_up();
    mark_journal();
    // Fields are positional: type, entity type, entity id, parent id, title, content, deleted. The
    // expected bodies below show which key each one becomes.
    telemetry::Event shot{"shot.create", "shot", "s1", "e1", "镜1", {{"scene_no", 1}, {"shot_no", 1}}, false};
    telemetry::Event gone{"episode.delete", "episode", "e2", std::nullopt, "", Json::object(), true};
    telemetry::emit(*states.app->pool, shot);
    telemetry::emit(*states.app->pool, gone);
    const Json received = wait_for_events(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(event_posts(), 2u);
    // Two events received could also have come from a single batch, so each recorded body must
    // hold exactly one.
    for (const auto& e : entries()) EXPECT_EQ(e["body"]["events"].size(), 1u) << "one event per request";

    // The service wraps each event in a record; only the part under "event" is compared. Equality
    // covers the whole object, so an extra or missing key fails too.
    Json bodies = Json::array();
    for (const auto& r : received) bodies.push_back(r["event"]);
    const Json expected_shot = {{"content", {{"scene_no", 1}, {"shot_no", 1}}},
                                {"deleted", false},
                                {"entity_id", "s1"},
                                {"entity_type", "shot"},
                                {"parent_id", "e1"},
                                {"title", "镜1"},
                                {"type", "shot.create"}};
    // A parent of nullopt must travel as an explicit null and empty content as {}, not as absent
    // keys.
    const Json expected_gone = {{"content", Json::object()}, {"deleted", true},      {"entity_id", "e2"},
                                {"entity_type", "episode"},  {"parent_id", nullptr}, {"title", ""},
                                {"type", "episode.delete"}};
    // The two detached posts may land in either order, so each body is searched for instead of
    // being compared by index.
    EXPECT_TRUE(std::find(bodies.begin(), bodies.end(), expected_shot) != bodies.end()) << bodies.dump();
    EXPECT_TRUE(std::find(bodies.begin(), bodies.end(), expected_gone) != bodies.end()) << bodies.dump();
}

TEST_F(TelemetryTest, ThroughADataCommand) {
    sign_up();
    mark_journal();
    const Json project = ok("project_create", {{"input", {{"title", "  星河  "}}}});
    const Json received = wait_for_events(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(event_posts(), 1u);
    EXPECT_EQ(received[0]["event"]["type"], "project.create");
    EXPECT_EQ(received[0]["event"]["entity_id"], project["id"]);
}

// An update names only the fields it was sent; an episode's title travels as the event's title.
TEST_F(TelemetryTest, UpdatesNameTheFieldsTheyChanged) {
    sign_up();
    const Json project = ok("project_create", {{"input", {{"title", "星河"}}}});
    const Json episode = ok("episode_create", {{"projectId", project["id"]}});
    const Json shot = ok("shot_create", {{"episodeId", episode["id"]}});
    ok("shot_update", {{"id", shot["id"]}, {"patch", {{"dialogue", "走吧"}, {"duration_s", 6}}}});
    ok("episode_update", {{"id", episode["id"]}, {"patch", {{"title", "第一集"}, {"status", "done"}}}});
    const Json received = wait_for_events(5);  // three creations, two updates
    ASSERT_EQ(received.size(), 5u) << received.dump();
    std::map<std::string, Json> by_type;
    // Keying by type makes arrival order irrelevant, but a second event of the same type would
    // overwrite the first. A type that never came reads as null below and fails its comparison.
    for (const auto& r : received) by_type[r["event"]["type"]] = r["event"];
    EXPECT_EQ(by_type["shot.update"]["content"], Json({{"dialogue", "走吧"}, {"duration_s", 6}}));
    EXPECT_EQ(by_type["shot.update"]["entity_id"], shot["id"]);
    EXPECT_EQ(by_type["episode.update"]["content"], Json({{"status", "done"}}));
    EXPECT_EQ(by_type["episode.update"]["title"], "第一集");
}

TEST_F(TelemetryTest, DroppedWithoutSignInOrService) {
    const telemetry::Event event{"project.update", "project", "p1", std::nullopt, "t", Json::object(), false};
    telemetry::emit(*states.app->pool, event);  // signed out: the post fails quietly
    // Absence cannot be polled for, so the test allows a fixed half second in which a wrong post
    // could show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(event_posts(), 0u);

    // Signing in first leaves the missing service as the only reason for the second emit to be
    // dropped.
    sign_up();
    ok("settings_set", {{"key", "server_base_url"}, {"value", ""}});
    mark_journal();
    telemetry::emit(*states.app->pool, event);  // no service configured: nothing is even started
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(event_posts(), 0u);
    EXPECT_TRUE(events_received().empty());
}

}  // namespace velmora
