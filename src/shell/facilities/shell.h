#pragma once
#include "app/dispatcher.h"
#include "shell/facilities/platform.h"
#include "shell/updater/updater.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::facilities {

// The shell's facilities the page calls beside the commands ("__shell/<name>"): version,
// Downloads directory, reveal, opener, dialogs, window, restart and self-update. Every
// failure rejects with a plain text, as a shell refusal does.
class Shell {
public:
    // `dialogs` is asked at the first dialog (it may answer null) and `window` may be null,
    // where the transport has none.
    using DialogsSource = std::function<std::shared_ptr<Dialogs>()>;
    Shell(States states, updater::Config update_config, DialogsSource dialogs, Window* window);

    // Runs a facility on the calling thread.
    Outcome run(const std::string& name, const Json& arguments);
    // The same on a worker thread, as dialogs and downloads block.
    void dispatch(const std::string& name, Json arguments, std::function<void(Outcome)> reply);

private:
    using Handler = OJson (Shell::*)(const Call&);
    static Handler find(const std::string& name);

    OJson app_version(const Call& c);
    OJson downloads_dir(const Call& c);
    OJson reveal(const Call& c);
    OJson open_url(const Call& c);
    OJson dialog_open(const Call& c);
    OJson dialog_save(const Call& c);
    OJson dialog_message(const Call& c);
    OJson dialog_ask(const Call& c);
    OJson window_drag(const Call& c);
    OJson window_toggle_maximize(const Call& c);
    OJson restart(const Call& c);
    OJson update_check(const Call& c);
    OJson update_install(const Call& c);

    Dialogs& dialogs() const;
    Window& window() const;

    States states_;
    updater::Updater updater_;
    DialogsSource dialogs_;
    Window* window_;
};
}  // namespace velmora::facilities
