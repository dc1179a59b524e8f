/*
 * Parses minisign keys and signatures and checks a file against them with OpenSSL. Both parsers
 * accept text that may be base64-encoded as a whole, split it into lines, decode the base64 lines
 * and cut the bytes into fixed fields. verify_file() then makes two Ed25519 checks, one over the
 * signature with its trusted comment and one over the file's digest. Each refusal is thrown as
 * Error, so a normal return from verify_file() means that both checks passed.
 */
#include "shell/updater/minisign.h"

#include "cloud/base64.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace velmora::minisign {
namespace {
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// Returns views into text, so the caller must keep that text alive. Blank lines inside are kept
// and count towards the expected number, while those at the end are dropped: "a\r\n\nb\n\n" gives
// "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// The text of a minisign file: given as such, or base64-encoded whole.
std::string file_text(std::string_view given) {
    const std::string text = trimmed(given);
    if (text.rfind(kUntrusted, 0) == 0) return text;
    // Decoded text counts only if it begins like a minisign file. A bare key line is also valid
    // base64, but it decodes to binary, so it falls through and is returned unchanged.
    if (auto decoded = cloud::base64_decode(text); decoded && decoded->rfind(kUntrusted, 0) == 0) return *decoded;
    return text;
}

std::string decode_line(std::string_view line, const char* what) {
    auto bytes = cloud::base64_decode(trimmed(line));
    if (!bytes) throw Error(std::string(what) + " is not valid base64");
    return *bytes;
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// sig must point to 64 bytes. The message is passed whole because Ed25519 in OpenSSL works in one
// shot, and no digest is named because the algorithm does its own hashing.
bool ed25519_verify(const PublicKey& key, const unsigned char* sig, const unsigned char* msg, size_t len) {
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        throw Error("the signature check could not start (OpenSSL has no Ed25519)");
    // OpenSSL returns 0 or a negative value for a mismatch or an error, so only exactly 1 counts
    // as valid.
    return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

std::array<unsigned char, 64> blake2b_512_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read " + file.string() + " to check its signature");
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1)
        throw Error("the signature check could not start (OpenSSL has no BLAKE2b-512)");
    std::vector<char> buffer(1 << 16);
    // The last, short read puts the stream in a failed state but still delivers bytes, so gcount()
    // decides what is hashed. A file of 100000 bytes is read as 65536 and then 34464.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end also stops the loop. bad() singles out a real read error, which would
    // otherwise yield the digest of a partial file.
    if (in.bad()) throw Error("cannot read " + file.string() + " to check its signature");
    std::array<unsigned char, 64> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &size);
    return digest;
}
}  // namespace

std::string key_id_text(const KeyId& id) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The test comes before the decrement, so i runs from 7 down to 0 without wrapping. Bytes 01
    // 02 followed by six zero bytes give 0000000000000201, shortened to 201; the min() below
    // always keeps one digit.
    for (size_t i = id.size(); i-- > 0;) {  // minisign prints the little-endian id as a number
        out.push_back(hex[id[i] >> 4]);
        out.push_back(hex[id[i] & 15]);
    }
    // ... without leading zeros, like printf's %X.
    out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
    return out;
}

PublicKey parse_public_key(std::string_view text) {
    const std::string whole = file_text(text);
    // The lines are views into whole, which therefore has to stay a named local.
    const auto lines = lines_of(whole);
    std::string_view key_line;
    if (lines.size() == 2 && lines[0].rfind(kUntrusted, 0) == 0) key_line = lines[1];
    else if (lines.size() == 1) key_line = lines[0];
    else throw Error("the update public key is not a minisign public key");
    const std::string bytes = decode_line(key_line, "the update public key");
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which gives the
    // offsets 2 and 10 below.
    if (bytes.size() != 42 || bytes.compare(0, 2, "Ed") != 0)
        throw Error("the update public key is not a minisign Ed25519 public key");
    PublicKey key;
    std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

Signature parse_signature(std::string_view text) {
    const std::string whole = file_text(text);
    const auto lines = lines_of(whole);
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature.
    if (lines.size() != 4 || lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0)
        throw Error("the update signature is not a minisign signature");
    const std::string sig = decode_line(lines[1], "the update signature");
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (sig.size() != 74) throw Error("the update signature is not a minisign signature");
    // The case of the second letter matters: "Ed" signs the file itself and "ED" signs its
    // BLAKE2b-512 digest, the only form verify_file() computes.
    if (sig.compare(0, 2, "Ed") == 0)
        throw Error("the update signature uses the legacy minisign format; only prehashed signatures are accepted");
    if (sig.compare(0, 2, "ED") != 0) throw Error("the update signature uses an unknown algorithm");
    Signature s;
    std::copy_n(sig.begin() + 2, 8, s.key_id.begin());
    std::copy_n(sig.begin() + 10, 64, s.signature.begin());
    // Not trimmed, because the global signature covers this text byte for byte.
    s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    const std::string global = decode_line(lines[3], "the update signature's global signature");
    if (global.size() != 64) throw Error("the update signature's global signature has the wrong length");
    std::copy_n(global.begin(), 64, s.global_signature.begin());
    return s;
}

void verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file) {
    // Comparing the ids proves nothing about the file. It gives a clearer message when the wrong
    // key was used, and the proof comes from the two checks below.
    if (signature.key_id != key.key_id)
        throw Error("signature error: the update was signed with key " + key_id_text(signature.key_id) +
                    ", not with this application's key " + key_id_text(key.key_id));
    // Rebuilds the message that was signed: the 64 signature bytes followed directly by the
    // comment. A comment of 20 bytes makes 84.
    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verify(key, signature.global_signature.data(), global.data(), global.size()))
        throw Error("signature error: the trusted comment of the update's signature was altered");
    const auto digest = blake2b_512_of(file);
    if (!ed25519_verify(key, signature.signature.data(), digest.data(), digest.size()))
        throw Error("signature error: the downloaded update does not match its signature");
}
}  // namespace velmora::minisign
