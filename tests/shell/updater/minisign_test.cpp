/*
 * Checks the minisign reader against keys and signatures made by the real minisign tool. The
 * fixture signs one file per test, and verdict() turns parsing and verifying into a string, so a
 * test can compare the exact refusal or expect "" for success. Tests then spoil one input at a
 * time: the key, the trusted comment, the file or the signature text.
 */
#include "shell/updater/minisign.h"

#include "release_kit.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

namespace {
class Minisign : public ::testing::Test {
protected:
    Minisign() {
        // The temporary stream is closed at the end of the statement, so all 300007 bytes are on
        // disk before minisign signs them.
        std::ofstream(file, std::ios::binary) << std::string(300000, 'v') << "payload";
        signature = release_kit::sign(key, file, "timestamp:1 file:velmora.tar.gz");
    }
    // The verdict on `file` with a signature text and a key; empty when it verifies.
    std::string verdict(const std::string& sig, const release_kit::KeyPair& k) const {
        try {
            minisign::verify_file(minisign::parse_public_key(k.public_base64()), minisign::parse_signature(sig), file);
            return "";
        } catch (const minisign::Error& e) { return e.what(); }
    }
    std::string signature_text() const { return release_kit::read_file(file.string() + ".minisig"); }

    // Declaration order matters: the key pair and the file path are built from dir, and all are
    // ready before the constructor body signs.
    TempDir dir;
    release_kit::KeyPair key = release_kit::make_key_pair(dir.path(), "release");
    std::filesystem::path file = dir / "velmora.tar.gz";
    std::string signature;
};
TEST_F(Minisign, AcceptsTheSignatureOfTheReleaseKey) {
    EXPECT_EQ(verdict(signature, key), "");
    EXPECT_EQ(verdict(signature_text(), key), "");  // the file's own text works as well as its base64
    EXPECT_EQ(minisign::parse_signature(signature).trusted_comment, "timestamp:1 file:velmora.tar.gz");
    // The key's id as minisign prints it in the public key's comment line.
    const std::string pub = release_kit::read_file(key.pub);
    EXPECT_NE(pub.find(minisign::key_id_text(minisign::parse_public_key(pub).key_id)), std::string::npos);
}

// The id bytes are read least significant first: 3B 77 ... 92 0B becomes 0B92...773B, and the
// leading zero is dropped. An all-zero id still prints one digit.
TEST(MinisignKeyId, PrintedAsANumberWithoutLeadingZeros) {
    const struct {
        minisign::KeyId id;
        const char* text;
    } cases[] = {
        {{0xB1, 0x62, 0x24, 0xC2, 0x23, 0x36, 0x79, 0x10}, "10793623C22462B1"},
        {{0x3B, 0x77, 0x4D, 0x77, 0xD0, 0x5E, 0x92, 0x0B}, "B925ED0774D773B"},
        {{0x01, 0, 0, 0, 0, 0, 0, 0}, "1"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(minisign::key_id_text(c.id), c.text);
}

TEST_F(Minisign, RefusesAnotherKeyATamperedFileAndATamperedComment) {
    const auto other = release_kit::make_key_pair(dir.path(), "other");
    EXPECT_NE(verdict(signature, other).find("signed with key"), std::string::npos);

    std::string comment = signature_text();
    // The raw text is edited because the comment is not searchable in the base64 form. Both
    // strings have 11 characters, so nothing else moves.
    comment.replace(comment.find("timestamp:1"), 11, "timestamp:2");
    EXPECT_EQ(verdict(comment, key), "signature error: the trusted comment of the update's signature was altered");

    // Opening with in and out keeps the contents; one 'v' becomes 'w' and the size stays the same.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(1000).put('w');
    EXPECT_EQ(verdict(signature, key), "signature error: the downloaded update does not match its signature");
}

TEST_F(Minisign, RefusesLegacyAndMalformedSignatures) {
    // The legacy signature goes to its own file, leaving the fixture's .minisig as it was.
    release_kit::run({"minisign", "-S", "-l", "-s", key.secret.string(), "-m", file.string(), "-x",
                      (dir / "legacy.minisig").string()});
    EXPECT_NE(verdict(release_kit::read_file(dir / "legacy.minisig"), key).find("legacy"), std::string::npos);
    for (const std::string bad : {std::string(""), std::string("not a signature"), signature.substr(0, 40)})
        EXPECT_THROW(minisign::parse_signature(bad), minisign::Error) << bad;
    for (const std::string bad : {std::string(""), std::string("RWQ="), key.public_base64().substr(0, 100)})
        EXPECT_THROW(minisign::parse_public_key(bad), minisign::Error) << bad;
}

}  // namespace

}  // namespace velmora
