#pragma once
#include <exception>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

namespace velmora {

// The one error of every command and service: a fixed code and a free-text detail.
// It is thrown through the call stack and turned into {"code","detail"} by the dispatcher.
class AppError : public std::exception {
public:
    AppError(const char* code, std::string detail) : code_(code), detail_(std::move(detail)) {}

    static AppError param(std::string detail) { return {"E_PARAM", std::move(detail)}; }
    static AppError not_found(std::string detail) { return {"E_NOT_FOUND", std::move(detail)}; }
    static AppError db(std::string detail) { return {"E_DB", std::move(detail)}; }
    static AppError io(std::string detail) { return {"E_IO", std::move(detail)}; }
    // Converts whatever a lower layer threw: SQLite errors become E_DB, filesystem errors
    // E_IO; an AppError passes unchanged.
    static AppError from(const std::exception& e);

    const char* code() const { return code_; }
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return detail_.c_str(); }
    // {"code","detail"}: a failure on the wire has these two members and nothing else.
    nlohmann::json to_json() const;

private:
    const char* code_;  // always one of the fixed codes, never built from input
    std::string detail_;
};

// The error-code table: every code the system may carry.
bool is_known_error_code(std::string_view code);

}  // namespace velmora
