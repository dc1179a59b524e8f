/*
 * Connects the order commands' names with the functions that relay them to the service. The
 * adapters only unpack arguments and add the application state.
 */
#include "commands/billing/billing.h"
#include "commands/command_tables.h"

namespace velmora {

namespace {
const CommandSpec kCommands[] = {
    {"orders_list", [](const Call& c) -> OJson { return orders_list(c.app()); }},
    {"order_get",
     [](const Call& c) -> OJson {
         auto order_id = c.arg<std::string>("orderId");
         return order_get(c.app(), order_id);
     }},
    {"order_pay",
     [](const Call& c) -> OJson {
         auto order_id = c.arg<std::string>("orderId");
         return order_pay(c.app(), order_id);
     }},
    {"order_pay_mock",
     [](const Call& c) -> OJson {
         auto order_id = c.arg<std::string>("orderId");
         return order_pay_mock(c.app(), order_id);
     }},
    {"order_create_credits",
     [](const Call& c) -> OJson {
         // Credits are read as a 64-bit integer, the type the order function takes, so no
         // narrowing happens on the way.
         auto credits = c.arg<int64_t>("credits");
         // Stays unset when left out; order_create_credits then picks "wechat".
         auto provider = c.opt<std::string>("provider");
         return order_create_credits(c.app(), credits, provider);
     }},
};
}  // namespace

std::span<const CommandSpec> command_tables::billing() { return kCommands; }

}  // namespace velmora
