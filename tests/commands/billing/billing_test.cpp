/*
 * Drives the order, usage and estimate commands against the development cloud and compares both
 * the replies and the requests that reached it. The tests sign up first and then mark the journal,
 * so that entries() holds the traffic of the commands under test and not that of the sign-up.
 * Payment is simulated in two ways: through the cloud's control route and through the mock payment
 * command. The tests for bad input work in reverse: they demand an error and an empty journal,
 * which shows that the arguments were checked before anything was sent.
 */
#include "support/cloud_fixture.h"

namespace velmora {

class BillingTest : public CloudFixture {};

TEST_F(BillingTest, OrderPaidThroughTheSimulatedPaymentRaisesTheBalance) {
    sign_up();
    // Read before the journal is marked, so that the order's own request is the first entry after
    // the mark.
    const int64_t before = ok("auth_status")["credits"];
    mark_journal();
    const Json order = ok("order_create_credits", {{"credits", 1000}});
    // The caller gave just the amount. The command itself adds the type, and "wechat" when no
    // provider is named.
    EXPECT_EQ(entries()[0]["body"], (Json{{"credits", 1000}, {"pay_provider", "wechat"}, {"type", "credits"}}));
    const std::string id = order["order_id"];
    EXPECT_EQ(order["payment"]["code_url"], "weixin://wxpay/bizpayurl?pr=" + id);
    EXPECT_EQ(ok("order_get", {{"orderId", id}})["status"], "pending");

    // The payment is reported on the service's side, so the "paid" read next can only come from
    // asking the service again.
    cloud().post_control("orders/paid", {{"order_id", id}});
    EXPECT_EQ(ok("order_get", {{"orderId", id}})["status"], "paid");
    // A lower bound: the balance must rise by at least the 1000 credits ordered, and a larger rise
    // also passes.
    EXPECT_GE(ok("auth_status")["credits"].get<int64_t>(), before + 1000);
    const Json listed = ok("orders_list")["items"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["order_id"], id);
    EXPECT_EQ(fails("order_pay", {{"orderId", id}})["code"], "E_CONFLICT") << "a paid order is not paid again";

    // An empty provider is sent on as given. Only a missing one turns into "wechat".
    const Json second = ok("order_create_credits", {{"credits", 2000}, {"provider", ""}});
    EXPECT_EQ(cloud().journal().back()["body"]["pay_provider"], "");
    EXPECT_EQ(ok("order_pay_mock", {{"orderId", second["order_id"]}})["status"], "paid");
}

TEST_F(BillingTest, RequestsAsSent) {
    sign_up();
    ok("settings_set", {{"key", "model_image"}, {"value", "img-1"}});
    ok("settings_set", {{"key", "model_video"}, {"value", "vid-1"}});
    ok("settings_set", {{"key", "model_llm"}, {"value", "llm-1"}});
    struct Case {
        const char* command;
        Json args;
        const char* target;  // the request line's path and query
        Json body;           // null: no body
    };
    // Builds the complete estimate body. Fields the caller leaves out are still sent, as 0, "" or
    // "720p", and update() overwrites those named in extra: {"n", 4} replaces the n of 0 and
    // leaves the rest.
    auto estimate = [](const char* kind, const char* model, Json extra = Json::object()) {
        Json b = {{"chars", 0}, {"duration_s", 0}, {"kind", kind},        {"model", model},
                  {"n", 0},     {"quality", ""},   {"resolution", "720p"}};
        b.update(extra);
        return b;
    };
    // A null argument counts as a missing one (days becomes 30), while -1 passes through without a
    // clamp. The kind picks the model by exact spelling: "image" takes img-1, "llm" takes llm-1,
    // "tts" sends an empty model, and the others here, "Image" with its capital included, take
    // vid-1. An explicit empty resolution stays empty and does not fall back to 720p. Order ids
    // are percent-encoded, so the slash in "a/b c&d" becomes %2F and adds no path segment.
    const Case cases[] = {
        {"ai_usage_summary", Json::object(), "/api/v1/ai/usage/summary?days=30", nullptr},
        {"ai_usage_summary", {{"days", 7}}, "/api/v1/ai/usage/summary?days=7", nullptr},
        {"ai_usage_summary", {{"days", -1}}, "/api/v1/ai/usage/summary?days=-1", nullptr},
        {"ai_usage_summary", {{"days", nullptr}}, "/api/v1/ai/usage/summary?days=30", nullptr},
        {"ai_estimate", {{"kind", "image"}, {"n", 4}}, "/api/v1/ai/estimate", estimate("image", "img-1", {{"n", 4}})},
        {"ai_estimate", {{"kind", "tts"}, {"chars", 12}}, "/api/v1/ai/estimate", estimate("tts", "", {{"chars", 12}})},
        {"ai_estimate", {{"kind", "llm"}}, "/api/v1/ai/estimate", estimate("llm", "llm-1")},
        {"ai_estimate", {{"kind", "Image"}}, "/api/v1/ai/estimate", estimate("Image", "vid-1")},
        {"ai_estimate", {{"kind", "voice_clone"}}, "/api/v1/ai/estimate", estimate("voice_clone", "vid-1")},
        {"ai_estimate",
         {{"kind", "video"}, {"durationS", 5}, {"resolution", ""}, {"quality", "hd"}},
         "/api/v1/ai/estimate",
         estimate("video", "vid-1", {{"duration_s", 5}, {"resolution", ""}, {"quality", "hd"}})},
        {"order_get", {{"orderId", "a/b c&d"}}, "/api/v1/orders/a%2Fb%20c%26d", nullptr},
        {"order_pay", {{"orderId", "ord 1"}}, "/api/v1/orders/ord%201/pay", nullptr},
        {"order_pay_mock", {{"orderId", "ord?1"}}, "/api/v1/orders/ord%3F1/pay-mock", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        mark_journal();
        dispatcher->run(c.command, c.args);  // unknown orders fail; the request is what counts
        const Json log = entries();
        // Exactly one request: a retry or an extra lookup would fail here, even after an error
        // reply.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0]["path"], c.target);
        EXPECT_EQ(log[0]["body"], c.body);
    }

    // With no resolution argument the stored setting takes the place of the 720p expected in the
    // table above.
    ok("settings_set", {{"key", "resolution"}, {"value", "1080p"}});
    mark_journal();
    const Json reply = ok("ai_estimate", {{"kind", "video"}, {"durationS", 5}});
    EXPECT_EQ(entries()[0]["body"]["resolution"], "1080p");
    EXPECT_EQ(reply, entries()[0]["response"]) << "relayed unchanged";
}

// Numbers are not coerced: the strings "500" and "7" and the fraction 1.5 are refused, each
// message naming the argument and the command.
TEST_F(BillingTest, BadArgumentsSendNothing) {
    sign_up();
    mark_journal();
    EXPECT_EQ(rejected("order_create_credits", Json::object()),
              "invalid args `credits` for command `order_create_credits`: command order_create_credits missing "
              "required key credits");
    EXPECT_EQ(rejected("order_create_credits", {{"credits", "500"}}),
              "invalid args `credits` for command `order_create_credits`: invalid type: string \"500\", expected i64");
    EXPECT_EQ(rejected("ai_estimate", {{"kind", "video"}, {"durationS", 1.5}}),
              "invalid args `durationS` for command `ai_estimate`: invalid type: floating point `1.5`, expected i64");
    EXPECT_EQ(rejected("ai_usage_summary", {{"days", "7"}}),
              "invalid args `days` for command `ai_usage_summary`: invalid type: string \"7\", expected i64");
    EXPECT_EQ(rejected("order_get", Json::object()),
              "invalid args `orderId` for command `order_get`: command order_get missing required key orderId");
    // The account is signed in, so the empty journal comes from the argument checks and not from a
    // missing sign-in.
    EXPECT_TRUE(entries().empty());
}

// An order id is one path segment: ids that would name another path never reach the service.
TEST_F(BillingTest, OrderIdsThatNameAnotherPathSendNothing) {
    sign_up();
    mark_journal();
    for (const char* command : {"order_get", "order_pay", "order_pay_mock"}) {
        // Percent-encoding cannot help with these ids: dots are left as they are, and an empty id
        // leaves no segment at all. They must therefore be refused before a URL is built.
        for (const char* id : {"", ".", ".."}) {
            SCOPED_TRACE(std::string(command) + " \"" + id + "\"");
            EXPECT_EQ(fails(command, {{"orderId", id}})["code"], "E_PARAM");
        }
    }
    EXPECT_TRUE(entries().empty());
}

}  // namespace velmora
