#include "core/app_error.h"
#include "secure/tokens.h"
#include <libsecret/secret.h>

namespace secure::secret_service {
namespace {
constexpr const char* kService = "ai.velmora.desktop";
constexpr const char* kAccount = "cloud_tokens";

const SecretSchema* schema() {
    static const SecretSchema s = {"ai.velmora.desktop.Credentials",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "secret service error";
    if (error) g_error_free(error);
    return text;
}
}  // namespace

bool available() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service) {
        take_message(error);
        return false;
    }
    // A service without a usable default collection would prompt on every write.
    SecretCollection* def = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                             SECRET_COLLECTION_NONE, nullptr, &error);
    const bool usable = def != nullptr && !secret_collection_get_locked(def);
    if (def) g_object_unref(def);
    if (error) take_message(error);
    g_object_unref(service);
    return usable;
}

std::optional<std::string> read() {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", kService, "account", kAccount,
                                                nullptr);
    if (!secret) {
        if (error) take_message(error);
        return std::nullopt;
    }
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

void write(const std::string& secret) {
    GError* error = nullptr;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Velmora cloud tokens", secret.c_str(),
                                    nullptr, &error, "service", kService, "account", kAccount, nullptr))
        throw AppError("E_KEYRING", take_message(error));
}

void erase() {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", kService, "account", kAccount, nullptr);
    if (error) take_message(error);
}
}  // namespace secure::secret_service
