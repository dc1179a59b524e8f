#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What only a windowing system can do for the shell facilities. The desktop window offers
// all of it; `velmora serve` offers the dialogs where a display exists and nothing else.
namespace velmora::facilities {

// A facility call the shell will not or cannot carry out; its text goes to the page as the
// call's plain-text rejection.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without dots; "*" for any file
};

struct OpenDialog {
    std::optional<std::string> title;
    bool directory = false;
    bool multiple = false;
    std::vector<FileFilter> filters;
};

struct SaveDialog {
    std::optional<std::string> title;
    std::optional<std::string> default_path;  // a file name, or a path whose folder opens first
    std::vector<FileFilter> filters;
};

enum class MessageKind { Info, Warning, Error };

struct MessageDialog {
    std::optional<std::string> title;
    std::string message;
    MessageKind kind = MessageKind::Info;
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;  // the asking form only
};

// Native dialogs; each call blocks its (worker) thread until the user answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::vector<std::string> open(const OpenDialog& d) = 0;  // empty: cancelled
    virtual std::optional<std::string> save(const SaveDialog& d) = 0;
    virtual void message(const MessageDialog& d) = 0;
    virtual bool ask(const MessageDialog& d) = 0;  // true only for the OK button
};

// The main window and the process, as the page may act on them.
class Window {
public:
    virtual ~Window() = default;
    virtual void start_drag() = 0;
    virtual void toggle_maximize() = 0;
    // Ends the event loop; the exit hook runs and the same executable starts again.
    virtual void restart() = 0;
};

// Native dialogs for `velmora serve`: the desktop build registers a provider, which answers
// none when there is no display to show them on.
using DialogsProvider = std::shared_ptr<Dialogs> (*)();
void register_serve_dialogs(DialogsProvider provider);
std::shared_ptr<Dialogs> serve_dialogs();
}  // namespace velmora::facilities
