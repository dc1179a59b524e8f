#pragma once

// The Secret Service store of the account tokens, handed out by the velmora-keyring module so
// that libsecret and libgcrypt are mapped when tokens are first needed instead of at start.
// Texts returned through `error` are freed with free_text; a secret with free_secret, which
// wipes it first.
struct VelmoraKeyringApi {
    // 1 when a Secret Service answers with an unlocked default collection.
    int (*available)();
    // The stored secret, or null: none stored, or the lookup failed (then *error is set).
    char* (*read)(char** error);
    // 1 when stored; 0 with *error set otherwise.
    int (*write)(const char* secret, char** error);
    void (*erase)();
    void (*free_secret)(char* secret);
    void (*free_text)(char* text);
};

// The module's one entry point.
extern "C" const VelmoraKeyringApi* velmora_keyring_api();
