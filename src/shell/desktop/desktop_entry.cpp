#include "shell/desktop_entry.h"

#include "core/executables.h"
#include "shell/desktop/gtk_dialogs.h"
#include "shell/desktop/main_window.h"
#include "shell/facilities/app_context.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <glib-unix.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {
bool display_named() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

gboolean quit_on_signal(gpointer) {
    std::cerr << "velmora: stopped by a signal\n";
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

// `velmora serve` shows its dialogs natively when a display is there: GTK then runs on a
// thread of its own, started by the first dialog.
std::shared_ptr<facilities::Dialogs> dialogs_for_serve() {
    static const std::shared_ptr<facilities::Dialogs> dialogs = []() -> std::shared_ptr<facilities::Dialogs> {
        if (!display_named()) return nullptr;
        auto ready = std::make_shared<std::promise<bool>>();
        std::thread([ready] {
            const bool ok = gtk_init_check(nullptr, nullptr);
            ready->set_value(ok);
            if (ok) gtk_main();
        }).detach();
        if (!ready->get_future().get()) return nullptr;
        return std::make_shared<GtkDialogs>(nullptr);
    }();
    return dialogs;
}

// This file is linked whenever the window is (the entry point calls into it), so the serve
// transport learns here that native dialogs exist.
[[maybe_unused]] const bool serve_dialogs_registered = (facilities::register_serve_dialogs(dialogs_for_serve), true);
}  // namespace

namespace desktop {

bool available() { return display_named() && gtk_init_check(nullptr, nullptr); }

int run(int, char** argv, StartSession start) {
    const std::filesystem::path exe = executables::program_path();  // before an update moves it
    updater::Config update_config;
    try {
        update_config = app_context::updater_config(exe.parent_path());
    } catch (const std::exception& e) {
        std::cerr << "velmora: cannot build the application context: " << e.what() << "\n";
        return 101;
    }
    g_set_application_name(app_context::kProductName);

    bool restart = false;
    {
        // The application starts on a thread of its own while WebKit sets up the window's view.
        std::future<std::unique_ptr<Session>> starting = std::async(std::launch::async, start.start);
        std::unique_ptr<Session> session;
        {
            MainWindow window(
                start.data_dir() / "webview",
                [&]() -> const Dispatcher& {
                    session = starting.get();
                    return session->dispatcher();
                },
                std::move(update_config));
            const guint sigint = g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
            const guint sigterm = g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
            window.show();
            gtk_main();
            g_source_remove(sigint);
            g_source_remove(sigterm);
            restart = window.restart_requested();
        }
    }  // the session ends here: the exit hook runs and the data directory is free for a new process

    if (!restart) return 0;
    ::execv(exe.c_str(), argv);
    std::cerr << "velmora: cannot start again: " << std::strerror(errno) << "\n";
    return 1;
}
}  // namespace desktop

}  // namespace velmora
