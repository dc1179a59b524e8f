/*
 * Composes a prompt in two passes over the same input: labelled text segments joined by newlines,
 * then at most one reference image per asset. Both passes group assets by kind, so the order of
 * the picks matters only within a kind. Stored image lists are read strictly, but an unreadable
 * one just leaves its asset without an image and does not stop the composition.
 */
#include "services/composer.h"

#include "core/json_depth.h"
#include "core/text.h"

#include <algorithm>
#include <set>

namespace velmora::composer {
namespace {

// Repeating one of these within an entry makes the list unreadable; other members are ignored,
// repeated or not.
constexpr const char* kRefMembers[] = {"path", "view", "primary"};

bool is_ref_member(const std::string& key) {
    return std::any_of(std::begin(kRefMembers), std::end(kRefMembers), [&](const char* m) { return key == m; });
}

// Parses the list and reports whether an entry object names one of its own members twice
// (the parsed value keeps only the last, so the repetition must be caught while parsing).
std::optional<Json> parse_list(std::string_view text) {
    struct Level {
        bool object;
        std::set<std::string> keys;
    };
    // One level per open object or array, pushed on start and popped on end. In
    // [{"path":"a","path":"b"}] both keys arrive with two levels open, and the second insert
    // fails. Keys of an object nested deeper see three or more levels and are left alone.
    std::vector<Level> levels;
    bool repeated = false;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            levels.push_back({true, {}});
            break;
        case Json::parse_event_t::array_start:
            levels.push_back({false, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            levels.pop_back();
            break;
        case Json::parse_event_t::key:
            // Only the entries themselves (objects directly inside the top array) count.
            if (levels.size() == 2 && !levels[0].object && is_ref_member(parsed.get<std::string>()) &&
                !levels[1].keys.insert(parsed.get<std::string>()).second)
                repeated = true;
            break;
        case Json::parse_event_t::value:
            break;
        }
        // False would make the parser drop the value, so a repetition is only flagged here and
        // judged after the parse.
        return true;
    };
    // Tested on the raw text, before the parser builds anything from it.
    if (json_too_deep(text)) return std::nullopt;
    // The last argument turns exceptions off: malformed or trailing text comes back as a discarded
    // value.
    Json value = Json::parse(text.begin(), text.end(), watch, false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

// A null view counts as absent, but a null primary is not a boolean and refuses the entry.
std::optional<RefEntry> entry_from_object(const Json& e) {
    RefEntry r;
    auto path = e.find("path");
    if (path == e.end() || !path->is_string()) return std::nullopt;
    r.path = path->get<std::string>();
    if (auto view = e.find("view"); view != e.end() && !view->is_null()) {
        if (!view->is_string()) return std::nullopt;
        r.view = view->get<std::string>();
    }
    if (auto primary = e.find("primary"); primary != e.end()) {
        if (!primary->is_boolean()) return std::nullopt;
        r.primary = primary->get<bool>();
    }
    return r;
}

// The positional form: path, then view, then primary; the last two may be left off.
std::optional<RefEntry> entry_from_array(const Json& e) {
    // The emptiness test must come before e[0], since indexing past the end of a const array is
    // undefined. To give primary without a view, null holds the place: ["a.png", null, true].
    if (e.empty() || e.size() > 3 || !e[0].is_string()) return std::nullopt;
    RefEntry r;
    r.path = e[0].get<std::string>();
    if (e.size() > 1 && !e[1].is_null()) {
        if (!e[1].is_string()) return std::nullopt;
        r.view = e[1].get<std::string>();
    }
    if (e.size() > 2) {
        if (!e[2].is_boolean()) return std::nullopt;
        r.primary = e[2].get<bool>();
    }
    return r;
}

std::string with_variant(std::string text, const AssetInput& a) {
    if (a.variant) text += " " + text::trim(*a.variant);
    return text;
}

std::string join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Blank text adds no segment, so no label stands alone in the prompt.
void add_if_given(std::vector<Segment>& out, const char* kind, const char* label, const std::string& raw) {
    std::string trimmed = text::trim(raw);
    if (!trimmed.empty()) out.push_back({kind, label + trimmed});
}

// Characters share one segment and props another, while each scene gets its own. The order of the
// pushes is the order of the final text, with the negative part last. An asset of any other kind
// adds nothing.
std::vector<Segment> build_segments(const ComposeInput& in) {
    std::vector<Segment> out;
    add_if_given(out, "style", "[风格] ", in.style);

    std::vector<std::string> characters, props;
    for (const auto& a : in.assets) {
        // Name "A", description "tall" and variant "smiling" give "角色A: tall smiling".
        if (a.kind == "character")
            characters.push_back(with_variant("角色" + a.name + ": " + text::trim(a.desc_prompt), a));
        if (a.kind == "prop") props.push_back(text::trim(a.desc_prompt));
    }
    if (!characters.empty()) out.push_back({"character", "[角色] " + join(characters, "; ")});

    add_if_given(out, "action", "[画面] ", in.action);

    for (const auto& a : in.assets)
        if (a.kind == "scene") out.push_back({"scene", with_variant("[场景] " + text::trim(a.desc_prompt), a)});

    if (!props.empty()) out.push_back({"prop", "[道具] " + join(props, "; ")});
    if (in.dialogue) add_if_given(out, "dialogue", "[对白] ", *in.dialogue);
    add_if_given(out, "negative", "--negative-- ", in.negative);
    return out;
}

// The outer loop over kinds sets who gets the limited places. With a limit of 4 and usable images
// for three characters, two scenes and a prop, the characters and the first scene are taken; the
// second scene and the prop are named in truncated.
void choose_ref_images(const ComposeInput& in, ComposedPrompt& out) {
    for (const char* kind : {"character", "scene", "prop"}) {
        for (const auto& a : in.assets) {
            if (a.kind != kind) continue;
            auto entries = read_ref_entries(a.ref_images);
            // An asset with no usable entry is not listed as truncated, because it had no image to
            // leave out.
            if (!entries || entries->empty()) continue;
            // Several primary marks are no error: the first marked entry wins, and with no mark
            // the first entry stands in.
            auto chosen = std::find_if(entries->begin(), entries->end(), [](const RefEntry& e) { return e.primary; });
            if (chosen == entries->end()) chosen = entries->begin();
            if (out.ref_images.size() < out.ref_limit)
                out.ref_images.push_back({a.asset_id, a.name, a.kind, chosen->path, chosen->view});
            else out.truncated.push_back(a.name);
        }
    }
}
}  // namespace

std::optional<std::vector<RefEntry>> read_ref_entries(std::string_view text) {
    auto list = parse_list(text);
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<RefEntry> out;
    out.reserve(list->size());
    for (const auto& e : *list) {
        std::optional<RefEntry> entry;
        if (e.is_object()) entry = entry_from_object(e);
        else if (e.is_array()) entry = entry_from_array(e);
        // An element that is neither object nor array, such as a bare string, leaves entry unset
        // and is refused here too.
        if (!entry) return std::nullopt;
        out.push_back(std::move(*entry));
    }
    return out;
}

ComposedPrompt compose(const ComposeInput& input, uint64_t ref_limit) {
    ComposedPrompt out;
    // Must be set before choose_ref_images, which reads the limit from the result. The JSON
    // therefore reports 4 when 0 was asked for.
    out.ref_limit = ref_limit == 0 ? 4 : ref_limit;
    out.segments = build_segments(input);
    for (size_t i = 0; i < out.segments.size(); ++i) {
        if (i) out.text += "\n";
        out.text += out.segments[i].text;
    }
    choose_ref_images(input, out);
    return out;
}

OJson ComposedPrompt::to_json() const {
    OJson segs = OJson::array();
    for (const auto& s : segments) segs.push_back(OJson{{"kind", s.kind}, {"text", s.text}});
    OJson refs = OJson::array();
    for (const auto& r : ref_images) {
        OJson o = OJson::object();
        o["asset_id"] = r.asset_id;
        o["asset_name"] = r.asset_name;
        o["kind"] = r.kind;
        o["path"] = r.path;
        // A missing view is written as null, so the key is present for each image.
        o["view"] = r.view ? OJson(*r.view) : OJson(nullptr);
        refs.push_back(std::move(o));
    }
    OJson o = OJson::object();
    o["text"] = text;
    o["segments"] = std::move(segs);
    o["ref_images"] = std::move(refs);
    o["ref_limit"] = ref_limit;
    o["truncated"] = truncated;
    return o;
}

}  // namespace velmora::composer
