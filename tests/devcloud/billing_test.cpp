// Orders, payment, estimates and the one price table that both quotes and charges.
#include "api_client.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

class BillingTest : public ::testing::Test {
protected:
    test_support::DevcloudProcess dc;
    Api api{dc};
};

// An empty provider is a case of its own: OrdersThatCannotBePaid uses it to get a reply without
// payment details.
json order_body(int64_t credits, const std::string& provider = "wechat") {
    return {{"credits", credits}, {"pay_provider", provider}, {"type", "credits"}};
}

TEST_F(BillingTest, PayingAnOrderRaisesTheBalanceOnce) {
    const std::string token = api.sign_in("buyer@x.cn", 100);
    Reply created = api.post("/v1/orders", order_body(2000), token);
    ASSERT_EQ(created.status, 200) << created.raw;
    EXPECT_EQ(created.body["order_id"], "ord_0001");
    EXPECT_EQ(created.body["status"], "pending");
    // The amount in cents equals the credits ordered. The pack bonus is not part of this figure;
    // it appears only in the balance after payment.
    EXPECT_EQ(created.body["amount_cents"], 2000);
    EXPECT_EQ(created.body["payment"]["code_url"], "weixin://wxpay/bizpayurl?pr=ord_0001");

    // The app posts pay-mock with no body at all.
    Reply paid = api.post_empty("/v1/orders/ord_0001/pay-mock", token);
    ASSERT_EQ(paid.status, 200) << paid.raw;
    EXPECT_EQ(paid.body["status"], "paid");
    EXPECT_EQ(api.get("/v1/orders/ord_0001", token).body["status"], "paid");
    EXPECT_EQ(api.credits(token), 100 + 2000 + 100);  // 5 % pack bonus

    // Both payment routes must refuse an order that is already paid, since either one could
    // otherwise credit it a second time.
    for (const char* again : {"/v1/orders/ord_0001/pay-mock", "/v1/orders/ord_0001/pay"}) {
        Reply r = api.post_empty(again, token);
        EXPECT_EQ(r.status, 409) << again;
        EXPECT_EQ(r.body["code"], "E_CONFLICT") << again;
    }
    // The balance is read again because a 409 alone would not show that nothing was added: it is
    // still 100 + 2000 + 100.
    EXPECT_EQ(api.credits(token), 2200);
}

TEST_F(BillingTest, ControlPaymentNotificationAndOrderListing) {
    const std::string token = api.sign_in("b2@x.cn", 0);
    ASSERT_EQ(api.post("/v1/orders", order_body(1000), token).status, 200);
    ASSERT_EQ(api.post("/v1/orders", order_body(10000), token).status, 200);
    // Asking to pay a pending order returns its payment code and does not settle it; the credits
    // come with the control call below.
    Reply repay = api.post_empty("/v1/orders/ord_0002/pay", token);
    EXPECT_EQ(repay.body["payment"]["code_url"], "weixin://wxpay/bizpayurl?pr=ord_0002");

    dc.post_control("orders/paid", {{"order_id", "ord_0002"}});
    // The account began at 0, so this is the purchase alone: 10000 plus a bonus of 15 %, where the
    // 2000 pack in the test above earned 5 %. The pending order for 1000 adds nothing.
    EXPECT_EQ(api.credits(token), 10000 + 1500);
    json items = api.get("/v1/orders", token).body["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["order_id"], "ord_0002");  // newest first
    EXPECT_EQ(items[0]["status"], "paid");
    EXPECT_EQ(items[1]["status"], "pending");

    // Another account sees none of them.
    const std::string other = api.sign_in("b3@x.cn", 0);
    // Another user's order is reported as not found, so the reply does not reveal that the number
    // exists.
    EXPECT_EQ(api.get("/v1/orders/ord_0001", other).body["code"], "E_NOT_FOUND");
    EXPECT_EQ(api.get("/v1/orders", other).body["items"], json::array());
}

TEST_F(BillingTest, OrdersThatCannotBePaid) {
    const std::string token = api.sign_in("b4@x.cn", 0);
    for (int64_t credits : {0, -5}) {
        Reply r = api.post("/v1/orders", order_body(credits), token);
        EXPECT_EQ(r.body["code"], "E_PARAM") << credits;
    }
    EXPECT_FALSE(api.post("/v1/orders", order_body(1000, ""), token).body.contains("payment"));
    // Stays on for the rest of the test, so the next order names a provider and still gets no
    // payment details. The order itself is accepted with 200.
    dc.post_control("switches", {{"payment_down", true}});
    Reply down = api.post("/v1/orders", order_body(1000), token);
    EXPECT_EQ(down.status, 200);
    EXPECT_FALSE(down.body.contains("payment"));
    EXPECT_EQ(api.get("/v1/orders/ord_404", token).status, 404);
}

TEST_F(BillingTest, EstimatesFollowThePriceTable) {
    const std::string token = api.sign_in("e@x.cn", 1000);
    // The rows work out as follows. Video costs 100 a second at 720p and 160 at 1080p, so 5
    // seconds at 1080p make 800; a duration of 0 with no resolution is priced at 500, like 5
    // seconds at 720p. Four "hd" images at 20 make 80, and n = 0 is charged as one plain image at
    // 10. Speech costs 1 per character.
    struct Case {
        json body;
        int64_t credits;
    } cases[] = {
        {{{"kind", "video"}, {"duration_s", 10}, {"resolution", "720p"}}, 1000},
        {{{"kind", "video"}, {"duration_s", 5}, {"resolution", "1080p"}}, 800},
        {{{"kind", "video"}, {"duration_s", 0}, {"resolution", ""}}, 500},
        {{{"kind", "image"}, {"n", 4}, {"quality", "hd"}}, 80},
        {{{"kind", "image"}, {"n", 0}, {"quality", ""}}, 10},
        {{{"kind", "tts"}, {"chars", 12}}, 12},
        {{{"kind", "voice_clone"}}, 500},
        {{{"kind", "llm"}}, 1},
    };
    for (const auto& c : cases) {
        Reply r = api.post("/v1/ai/estimate", c.body, token);
        ASSERT_EQ(r.status, 200) << c.body.dump();
        EXPECT_EQ(r.body["credits"], c.credits) << c.body.dump();
        // The balance stays at 1000 through all the rows, which shows that an estimate charges
        // nothing.
        EXPECT_EQ(r.body["balance"], 1000);
        // The first row costs exactly the balance and must count as sufficient. The opposite
        // answer is covered by the next test, with 299 credits against a price of 300.
        EXPECT_EQ(r.body["sufficient"], c.credits <= 1000) << c.body.dump();
    }
    // Kinds are matched with regard to case: "Image" is refused although "image" is priced above.
    EXPECT_EQ(api.post("/v1/ai/estimate", {{"kind", "Image"}}, token).body["code"], "E_PARAM");
}

TEST_F(BillingTest, AJobIsRefusedOrChargedExactlyAsEstimated) {
    // One credit short of the price: 3 seconds at 100 make 300. Adding a single credit later moves
    // the account from refused to just enough.
    const std::string token = api.sign_in("c@x.cn", 299);
    json video = devcloud_test::job_body("video", "a boat at dawn", 3, "9:16");
    Reply estimate = api.post("/v1/ai/estimate", {{"kind", "video"}, {"duration_s", 3}, {"resolution", "720p"}}, token);
    ASSERT_EQ(estimate.body["credits"], 300);
    EXPECT_FALSE(estimate.body["sufficient"]);

    Reply refused = api.post("/v1/ai/jobs", video, token);
    EXPECT_EQ(refused.status, 402);
    EXPECT_EQ(refused.body["code"], "E_INSUFFICIENT_CREDITS");
    // The refusal must come before a job is recorded, not leave a failed one behind.
    EXPECT_EQ(dc.get_control("jobs")["items"], json::array());

    dc.post_control("credits", {{"email", "c@x.cn"}, {"add", 1}});
    Reply done = api.post("/v1/ai/jobs", video, token);
    // The reply to the post already carries the final status, so the balance can be read next
    // without polling.
    ASSERT_EQ(done.body["status"], "succeeded") << done.raw;
    EXPECT_EQ(api.credits(token), 0);

    json usage = api.get("/v1/ai/usage/summary?days=30", token).body;
    // One call, not two: the attempt refused with 402 does not count as usage.
    EXPECT_EQ(usage["total_calls"], 1);
    EXPECT_EQ(usage["total_credits"], 300);
    ASSERT_EQ(usage["items"].size(), 1u);
    EXPECT_EQ(usage["items"][0]["credits"], 300);
    EXPECT_EQ(usage["items"][0]["day"].get<std::string>().size(), 10u);
    // A negative window is answered with an empty list, while a value that is not a number is an
    // E_PARAM, as the next test shows.
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=-1", token).body["items"], json::array());
}

TEST_F(BillingTest, UsageWindowCountsOnlyRecentDays) {
    const std::string token = api.sign_in("u@x.cn", 0);
    // Seeds usage directly, because a job run by the test could not be dated 40 days back. Two
    // entries fall on the same day so that calls and days cannot be confused.
    dc.post_control("usage/seed", {{"email", "u@x.cn"},
                                   {"items", json::array({{{"days_ago", 0}, {"credits", 5}},
                                                          {{"days_ago", 0}, {"credits", 7}},
                                                          {{"days_ago", 40}, {"credits", 100}}})}});
    json month = api.get("/v1/ai/usage/summary?days=30", token).body;
    EXPECT_EQ(month["total_calls"], 2);
    // 5 + 7 = 12; the entry of 40 days ago is outside the window. With 365 days it is counted too,
    // giving 112.
    EXPECT_EQ(month["total_credits"], 12);
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=365", token).body["total_credits"], 112);
    // Without the parameter the result is 12 again, so the default window must be shorter than 40
    // days.
    EXPECT_EQ(api.get("/v1/ai/usage/summary", token).body["total_credits"], 12);
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=x", token).body["code"], "E_PARAM");
}

}  // namespace

}  // namespace velmora
