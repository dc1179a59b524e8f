/*
 * Reaches the Secret Service through the function table of a separately loaded module, which each
 * call asks for anew. Text the module hands out is copied into a std::string and then released
 * through the module's own functions.
 */
#include "core/app_error.h"
#include "core/program_files.h"
#include "modules/keyring/keyring_api.h"
#include "secure/tokens.h"

namespace velmora::secure::secret_service {
namespace {
// The keyring module; a missing module is an "E_KEYRING" failure of the call that needs it.
const VelmoraKeyringApi& keyring() {
    return program_files::module_table<VelmoraKeyringApi>("velmora-keyring.so", "velmora_keyring_api", "E_KEYRING");
}

// Takes over the text: the copy must come before the release, and a null text yields the fixed
// message.
std::string take_text(const VelmoraKeyringApi& api, char* text) {
    std::string value = text ? text : "secret service error";
    api.free_text(text);
    return value;
}
}  // namespace

bool available() { return keyring().available() != 0; }

std::optional<std::string> read() {
    const VelmoraKeyringApi& api = keyring();
    char* error = nullptr;
    char* secret = api.read(&error);
    api.free_text(error);
    if (!secret) return std::nullopt;
    std::string value(secret);
    // Secrets have their own release function, apart from free_text for messages.
    api.free_secret(secret);
    return value;
}

void write(const std::string& secret) {
    const VelmoraKeyringApi& api = keyring();
    char* error = nullptr;
    if (!api.write(secret.c_str(), &error)) throw AppError("E_KEYRING", take_text(api, error));
}

void erase() { keyring().erase(); }
}  // namespace velmora::secure::secret_service
