#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Real signing material for the updater tests: key pairs and signatures made by the minisign
// tool, release packages made by scripts/make-release.
namespace velmora::release_kit {

// Runs a program (no shell) and returns its standard output; throws with its error output
// when it fails.
std::string run(const std::vector<std::string>& argv);

struct KeyPair {
    std::filesystem::path secret;
    std::filesystem::path pub;
    std::string public_base64() const;  // the form the application carries
};
KeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name);

// Signs `file` (prehashed) and returns the base64 of the ".minisig" file.
std::string sign(const KeyPair& key, const std::filesystem::path& file, const std::string& trusted_comment);

std::string read_file(const std::filesystem::path& file);
std::string base64(const std::string& bytes);

// scripts/make-release on an application directory; the release files go to `out`.
void make_release(const std::string& version, const std::filesystem::path& app_dir, const KeyPair& key,
                  const std::filesystem::path& out, const std::string& notes = "");
}  // namespace velmora::release_kit
