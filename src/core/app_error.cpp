/*
 * Keeps the table of error codes, sorts exceptions from lower layers into those codes, and gives
 * an error its JSON form. Callers pass a caught exception to AppError::from, which tests its
 * dynamic type and falls back to E_IO, so the result carries a code from the table whatever was
 * thrown.
 */
#include "core/app_error.h"

#include <SQLiteCpp/Exception.h>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace velmora {

namespace {
// The size is written out and must match the list. With 30 declared, a 31st code does not compile,
// while removing one without lowering the number leaves an empty string_view at the end, and the
// empty string would then pass as a known code.
constexpr std::array<std::string_view, 30> kCodes = {"E_PARAM",
                                                     "E_NOT_FOUND",
                                                     "E_DB",
                                                     "E_IO",
                                                     "E_KEYRING",
                                                     "E_PATH",
                                                     "E_MCP",
                                                     "E_FFMPEG",
                                                     "E_NETWORK",
                                                     "E_SERVER",
                                                     "E_CONNECT",
                                                     "E_NOT_LOGGED_IN",
                                                     "E_OTHER_ACCOUNT",
                                                     "E_AUTH_EXPIRED",
                                                     "E_AUTH",
                                                     "E_QUOTA",
                                                     "E_CONFLICT",
                                                     "E_TEXT_CHANGED",
                                                     "E_RATE_LIMIT",
                                                     "E_DEVICE_LIMIT",
                                                     "E_CONTENT_BLOCKED",
                                                     "E_INSUFFICIENT_CREDITS",
                                                     "E_PROVIDER_UNCONFIGURED",
                                                     "E_PROVIDER",
                                                     "E_LLM_FORMAT",
                                                     "E_TASK_STATE",
                                                     "E_ASSET_IN_USE",
                                                     "E_REF_LIMIT",
                                                     "E_PKG_VERSION",
                                                     "E_EMPTY"};
}

// Compares the whole text, case included: "E_DB" is known, "e_db" is not.
bool is_known_error_code(std::string_view code) {
    for (auto c : kCodes)
        if (c == code) return true;
    return false;
}

AppError AppError::from(const std::exception& e) {
    // An AppError is copied out with its code and detail, so converting twice does no harm and a
    // specific code such as E_TASK_STATE is not flattened into E_IO.
    if (auto* app = dynamic_cast<const AppError*>(&e)) return *app;
    if (dynamic_cast<const SQLite::Exception*>(&e)) return db(e.what());
    if (dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return io(e.what());
    // A JSON exception is filed under E_DB, the same code as an SQLite error.
    if (dynamic_cast<const nlohmann::json::exception*>(&e)) return db(e.what());
    // Everything else ends here, so a plain std::runtime_error, or an args::ReadError that nobody
    // translated, is reported as E_IO.
    return io(e.what());
}

// Two inner pairs that each start with a string make the JSON library build an object here, not an
// array of arrays.
nlohmann::json AppError::to_json() const { return {{"code", code_}, {"detail", detail_}}; }

}  // namespace velmora
