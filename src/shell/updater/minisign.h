#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Minisign signatures, checked with Ed25519 before an update is unpacked.
namespace velmora::minisign {

// Any reason a key or signature is refused; the text says which.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<unsigned char, 64> signature{};         // over the BLAKE2b-512 digest of the file
    std::string trusted_comment;                       // the text after "trusted comment: "
    std::array<unsigned char, 64> global_signature{};  // over signature + trusted comment
};

// A public key as the base64 text of a minisign public-key file (the form the application
// carries), the file's own text, or its bare key line.
PublicKey parse_public_key(std::string_view text);

// A signature as the base64 text of a ".minisig" file (the form release documents carry)
// or the file's own text. Only prehashed signatures are accepted: the file is hashed
// while it streams, so it never has to fit in memory.
Signature parse_signature(std::string_view text);

// Key ids are shown as minisign shows them: the id as an upper-case hexadecimal number.
std::string key_id_text(const KeyId& id);

// Checks, in order, the key id, the global signature over the trusted comment and the
// signature over the file's contents; throws Error naming the first that fails.
void verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file);
}  // namespace velmora::minisign
