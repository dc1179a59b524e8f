#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Incremental SHA-256 so large files are hashed while they stream.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    void update(std::string_view bytes);
    std::string hex();  // lower-case, 64 characters; finishes the digest

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::string sha256_hex(std::string_view bytes);
// Digest of a file read in chunks; throws AppError "E_IO" when it cannot be read.
std::string sha256_file(const std::filesystem::path& file);
// Lower-case hexadecimal text of a byte string.
std::string to_hex(std::string_view bytes);

}  // namespace velmora
