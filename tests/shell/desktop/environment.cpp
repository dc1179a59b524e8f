// Every window test runs on a private X display with its own session bus.
#include "virtual_display.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>

namespace velmora {

namespace {
class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display at " << display_->name();
    }
    void TearDown() override {
        // GLib ends a process whose session bus goes away; this one outlives its private bus.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        display_.reset();
    }

private:
    std::unique_ptr<VirtualDisplay> display_;
};
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);
}  // namespace

}  // namespace velmora
