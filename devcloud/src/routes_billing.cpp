// Orders for credits, cost estimates and the usage summary.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "json_fields.h"
#include "orders.h"
#include "pricing.h"
#include "routes.h"

#include <algorithm>

namespace devcloud {
namespace {

using nlohmann::json;

// The ceiling also keeps the bonus arithmetic small: 10,000,000 * 25 is far inside the int64_t
// range.
constexpr int64_t kMaxOrderCredits = 10'000'000;

// Another user's order gives the same 404 as a missing one, so a reply does not reveal that the id
// exists. The result refers into the shared map, so the caller must hold the lock while using it.
Order& user_order(Cloud& cloud, const User& u, const std::string& id) {
    auto it = cloud.state().orders.find(id);
    if (it == cloud.state().orders.end() || it->second.user_id != u.id) throw not_found("order not found");
    return it->second;
}

int64_t days_param(const Call& call) {
    // Without the parameter the window is 30 days. Negative numbers are accepted here and left to
    // the caller.
    if (!call.req.has_param("days")) return 30;
    const std::string text = call.req.get_param_value("days");
    try {
        size_t used = 0;
        int64_t v = std::stoll(text, &used);
        // stoll stops at the first character it cannot use: "7x" gives 7 with used at 1 of 2
        // characters, and falls through to the error. Text with no number, or one out of range,
        // makes stoll throw and ends at the same error.
        if (used == text.size()) return v;
    } catch (const std::exception&) {}
    throw param_error("days must be an integer");
}

}  // namespace

void add_billing_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.post(s.api("/v1/orders"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        User& u = cloud.authenticate(call.bearer());
        const json& b = call.object();
        const int64_t credits = fields::integer(b, "credits");
        const std::string type = fields::text_or(b, "type", "credits");
        const std::string provider = fields::text_or(b, "pay_provider", "wechat");
        if (type != "credits") throw param_error("type must be credits");
        if (credits <= 0 || credits > kMaxOrderCredits)
            throw param_error("credits must be from 1 to " + std::to_string(kMaxOrderCredits));
        Order o;
        // The number is drawn after the checks, so a refused request does not use one up.
        o.id = next_id("ord", cloud.state().counters.order);
        o.user_id = u.id;
        o.credits = credits;
        // The bonus is fixed now and stored, and payment later adds the stored amount: 10000
        // credits carry 1500 more.
        o.bonus_credits = pricing::bonus_for(credits);
        o.amount_cents = credits;  // one credit costs one fen
        o.pay_provider = provider;
        // Another provider's name is accepted, but such an order is not payable and its view has
        // no payment part.
        o.payable = provider == "wechat" && !cloud.dev().payment_down;
        o.created_ms = now_ms();
        cloud.state().orders[o.id] = o;
        cloud.commit();
        call.reply(200, order_view(o, true));
    });

    r.get(s.api("/v1/orders"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        std::vector<const Order*> mine;
        for (const auto& [id, o] : cloud.state().orders)
            if (o.user_id == u.id) mine.push_back(&o);
        // Newest first; orders from the same millisecond are ordered by id, so the listing does
        // not vary between calls. The pointers refer into the map and hold only under the lock.
        std::sort(mine.begin(), mine.end(), [](const Order* a, const Order* b) {
            return a->created_ms != b->created_ms ? a->created_ms > b->created_ms : a->id > b->id;
        });
        json items = json::array();
        for (const Order* o : mine) items.push_back(order_view(*o, false));
        call.reply(200, {{"items", items}});
    });

    r.get(s.api("/v1/orders/([^/]+)"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        Order& o = user_order(cloud, u, call.param(1));
        const int auto_pay = cloud.options().auto_pay_polls;
        // Reading a pending order can pay it. With auto_pay_polls at 3, two reads show it pending
        // and the third marks it paid. The conditions stop at the first false one, so polls does
        // not advance when the option is off or the order is no longer pending.
        if (auto_pay > 0 && o.status == "pending" && ++o.polls >= auto_pay) mark_order_paid(cloud, o);
        cloud.commit();
        call.reply(200, order_view(o, true));
    });

    r.post(s.api("/v1/orders/([^/]+)/pay"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        Order& o = user_order(cloud, u, call.param(1));
        if (o.status != "pending") throw ApiError(409, "E_CONFLICT", "order is " + o.status + ", not pending");
        // Worked out afresh, since the payment channel may have failed or recovered after the
        // order was created.
        o.payable = o.pay_provider == "wechat" && !cloud.dev().payment_down;
        cloud.commit();
        json v = order_view(o, true);
        json reply = {{"order_id", o.id}, {"amount_cents", o.amount_cents}};
        // order_view leaves the key out for an order that is not payable; the reply then has just
        // the id and the amount.
        if (v.contains("payment")) reply["payment"] = v["payment"];
        call.reply(200, reply);
    });

    r.post(s.api("/v1/orders/([^/]+)/pay-mock"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        Order& o = user_order(cloud, u, call.param(1));
        // A second call finds the order paid and throws 409, so the credits are added only once.
        mark_order_paid(cloud, o);
        cloud.commit();
        call.reply(200, order_view(o, false));
    });

    r.post(s.api("/v1/ai/estimate"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        const json& b = call.object();
        pricing::Request req;
        req.kind = fields::text(b, "kind");
        // Zero stands for a field that was not sent, and price gives it a meaning: a video with
        // neither duration nor resolution costs 5 * 100 = 500, an image request counts as one
        // image, and no characters cost nothing.
        req.duration_s = fields::integer_or(b, "duration_s", 0);
        req.n = fields::integer_or(b, "n", 0);
        req.chars = fields::integer_or(b, "chars", 0);
        req.resolution = fields::text_or(b, "resolution", "");
        req.quality = fields::text_or(b, "quality", "");
        auto credits = pricing::price(req);
        if (!credits) throw param_error("unknown kind " + req.kind);
        call.reply(
            200,
            {{"kind", req.kind}, {"credits", *credits}, {"sufficient", *credits <= u.credits}, {"balance", u.credits}});
    });

    r.get(s.api("/v1/ai/usage/summary"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        const User& u = cloud.authenticate(call.bearer());
        const int64_t days = days_param(call);
        // The clamp keeps a huge days value from overflowing the product. The window runs back
        // from this moment and not from midnight, and the reply still shows days as it was asked
        // for.
        const int64_t since = now_ms() - std::clamp<int64_t>(days, 0, 100'000) * kDayMs;
        json items = json::array();
        int64_t calls = 0, credits = 0;
        // With 0 days since equals the current time, and an entry made in this same millisecond
        // would still pass the filter; skipping the loop keeps the summary empty.
        if (days > 0) {
            for (const auto& item : cloud.state().ledger) {
                if (item.user_id != u.id || item.at_ms < since) continue;
                items.push_back(
                    {{"day", day_utc(item.at_ms)}, {"credits", item.credits}, {"kind", item.kind}, {"ref", item.ref}});
                ++calls;
                credits += item.credits;
            }
        }
        call.reply(200, {{"days", days}, {"total_calls", calls}, {"total_credits", credits}, {"items", items}});
    });
}

}  // namespace devcloud
