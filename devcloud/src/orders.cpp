/*
 * Settles credit orders and renders them as JSON. mark_order_paid changes the order and its
 * owner's balance in memory only, so the caller must hold the cloud lock and commit afterwards.
 * order_view reads the order and changes nothing.
 */
#include "orders.h"

#include "api_error.h"
#include "clock.h"

namespace devcloud {

void mark_order_paid(Cloud& cloud, Order& order) {
    if (order.status != "pending") throw ApiError(409, "E_CONFLICT", "order is " + order.status + ", not pending");
    // The owner is looked up before the first write, so a missing owner leaves the order pending
    // and no credits move.
    auto user = cloud.state().users.find(order.user_id);
    if (user == cloud.state().users.end()) throw not_found("order owner not found");
    order.status = "paid";
    order.paid_ms = now_ms();
    user->second.credits += order.credits + order.bonus_credits;
}

nlohmann::json order_view(const Order& o, bool with_payment) {
    nlohmann::json v = {{"order_id", o.id},
                        {"status", o.status},
                        {"type", o.type},
                        {"credits", o.credits},
                        {"bonus_credits", o.bonus_credits},
                        {"amount_cents", o.amount_cents},
                        {"pay_provider", o.pay_provider},
                        {"created_at", iso_utc(o.created_ms)}};
    // A paid_ms of 0 means not yet paid, and the key is then left out.
    if (o.paid_ms) v["paid_at"] = iso_utc(o.paid_ms);
    if (with_payment && o.payable && o.status == "pending")
        v["payment"] = {{"provider", o.pay_provider}, {"code_url", "weixin://wxpay/bizpayurl?pr=" + o.id}};
    return v;
}

}  // namespace devcloud
