// JSON Schema of a tool's parameters and the matching check of a call's arguments.
#include "core/app_error.h"
#include "core/field_limits.h"
#include "tool.h"
#include "tool_failure.h"

#include <algorithm>
#include <cmath>

namespace mcp {
namespace {

using nlohmann::json;

const char* type_name(ParamSpec::Type t) {
    switch (t) {
    case ParamSpec::Type::String:
        return "string";
    case ParamSpec::Type::Integer:
        return "integer";
    case ParamSpec::Type::Number:
        return "number";
    }
    return "string";
}

// Keeps messages short: 2.0 gives "2" and 0.5 gives "0.5", where std::to_string alone would give
// "0.500000".
std::string number_text(double v) {
    return v == std::floor(v) ? std::to_string(static_cast<long long>(v)) : json(v).dump();
}

// An explicit null counts as not given. The presence test must come first, because operator[] on a
// const object requires the key to exist.
bool given(const json& args, const std::string& name) { return args.contains(name) && !args[name].is_null(); }

ToolFailure bad(const ParamSpec& p, const std::string& problem) {
    return ToolFailure("E_PARAM", "argument \"" + p.name + "\" " + problem);
}

// Throws at the first broken rule; the type is tested first, since the reads after it depend on
// it.
void check_value(const ParamSpec& p, const json& v) {
    if (p.type == ParamSpec::Type::String) {
        if (!v.is_string()) throw bad(p, "must be a string");
        const std::string& s = v.get_ref<const std::string&>();
        // Stricter than the schema, whose minLength of 1 lets a single space through.
        if (p.required && s.find_first_not_of(" \t\r\n") == std::string::npos) throw bad(p, "must not be empty");
        try {
            // The limit is looked up by parameter name, so renaming a parameter can change its
            // allowed length. input_schema announces the limit from the same lookup.
            velmora::field_limits::check_text(p.name, s);
        } catch (const velmora::AppError&) {
            throw bad(p, "is longer than " + std::to_string(velmora::field_limits::chars_for(p.name)) + " characters");
        }
        // Compares whole texts with case: "Happy" does not match "happy".
        if (!p.choices.empty() && std::find(p.choices.begin(), p.choices.end(), s) == p.choices.end())
            throw bad(p, "must be one of the listed values");
        return;
    }
    if (!v.is_number())
        throw bad(p, std::string("must be a") + (p.type == ParamSpec::Type::Integer ? "n integer" : " number"));
    const double d = v.get<double>();
    // Judged by value, not by JSON form: 3.0 passes as an integer and 3.5 does not.
    if (p.type == ParamSpec::Type::Integer && d != std::floor(d)) throw bad(p, "must be an integer");
    // Both bounds are inclusive: with a minimum of 0.5, 0.5 passes and 0.4 is refused.
    if (p.minimum && d < *p.minimum) throw bad(p, "must be at least " + number_text(*p.minimum));
    if (p.maximum && d > *p.maximum) throw bad(p, "must be at most " + number_text(*p.maximum));
}

}  // namespace

ParamSpec text_param(std::string name, std::string description, bool required) {
    ParamSpec p;
    p.name = std::move(name);
    p.description = std::move(description);
    p.required = required;
    return p;
}

ParamSpec choice_param(std::string name, std::string description, std::vector<std::string> choices) {
    ParamSpec p = text_param(std::move(name), std::move(description), false);
    p.choices = std::move(choices);
    return p;
}

ParamSpec integer_param(std::string name, std::string description, double minimum, double maximum) {
    ParamSpec p = text_param(std::move(name), std::move(description), false);
    p.type = ParamSpec::Type::Integer;
    p.minimum = minimum;
    p.maximum = maximum;
    return p;
}

// Takes the bounds from integer_param and then replaces the type, which is what lets fractions
// through check_value.
ParamSpec number_param(std::string name, std::string description, double minimum, double maximum) {
    ParamSpec p = integer_param(std::move(name), std::move(description), minimum, maximum);
    p.type = ParamSpec::Type::Number;
    return p;
}

// Builds the schema from the same ParamSpec list that checked_arguments tests, so a new rule
// belongs in both places.
json input_schema(const std::vector<ParamSpec>& params) {
    json properties = json::object();
    json required = json::array();
    for (const auto& p : params) {
        json s = {{"type", type_name(p.type)}, {"description", p.description}};
        // Writes an integer's bound as 1 rather than 1.0, though both kinds are stored as double.
        auto bound = [&p](double v) {
            return p.type == ParamSpec::Type::Integer ? json(static_cast<int64_t>(v)) : json(v);
        };
        if (p.minimum) s["minimum"] = bound(*p.minimum);
        if (p.maximum) s["maximum"] = bound(*p.maximum);
        if (!p.choices.empty()) s["enum"] = p.choices;
        if (p.type == ParamSpec::Type::String) {
            // An optional text may be empty, so it gets no minimum length.
            if (p.required) s["minLength"] = 1;
            s["maxLength"] = velmora::field_limits::chars_for(p.name);
        }
        properties[p.name] = std::move(s);
        if (p.required) required.push_back(p.name);
    }
    return {{"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}};
}

json checked_arguments(const std::vector<ParamSpec>& params, const json& args) {
    // Absent arguments are handled as {}, so missing required parameters are still reported.
    if (args.is_null()) return checked_arguments(params, json::object());
    if (!args.is_object()) throw ToolFailure("E_PARAM", "arguments must be a JSON object");
    for (const auto& [name, value] : args.items()) {
        (void)value;
        // Mirrors additionalProperties false. Unknown names are looked for before the values, so a
        // misspelt required name is reported as unknown, not as missing.
        if (std::none_of(params.begin(), params.end(), [&](const ParamSpec& p) { return p.name == name; }))
            throw ToolFailure("E_PARAM", "unknown argument \"" + name + "\"");
    }
    for (const auto& p : params) {
        // An optional parameter sent as null skips its checks.
        if (!given(args, p.name)) {
            if (p.required) throw bad(p, "is required");
            continue;
        }
        check_value(p, args[p.name]);
    }
    // Returned unchanged, without defaults filled in and with nulls kept, which is why the readers
    // below test given again.
    return args;
}

std::string text_arg(const json& args, const std::string& name, const std::string& fallback) {
    return given(args, name) ? args[name].get<std::string>() : fallback;
}

// Expects checked arguments: a value of another type would make get throw. Goes through double as
// check_value does, so 3 and 3.0 both give 3.
int64_t integer_arg(const json& args, const std::string& name, int64_t fallback) {
    return given(args, name) ? static_cast<int64_t>(args[name].get<double>()) : fallback;
}

double number_arg(const json& args, const std::string& name, double fallback) {
    return given(args, name) ? args[name].get<double>() : fallback;
}

}  // namespace mcp
