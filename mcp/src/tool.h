#pragma once
// A tool offered to agents: its description, its parameters (declared once; the JSON Schema
// sent in tools/list and the check of each call's arguments both come from them) and its work.
#include "call_context.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mcp {

struct ParamSpec {
    enum class Type { String, Integer, Number };
    std::string name;
    Type type = Type::String;
    std::string description;
    bool required = false;  // a required text must also hold more than white space
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::vector<std::string> choices;  // allowed texts, any when empty
};

ParamSpec text_param(std::string name, std::string description, bool required);
ParamSpec choice_param(std::string name, std::string description, std::vector<std::string> choices);
ParamSpec integer_param(std::string name, std::string description, double minimum, double maximum);
ParamSpec number_param(std::string name, std::string description, double minimum, double maximum);

// What a tool gives back: texts (file paths, a job's state); is_error for a call that failed.
struct ToolResult {
    std::vector<std::string> texts;
    bool is_error = false;
};

struct Tool {
    std::string name;
    std::string title;
    std::string description;
    std::vector<ParamSpec> params;
    bool read_only = false;
    // Receives the checked arguments. Throws ToolFailure for a call that cannot be done.
    std::function<ToolResult(const nlohmann::json& args, const CallContext& ctx)> run;
};

// {"type": "object", "properties": ..., "required": [...], "additionalProperties": false}
nlohmann::json input_schema(const std::vector<ParamSpec>& params);

// The arguments of a call checked against the parameters (absent arguments: {}). Throws
// ToolFailure "E_PARAM" naming the first problem.
nlohmann::json checked_arguments(const std::vector<ParamSpec>& params, const nlohmann::json& args);

// Checked arguments read with their defaults (absent or null: the fallback).
std::string text_arg(const nlohmann::json& args, const std::string& name, const std::string& fallback);
int64_t integer_arg(const nlohmann::json& args, const std::string& name, int64_t fallback);
double number_arg(const nlohmann::json& args, const std::string& name, double fallback);

}  // namespace mcp
