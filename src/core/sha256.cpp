/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes digests as hex text. The one-shot
 * and file functions both drive the same object: construction starts the digest, update feeds it
 * bytes in order, and hex finishes it, so hex comes last.
 */
#include "core/sha256.h"

#include "core/app_error.h"
#include "core/atomic_file.h"

#include <fstream>
#include <openssl/evp.h>
#include <vector>

namespace velmora {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) { EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()); }

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(impl_->ctx, digest, &len);
    return to_hex(std::string_view(reinterpret_cast<char*>(digest), len));
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.hex();
}

std::string to_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High nibble first: 0xA5 becomes "a5". The unsigned loop variable keeps the shifted index
        // within 0 to 15.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string sha256_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AppError::io(errno_text("cannot open", file));
    Sha256 h;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A short last read sets eof and fail, yet gcount still reports its bytes, so they are
        // hashed before the loop ends.
        if (in.gcount() > 0) h.update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
    }
    if (in.bad()) throw AppError::io(errno_text("cannot read", file));
    return h.hex();
}

}  // namespace velmora
