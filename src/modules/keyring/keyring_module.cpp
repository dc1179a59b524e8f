// velmora-keyring: the account tokens in the Secret Service through libsecret.
#include "modules/keyring/keyring_api.h"

#include <libsecret/secret.h>

namespace {
// Together these two values find the stored item: read, write and erase must pass the same pair,
// or a saved secret is no longer found.
constexpr const char* kService = "ai.velmora.desktop";
constexpr const char* kAccount = "cloud_tokens";

const SecretSchema* schema() {
    // The entry with the null name ends the attribute list. With no flags set, the schema name
    // takes part in matching as well, so changing it would hide secrets already stored.
    static const SecretSchema s = {"ai.velmora.desktop.Credentials",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// The error's text for the caller (or dropped when the caller wants none), freeing the error.
void hand_over(GError* error, char** text) {
    if (!error) return;
    // The message belongs to the error, so it is copied before the error is freed.
    if (text) *text = g_strdup(error->message ? error->message : "secret service error");
    g_error_free(error);
}

int available() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service) {
        hand_over(error, nullptr);
        return 0;
    }
    // A service without a usable default collection would prompt on every write.
    SecretCollection* def =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // A null collection means no default one exists or the lookup failed; both count as unusable,
    // and so does a locked one.
    const bool usable = def != nullptr && !secret_collection_get_locked(def);
    if (def) g_object_unref(def);
    hand_over(error, nullptr);
    g_object_unref(service);
    return usable ? 1 : 0;
}

char* read(char** error_text) {
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &error, "service", kService, "account", kAccount, nullptr);
    // Without an error this leaves *error_text untouched, so a caller must null it beforehand to
    // tell "none stored" from a failed lookup.
    hand_over(error, error_text);
    return secret;
}

int write(const char* secret, char** error_text) {
    GError* error = nullptr;
    if (secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Velmora cloud tokens", secret, nullptr, &error,
                                   "service", kService, "account", kAccount, nullptr))
        return 1;
    // hand_over does nothing for a null error, so a failure that brings none gets its text here.
    if (!error) *error_text = g_strdup("secret service error");
    hand_over(error, error_text);
    return 0;
}

void erase() {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", kService, "account", kAccount, nullptr);
    hand_over(error, nullptr);
}

void free_secret(char* secret) { secret_password_free(secret); }
void free_text(char* text) { g_free(text); }
}  // namespace

extern "C" __attribute__((visibility("default"))) const VelmoraKeyringApi* velmora_keyring_api() {
    // Filled by position: free_secret and free_text share a signature, so swapping them would
    // still compile.
    static const VelmoraKeyringApi api{available, read, write, erase, free_secret, free_text};
    return &api;
}
