/*
 * Runs MediaStore against temporary directories and checks what ends up on disk. Saved bytes and
 * imported files must get a fresh name and a SHA-256 digest, and relative paths that are malformed
 * or climb out must be refused. Thumbnails are made from grey images drawn here with libvips, then
 * loaded again to measure them.
 */
#include "media/media_store.h"

#include "core/app_error.h"
#include "core/sha256.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vips/vips8>

namespace velmora {

namespace fs = std::filesystem;

namespace {
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The empty braces are the end-of-stream iterator; a file that does not open reads as empty
    // text.
    return {std::istreambuf_iterator<char>(in), {}};
}

void make_image(const fs::path& p, int w, int h, int bands = 3) {
    // Adding a constant turns the 8-bit black image into a float one, hence the cast back before
    // writing. The file's extension picks the format, and with 4 bands the last one is alpha.
    auto img = vips::VImage::black(w, h, vips::VImage::option()->set("bands", bands)) + 128;
    img.cast(VIPS_FORMAT_UCHAR).write_to_file(p.c_str());
}
}  // namespace

TEST(MediaStore, SavesUnderFreshNamesWithDigest) {
    TempDir dir;
    MediaStore store(dir.path());
    // Directory, extension and content are the same in both calls, so a name derived from the
    // content would collide here.
    auto a = store.save_bytes("p/episodes/e/shots/s/takes", "mp4", "same bytes");
    auto b = store.save_bytes("p/episodes/e/shots/s/takes", "mp4", "same bytes");
    EXPECT_NE(a.path, b.path);
    EXPECT_EQ(a.sha256, b.sha256);
    EXPECT_EQ(a.sha256, sha256_hex("same bytes"));
    EXPECT_EQ(a.sha256.size(), 64u);
    EXPECT_EQ(a.path.rfind("p/episodes/e/shots/s/takes/", 0), 0u);
    EXPECT_EQ(a.path.substr(a.path.size() - 4), ".mp4");
    EXPECT_EQ(read_file(dir / a.path), "same bytes");
    // No partial file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(dir / (a.path + ".part")));
}

TEST(MediaStore, ImportStreamsAndKeepsTheExtension) {
    TempDir dir, src;
    MediaStore store(dir / "media");
    std::string big(3 << 20, '\0');
    // 3 MiB in which every byte value occurs, repeating each 256 bytes, so a lost, repeated or
    // altered block shows in the length, the content or the digest.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    { std::ofstream(src / "CLIP.MP4", std::ios::binary) << big; }
    { std::ofstream(src / "noext", std::ios::binary) << "x"; }
    auto clip = store.import_file("p/upload", src / "CLIP.MP4");
    // The extension is kept in lower case; a file without one gets .bin, as checked below.
    EXPECT_EQ(clip.path.substr(clip.path.size() - 4), ".mp4");
    EXPECT_EQ(clip.sha256, sha256_hex(big));
    EXPECT_EQ(read_file(dir / "media" / clip.path), big);
    auto plain = store.import_file("p/upload", src / "noext");
    EXPECT_EQ(plain.path.substr(plain.path.size() - 4), ".bin");
    try {
        store.import_file("p/upload", src / "missing.wav");
        FAIL();
    } catch (const AppError& e) { EXPECT_STREQ(e.code(), "E_IO"); }
}

TEST(MediaStore, CheckedJoinRefusesEscapes) {
    TempDir dir;
    MediaStore store(dir.path());
    for (const char* bad : {"", "/etc/passwd", "../velmora.db", "a/../../x", "a/./b", "a//b", "a/", "..", "a\\..\\b"}) {
        try {
            store.resolve(bad);
            ADD_FAILURE() << bad;
        } catch (const AppError& e) { EXPECT_STREQ(e.code(), "E_PATH") << bad; }
        // Here the refused text is the directory to save into, so writing is held to the same rule
        // as resolving.
        EXPECT_THROW(store.save_bytes(bad, "txt", "x"), AppError) << bad;
    }
    EXPECT_EQ(store.resolve("p/x.mp4"), dir.path() / "p/x.mp4");
}

TEST(MediaStore, ThumbnailSizes) {
    TempDir dir;
    MediaStore store(dir.path());
    // The longer side becomes 512, for small images too: 100x50 grows to 512x256. For 3000x1 the
    // height would be 1 * 512 / 3000, about 0.17, and is held at 1.
    struct Case {
        const char* name;
        int w, h, bands, tw, th;
    } cases[] = {
        {"wide.jpg", 1024, 512, 3, 512, 256},
        {"small.jpg", 100, 50, 3, 512, 256},
        {"line.png", 3000, 1, 3, 512, 1},
        {"alpha.png", 300, 600, 4, 256, 512},
    };
    for (const auto& c : cases) {
        make_image(dir / c.name, c.w, c.h, c.bands);
        auto thumb = store.make_image_thumb(c.name);
        ASSERT_TRUE(thumb) << c.name;
        EXPECT_EQ(thumb->rfind("thumbs/", 0), 0u);
        auto img = vips::VImage::new_from_file((dir / *thumb).c_str());
        EXPECT_EQ(img.width(), c.tw) << c.name;
        EXPECT_EQ(img.height(), c.th) << c.name;
        // The 4-band source must lose its alpha as well.
        EXPECT_EQ(img.bands(), 3) << c.name;
    }
}

TEST(MediaStore, NoThumbnailForWhatDoesNotDecode) {
    TempDir dir;
    MediaStore store(dir.path());
    make_image(dir / "real.png", 64, 64);
    // A sound PNG under a .jpg name: content that does not match the extension gives no thumbnail.
    fs::copy_file(dir / "real.png", dir / "mislabelled.jpg");
    { std::ofstream(dir / "broken.jpg") << "\xff\xd8 not really"; }
    { std::ofstream(dir / "notes.txt") << "hello"; }
    // Each of these gives nullopt rather than an exception, even the last, a path that climbs out
    // of the media directory.
    for (const char* name : {"mislabelled.jpg", "broken.jpg", "notes.txt", "missing.jpg", "../escape.jpg"})
        EXPECT_EQ(store.make_image_thumb(name), std::nullopt) << name;
}

}  // namespace velmora
