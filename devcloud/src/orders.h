#pragma once
#include "cloud.h"

#include <nlohmann/json.hpp>

namespace devcloud {

// Payment notification: the order turns paid and its credits (with the pack bonus) are added.
// Refuses an order that is not pending with 409 "E_CONFLICT".
void mark_order_paid(Cloud& cloud, Order& order);

// The order as the service shows it; a pending, payable order carries its payment QR text.
nlohmann::json order_view(const Order& o, bool with_payment);

}  // namespace devcloud
