/*
 * Decides which file paths an asset's JSON may name. The checks for extra and for reference lists
 * pull out each path and pass it to check_path, which turns the reason found by path_fault into an
 * exception. The first fault ends the check.
 */
#include "models/asset_rules.h"

#include "core/app_error.h"
#include "core/field_limits.h"
#include "models/ref_images_rule.h"
#include "models/stored_paths.h"

namespace velmora::asset_rules {

namespace {
// A name of one directory or file: neither empty nor "." or "..", and no backslash.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string_view::npos;
}

// A relative path made only of plain names: it stays below the directory it is joined with.
bool stays_below(std::string_view path) {
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        // For the last name slash is npos, and the huge count is cut at the end of the text.
        // "p1/../x" fails at its second name; a leading, trailing or doubled slash gives an empty
        // name and fails too.
        if (!is_plain_name(path.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}
}  // namespace

std::optional<std::string> path_fault(std::string_view path, const std::string& project_id) {
    // Tested before the URL exit, so web addresses are held to it as well.
    if (stored_paths::has_control_character(path)) return "holds a control character";
    if (stored_paths::is_web_url(path)) return std::nullopt;
    if (!stays_below(path)) return "lies outside the media directory: " + std::string(path);
    // The slash matters: project "p1" must not accept "p10/a.png". A prefix test is enough here
    // because ".." has already been refused.
    if (!path.starts_with(project_id + "/")) return "lies outside the project's media: " + std::string(path);
    return std::nullopt;
}

void check_path(std::string_view field, std::string_view path, const std::string& project_id) {
    if (const auto fault = path_fault(path, project_id)) throw AppError::param(std::string(field) + " " + *fault);
}

void check_extra(const std::optional<std::string>& extra, const std::string& project_id) {
    if (!extra) return;
    field_limits::check_text("extra", *extra);
    // With exceptions off, malformed text yields a discarded value, which is no object and so
    // returns below.
    const Json members = Json::parse(*extra, nullptr, false);
    if (!members.is_object()) return;
    for (const std::string_view member : stored_paths::kAssetExtraMembers) {
        const auto it = members.find(member);
        if (it != members.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            check_path("extra " + std::string(member), it->get_ref<const std::string&>(), project_id);
    }
}

void check_ref_images(const Json& list, const std::string& project_id) {
    // Must come first: the loop reads each "path" as a string without testing for it.
    ref_images_rule::check(list);
    for (size_t i = 0; i < list.size(); ++i)
        check_path("ref_images entry " + std::to_string(i) + " path", list[i]["path"].get_ref<const std::string&>(),
                   project_id);
}

void check_ref_images_text(std::string_view list_text, const std::string& project_id) {
    check_ref_images(ref_images_rule::check_text(list_text), project_id);
}

}  // namespace velmora::asset_rules
