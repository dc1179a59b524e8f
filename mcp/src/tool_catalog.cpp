/*
 * Describes the tools as JSON for listing and runs one for a call. find gives the tool that call
 * then checks the arguments for and runs, and a ToolFailure from either step becomes an error
 * result. Other exceptions pass through to the caller.
 */
#include "tool_catalog.h"

#include "tool_failure.h"

namespace mcp {
namespace {

using nlohmann::json;

json result_json(const ToolResult& r) {
    // Stays an array when there are no texts; a default json value would be null.
    json content = json::array();
    for (const auto& text : r.texts) content.push_back({{"type", "text"}, {"text", text}});
    return {{"content", content}, {"isError", r.is_error}};
}

}  // namespace

json ToolCatalog::listing() const {
    json out = json::array();
    for (const auto& t : tools_) {
        out.push_back({{"name", t.name},
                       {"title", t.title},
                       {"description", t.description},
                       {"inputSchema", input_schema(t.params)},
                       {"annotations",
                        {{"title", t.title},
                         {"readOnlyHint", t.read_only},
                         {"destructiveHint", false},
                         {"openWorldHint", true}}}});
    }
    return out;
}

// The pointer refers into tools_ and is valid as long as the catalog; null for an unknown name.
const Tool* ToolCatalog::find(const std::string& name) const {
    for (const auto& t : tools_)
        if (t.name == name) return &t;
    return nullptr;
}

json ToolCatalog::call(const Tool& tool, const json& arguments, const CallContext& ctx) const {
    try {
        return result_json(tool.run(checked_arguments(tool.params, arguments), ctx));
    } catch (const ToolFailure& e) { return result_json({{e.code() + ": " + e.what()}, true}); }
}

}  // namespace mcp
