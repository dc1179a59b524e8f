/*
 * Lists, reads, pays and creates credit orders through authenticated requests to the cloud
 * service. No order is kept locally: each function builds its path or body and returns the reply.
 */
#include "commands/billing/billing.h"

namespace velmora {

namespace {
// Both payment paths and the plain read build on this, so the id is prepared for a URL in one
// place.
std::string order_path(const std::string& order_id) { return "/v1/orders/" + cloud::path_segment(order_id); }
}  // namespace

OJson orders_list(AppState& app) { return billing::client(app).authed("GET", "/v1/orders"); }

OJson order_get(AppState& app, const std::string& order_id) {
    return billing::client(app).authed("GET", order_path(order_id));
}

OJson order_pay(AppState& app, const std::string& order_id) {
    return billing::client(app).authed("POST", order_path(order_id) + "/pay");
}

OJson order_pay_mock(AppState& app, const std::string& order_id) {
    return billing::client(app).authed("POST", order_path(order_id) + "/pay-mock");
}

OJson order_create_credits(AppState& app, int64_t credits, const std::optional<std::string>& provider) {
    // Replaces only a missing provider; an empty one is sent as given.
    const std::string pay_provider = provider.value_or("wechat");
    const CloudClient client = billing::client(app);
    return client.authed("POST", "/v1/orders",
                         Json{{"credits", credits}, {"pay_provider", pay_provider}, {"type", "credits"}});
}

}  // namespace velmora
