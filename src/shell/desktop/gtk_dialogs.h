#pragma once
#include "shell/facilities/platform.h"

#include <gtk/gtk.h>

namespace velmora {

// The native dialogs: GtkFileChooserNative for files (the desktop portal where there is one)
// and GtkMessageDialog for messages. Called from worker threads; the dialogs themselves live
// on the GTK thread, modal to `parent` when there is one.
class GtkDialogs : public facilities::Dialogs {
public:
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
    std::vector<std::string> open(const facilities::OpenDialog& d) override;
    std::optional<std::string> save(const facilities::SaveDialog& d) override;
    void message(const facilities::MessageDialog& d) override;
    bool ask(const facilities::MessageDialog& d) override;

private:
    GtkWindow* parent_;
};

}  // namespace velmora
