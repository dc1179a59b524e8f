#pragma once
// The tools by name: their listing for tools/list and the running of one for tools/call.
#include "tool.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mcp {

class ToolCatalog {
public:
    explicit ToolCatalog(std::vector<Tool> tools) : tools_(std::move(tools)) {}

    // The "tools" array of a tools/list result.
    nlohmann::json listing() const;

    const Tool* find(const std::string& name) const;

    // A tools/call result: {"content": [{"type": "text", "text": ...}], "isError": ...}. Failures of
    // the work (bad arguments, the service's errors) are results with isError true.
    nlohmann::json call(const Tool& tool, const nlohmann::json& arguments, const CallContext& ctx) const;

private:
    std::vector<Tool> tools_;
};

}  // namespace mcp
