/*
 * Runs the image commands against real files written by a shared helper, checking the base64 they
 * return and the error code each refused path, missing file or signed-out upload gives.
 */
#include "production_fixture.h"
#include <fstream>

namespace {
class ImageData : public ProductionFixture {
protected:
    std::filesystem::path write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a command reads them.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ImageData, LocalFilesAreReturnedAsBase64) {
    // The explicit length 3 keeps the leading NUL, which would otherwise end the literal: 00 ff 10
    // gives AP8Q.
    struct Case {
        std::string bytes, base64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        const auto file = write(dir / "in" / "image.png", c.bytes);
        EXPECT_EQ(ok("read_local_image", {{"path", file.string()}}), c.base64);
    }
    EXPECT_EQ(fails("read_local_image", {{"path", (dir / "missing.png").string()}})["code"], "E_IO");
}

TEST_F(ImageData, StoredPathsAreReadOnlyInsideTheMediaDirectory) {
    write(states.app->media_store->root() / "p" / "takes" / "t.png", "foo");
    // This file exists, so refusing its absolute path below cannot be mistaken for a failed read.
    write(dir / "outside.png", "secret");
    EXPECT_EQ(ok("fetch_image_data", {{"url", "p/takes/t.png"}}), "Zm9v");
    for (const std::string bad : {(dir / "outside.png").string(), std::string("../outside.png"),
                                  std::string("p/../../outside.png"), std::string("HTTP://host/x.png")}) {
        EXPECT_EQ(fails("fetch_image_data", {{"url", bad}})["code"], "E_PATH") << bad;
    }
    EXPECT_EQ(fails("fetch_image_data", {{"url", "p/missing.png"}})["code"], "E_IO");
}

TEST_F(ImageData, UploadWithoutSignInFails) {
    const auto file = write(dir / "cover.png", "png");
    EXPECT_EQ(fails("upload_image_cloud", {{"filePath", file.string()}}),
              (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
}
}  // namespace
