/*
 * Runs the page's facility calls: dispatch moves a call to a worker thread, run looks up its
 * handler by name, and the handler's JSON becomes the body of the outcome. Handlers report failure
 * by throwing, which run turns into a rejection carrying the exception's text. Those that need a
 * display go through dialogs() or window(), which throw Refused when there is none.
 */
#include "shell/facilities/shell.h"

#include "core/runtime.h"
#include "shell/facilities/app_context.h"
#include "shell/facilities/downloads.h"
#include "shell/facilities/opener.h"

#include <utility>

namespace velmora::facilities {
namespace {
// A filter list as the page sends it: [{name, extensions:[...]}].
struct Filters {
    std::vector<FileFilter> items;

    // Both fields are required, and a missing one is named in the error. The checks come before
    // at(), whose own exception would give the page a JSON library message instead.
    static FileFilter read_one(const Json& v) {
        if (!v.is_object()) args::invalid_type(v, "struct FileFilter");
        for (const char* key : {"name", "extensions"})
            if (!v.contains(key)) throw args::ReadError(std::string("missing field `") + key + "`");
        return {args::read_string(v.at("name")), args::read_string_list(v.at("extensions"))};
    }
    static Filters read_json(const Json& v) {
        if (!v.is_array()) args::invalid_type(v, "a sequence");
        Filters f;
        for (const auto& e : v) f.items.push_back(read_one(e));
        return f;
    }
};

// An absent filter list becomes an empty one, so dialogs need not tell the two apart.
std::vector<FileFilter> filters_of(const Call& c) {
    auto f = c.opt<Filters>("filters");
    return f ? std::move(f->items) : std::vector<FileFilter>{};
}

// A missing kind means info, but an unknown one is refused rather than shown as something else.
MessageKind kind_of(const std::optional<std::string>& kind) {
    if (!kind || *kind == "info") return MessageKind::Info;
    if (*kind == "warning") return MessageKind::Warning;
    if (*kind == "error") return MessageKind::Error;
    throw Refused("unknown message kind `" + *kind + "`: expected info, warning or error");
}

// Shared by the message and the asking dialog; only `message` is read as a required argument.
MessageDialog message_of(const Call& c) {
    MessageDialog d;
    d.title = c.opt<std::string>("title");
    d.message = c.arg<std::string>("message");
    d.kind = kind_of(c.opt<std::string>("kind"));
    d.ok_label = c.opt<std::string>("okLabel");
    d.cancel_label = c.opt<std::string>("cancelLabel");
    return d;
}

// Download progress, at most about a hundred events per download.
class ProgressEvents {
public:
    // Holds the handle by reference, so the handle must outlive this object.
    explicit ProgressEvents(const AppHandle& handle) : handle_(handle) {}
    void operator()(uint64_t downloaded, uint64_t total) {
        // An event needs at least 1% of the total or 256 KiB of progress, whichever is larger. A
        // 10 MiB download uses 256 KiB, so it sends at most 40 events; a 100 MiB one steps by
        // about 1 MiB.
        const uint64_t step = std::max<uint64_t>(total / 100, 256 * 1024);
        // The final call, where downloaded equals total, passes whatever the step, so the page
        // sees the end.
        if (downloaded != total && downloaded - last_ < step) return;
        // Drops a repeated value, such as a second report of the final size.
        if (downloaded == last_) return;
        last_ = downloaded;
        handle_.emit("update_progress", Json{{"downloaded", downloaded}, {"total", total}});
    }

private:
    const AppHandle& handle_;
    uint64_t last_ = 0;
};
}  // namespace

// The window is borrowed, not owned, and must stay alive as long as calls can reach it.
Shell::Shell(States states, updater::Config update_config, DialogsSource dialogs, Window* window)
    : states_(std::move(states)), updater_(std::move(update_config)), dialogs_(std::move(dialogs)), window_(window) {}

// Returns null for an unknown name. A new facility needs a row here besides its method, or run
// rejects it.
Shell::Handler Shell::find(const std::string& name) {
    static const std::pair<const char*, Handler> table[] = {
        {"app_version", &Shell::app_version},
        {"downloads_dir", &Shell::downloads_dir},
        {"reveal", &Shell::reveal},
        {"open_url", &Shell::open_url},
        {"dialog_open", &Shell::dialog_open},
        {"dialog_save", &Shell::dialog_save},
        {"dialog_message", &Shell::dialog_message},
        {"dialog_ask", &Shell::dialog_ask},
        {"window_drag", &Shell::window_drag},
        {"window_toggle_maximize", &Shell::window_toggle_maximize},
        {"restart", &Shell::restart},
        {"update_check", &Shell::update_check},
        {"update_install", &Shell::update_install},
    };
    for (const auto& [n, handler] : table)
        if (name == n) return handler;
    return nullptr;
}

Outcome Shell::run(const std::string& name, const Json& arguments) {
    const Handler handler = find(name);
    if (!handler) return {Outcome::Kind::Rejected, "unknown shell facility `" + name + "`"};
    try {
        // Built inside the try block, so a failure while preparing the arguments is also returned
        // as a rejection.
        const Call call(name, arguments, states_);
        // Paths can hold bytes that are not UTF-8. The replace handler writes a replacement
        // character for them, where the default one would throw and lose the answer.
        return {Outcome::Kind::Resolved, (this->*handler)(call).dump(-1, ' ', false, Json::error_handler_t::replace)};
    } catch (const std::exception& e) { return {Outcome::Kind::Rejected, e.what()}; }
}

// The task captures `this`, so the Shell must outlive every call it has started. `reply` normally
// runs on the worker thread.
void Shell::dispatch(const std::string& name, Json arguments, std::function<void(Outcome)> reply) {
    try {
        // `arguments` is moved but `reply` is copied, because the handler below still needs it
        // when no thread can be started.
        Runtime::shared().spawn([this, name, arguments = std::move(arguments), reply] { reply(run(name, arguments)); });
    } catch (const Runtime::NoThread& e) { reply(Outcome::no_thread(name, e)); }
}

// The source is asked again on each call, so its answer may change while the program runs. A
// missing source and a null answer are refused alike.
Dialogs& Shell::dialogs() const {
    Dialogs* dialogs = dialogs_ ? dialogs_().get() : nullptr;
    if (!dialogs) throw Refused("dialogs need a display, and this Velmora runs without one");
    return *dialogs;
}

Window& Shell::window() const {
    if (!window_) throw Refused("only the desktop window can do this");
    return *window_;
}

OJson Shell::app_version(const Call&) { return app_context::kVersion; }

// The qualification is needed: inside the class the plain name would find this method, not the
// free function.
OJson Shell::downloads_dir(const Call&) { return facilities::downloads_dir().string(); }

OJson Shell::reveal(const Call& c) {
    const auto path = c.arg<std::string>("path");
    opener::reveal(path);
    return nullptr;
}

OJson Shell::open_url(const Call& c) {
    const auto url = c.arg<std::string>("url");
    opener::open_url(url);
    return nullptr;
}

OJson Shell::dialog_open(const Call& c) {
    OpenDialog d;
    d.title = c.opt<std::string>("title");
    d.directory = c.opt<bool>("directory").value_or(false);
    d.multiple = c.opt<bool>("multiple").value_or(false);
    d.filters = filters_of(c);
    const auto paths = dialogs().open(d);
    // Cancelling gives null in both modes. Otherwise `multiple` decides the shape: an array even
    // for one path, or else a single string.
    if (paths.empty()) return nullptr;
    if (d.multiple) return paths;
    return paths.front();
}

OJson Shell::dialog_save(const Call& c) {
    SaveDialog d;
    d.title = c.opt<std::string>("title");
    d.default_path = c.opt<std::string>("defaultPath");
    d.filters = filters_of(c);
    const auto path = dialogs().save(d);
    // A cancelled dialog becomes JSON null, never an empty string.
    return path ? OJson(*path) : OJson(nullptr);
}

OJson Shell::dialog_message(const Call& c) {
    const MessageDialog d = message_of(c);
    dialogs().message(d);
    return nullptr;
}

OJson Shell::dialog_ask(const Call& c) {
    const MessageDialog d = message_of(c);
    return dialogs().ask(d);
}

OJson Shell::window_drag(const Call&) {
    window().start_drag();
    return nullptr;
}

OJson Shell::window_toggle_maximize(const Call&) {
    window().toggle_maximize();
    return nullptr;
}

OJson Shell::restart(const Call&) {
    window().restart();
    return nullptr;
}

// Null means there is no release to offer. An offer always carries all three keys, with notes and
// date null when the release lacks them.
OJson Shell::update_check(const Call&) {
    const auto release = updater_.check();
    if (!release) return nullptr;
    OJson offer = {{"version", release->version}, {"notes", nullptr}, {"date", nullptr}};
    if (release->notes) offer["notes"] = *release->notes;
    if (release->date) offer["date"] = *release->date;
    return offer;
}

OJson Shell::update_install(const Call&) {
    ProgressEvents progress(*states_.handle);
    // Passed by reference so that the last reported position stays in this one object even if the
    // updater copies its callback.
    updater_.install(std::ref(progress));
    return nullptr;
}
}  // namespace velmora::facilities
