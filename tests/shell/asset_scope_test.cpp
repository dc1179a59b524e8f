/*
 * Builds a real directory tree with files inside and beside the media directory and symlinks that
 * stay in it or lead out. Each encoded path then goes through percent_decode and resolve, as one
 * request would, and the outcome is compared with the expected file or with nullopt. A separate
 * test pins down the decoding alone.
 */
#include "shell/asset_scope.h"

#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// What the page puts after "asset://localhost/": the absolute path, percent-encoded.
std::string encode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: bytes of UTF-8 text above 127 would be negative as signed char,
    // which breaks both isalnum and the hex lookup.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out.push_back(static_cast<char>(c));
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

class AssetScope : public ::testing::Test {
protected:
    AssetScope() {
        fs::create_directories(media / "p1" / "episodes" / "e1" / "shots" / "s1" / "takes");
        std::ofstream(media / "p1" / "episodes" / "e1" / "shots" / "s1" / "takes" / "take 1 (final).mp4") << "v";
        std::ofstream(media / "inside.png") << "i";
        std::ofstream(dir / "velmora.db") << "db";
        // The name "media2" begins with "media", so a bare string-prefix test on the path would
        // wrongly let this file through.
        fs::create_directories(dir / "media2");
        std::ofstream(dir / "media2" / "x.png") << "x";
        // The link has an image name and sits inside media, so only following it to its target
        // shows that it leads out.
        fs::create_symlink(dir / "velmora.db", media / "p1" / "leak.png");
        fs::create_symlink(media / "inside.png", media / "p1" / "alias.png");
    }
    // A failed decode and a refused path both come back as nullopt, so the cases do not tell which
    // step refused.
    std::optional<fs::path> served(const std::string& encoded) const {
        auto decoded = asset_scope::percent_decode(encoded);
        return decoded ? asset_scope::resolve(media, *decoded) : std::nullopt;
    }

    // Must stay declared before media, whose initializer uses it; members are initialized in
    // declaration order.
    TempDir dir;
    fs::path media = dir / "media";
};
TEST_F(AssetScope, ServesOnlyRegularFilesInsideTheMediaDirectory) {
    const fs::path deep = media / "p1" / "episodes" / "e1" / "shots" / "s1" / "takes" / "take 1 (final).mp4";
    struct Case {
        std::string what;
        std::string encoded;
        std::optional<fs::path> expected;
    };
    // A served link yields its target, inside.png, not the link's own path. encode leaves dots as
    // they are, so the case with encoded dots spells its escapes by hand.
    const Case cases[] = {
        {"a file at any depth", encode(deep.string()), deep},
        {"a symlink that stays inside", encode((media / "p1" / "alias.png").string()), media / "inside.png"},
        {"the database beside media, through ..", encode(media.string() + "/../velmora.db"), std::nullopt},
        {"the same with encoded dots", encode(media.string()) + "%2F%2E%2E%2Fvelmora.db", std::nullopt},
        {"a symlink leading out", encode((media / "p1" / "leak.png").string()), std::nullopt},
        {"a sibling that shares the prefix", encode((dir / "media2" / "x.png").string()), std::nullopt},
        {"a directory", encode((media / "p1").string()), std::nullopt},
        {"the media directory itself", encode(media.string()), std::nullopt},
        {"a relative path", "p1%2Finside.png", std::nullopt},
        {"a missing file", encode((media / "nope.png").string()), std::nullopt},
        {"a NUL byte", encode(media.string()) + "%2Finside.png%00.txt", std::nullopt},
        {"a broken escape", encode(media.string()) + "%2Finside%2", std::nullopt},
        {"a non-hex escape", encode(media.string()) + "%2Finside%zz.png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(served(c.encoded), c.expected) << c.what;
}

TEST_F(AssetScope, PercentDecodingHappensOnce) {
    // "%25" becomes "%" and the "2F" after it stays literal. A second pass would turn the result
    // into a slash.
    EXPECT_EQ(asset_scope::percent_decode("%252F"), "%2F");
    // Three escapes form the three UTF-8 bytes of one character.
    EXPECT_EQ(asset_scope::percent_decode("%E6%98%9F.png"), "星.png");
    EXPECT_EQ(asset_scope::percent_decode("a%41"), "aA");
}

}  // namespace

}  // namespace velmora
