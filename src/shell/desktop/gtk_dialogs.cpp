/*
 * Worker threads get their answers from GTK dialogs here: a call posts the building of the dialog
 * to the GTK thread, then blocks on a promise that the dialog's "response" handler fulfils. File
 * choosers share one path that answers with a list of paths, messages another that answers with a
 * bool. Because the caller waits, the promise and the dialog's description can stay on its stack
 * and be captured by reference. The GTK loop must be running, and the caller must not be the GTK
 * thread, which would then wait for itself.
 */
#include "shell/desktop/gtk_dialogs.h"

#include "shell/desktop/ui_thread.h"

#include <cctype>
#include <filesystem>
#include <future>
#include <memory>

namespace velmora {

namespace {
using facilities::FileFilter;

// "*.[pP][nN][gG]": GTK 3 patterns match case-sensitively, extensions should not.
std::string any_case_pattern(const std::string& extension) {
    // "*" stands for any file, so it gets no "*." in front, which would leave out names without a
    // dot.
    if (extension == "*") return "*";
    std::string pattern = "*.";
    // Letters become a set of both cases and glob characters a set of one, so "mp4" gives
    // "*.[mM][pP]4". The byte is unsigned because std::isalpha is undefined for negative values.
    for (unsigned char c : extension) {
        if (std::isalpha(c))
            pattern += {'[', static_cast<char>(std::tolower(c)), static_cast<char>(std::toupper(c)), ']'};
        else if (c == '[' || c == ']' || c == '*' || c == '?') pattern += {'[', static_cast<char>(c), ']'};
        else pattern.push_back(static_cast<char>(c));
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    // The list and the names in it are the caller's to free: each name once it is copied, the
    // nodes after the walk.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f; f = f->next) {
        paths.emplace_back(static_cast<char*>(f->data));
        g_free(f->data);
    }
    g_slist_free(files);
    return paths;
}

// Any response but accept gives an empty list, so closing the chooser counts as cancelling. The
// paths are read before set_value wakes the waiting thread; from then on `done` may be gone with
// that thread's stack and must not be touched. The unref drops the reference the chooser was
// created with.
void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer done) {
    static_cast<std::promise<std::vector<std::string>>*>(done)->set_value(
        response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(dialog)) : std::vector<std::string>{});
    g_object_unref(dialog);
}

// Shows a file chooser and fulfils `done` with the chosen paths (none when cancelled).
void run_chooser(GtkFileChooserNative* native, std::promise<std::vector<std::string>>* done) {
    g_signal_connect(native, "response", G_CALLBACK(chooser_answered), done);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

GtkMessageType message_type(facilities::MessageKind kind) {
    switch (kind) {
    case facilities::MessageKind::Warning:
        return GTK_MESSAGE_WARNING;
    case facilities::MessageKind::Error:
        return GTK_MESSAGE_ERROR;
    case facilities::MessageKind::Info:
        break;
    }
    return GTK_MESSAGE_INFO;
}

// Escape or the close button gives a response other than OK, hence false.
void message_answered(GtkDialog* dialog, gint response, gpointer done) {
    static_cast<std::promise<bool>*>(done)->set_value(response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A message dialog with OK (and Cancel when asking); true when the user chose OK.
bool run_message(GtkWindow* parent, const facilities::MessageDialog& d, bool asking) {
    std::promise<bool> done;
    ui_thread::post([&] {
        // The text goes through "%s" so that a percent sign in it is not taken for a format.
        GtkWidget* dialog = gtk_message_dialog_new(
            parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            message_type(d.kind), GTK_BUTTONS_NONE, "%s", d.message.c_str());
        if (d.title) gtk_window_set_title(GTK_WINDOW(dialog), d.title->c_str());
        if (asking)
            gtk_dialog_add_button(GTK_DIALOG(dialog), d.cancel_label.value_or("_Cancel").c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), d.ok_label.value_or("_OK").c_str(), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        g_signal_connect(dialog, "response", G_CALLBACK(message_answered), &done);
        gtk_widget_show(dialog);
    });
    return done.get_future().get();
}
}  // namespace

std::vector<std::string> GtkDialogs::open(const facilities::OpenDialog& d) {
    std::promise<std::vector<std::string>> done;
    ui_thread::post([&] {
        const auto action = d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkFileChooserNative* native =
            gtk_file_chooser_native_new(d.title ? d.title->c_str() : nullptr, parent_, action, "_Open", "_Cancel");
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(native), d.multiple);
        if (!d.directory) add_filters(GTK_FILE_CHOOSER(native), d.filters);
        run_chooser(native, &done);
    });
    return done.get_future().get();
}

std::optional<std::string> GtkDialogs::save(const facilities::SaveDialog& d) {
    std::promise<std::vector<std::string>> done;
    ui_thread::post([&] {
        GtkFileChooserNative* native = gtk_file_chooser_native_new(d.title ? d.title->c_str() : nullptr, parent_,
                                                                   GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (d.default_path) {
            const std::filesystem::path given(*d.default_path);
            // "/home/a/clip.mp4" sets both folder and name, "/tmp/" only the folder, and a
            // relative "sub/clip.mp4" only the name "clip.mp4".
            if (given.is_absolute() && given.has_parent_path())
                gtk_file_chooser_set_current_folder(chooser, given.parent_path().c_str());
            if (given.has_filename()) gtk_file_chooser_set_current_name(chooser, given.filename().c_str());
        }
        add_filters(chooser, d.filters);
        run_chooser(native, &done);
    });
    auto paths = done.get_future().get();
    // Empty means cancelled; a save chooser selects one file, so the first path is the whole
    // answer.
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

void GtkDialogs::message(const facilities::MessageDialog& d) { run_message(parent_, d, false); }

bool GtkDialogs::ask(const facilities::MessageDialog& d) { return run_message(parent_, d, true); }

}  // namespace velmora
