/*
 * Runs the image reading and upload commands against real files written just before each call. The
 * user's own files sit in one temporary directory and stored images under the media store root, so
 * the tests can show that one command reads files outside the data directory while the other stays
 * inside that root.
 */
#include "cloud/base64.h"
#include "support/production_fixture.h"
#include "support/temp_dir.h"

#include <fstream>

namespace velmora {

namespace {
class ImageData : public ProductionFixture {
protected:
    std::filesystem::path write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempDir outside;  // the user's own files, apart from the data directory
};

TEST_F(ImageData, LocalFilesAreReturnedAsBase64) {
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // Totals of 8, 9 and 11 bytes leave 2, 0 and 2 over after groups of three, so base64 is
    // checked with and without padding. The explicit 3 keeps the leading zero byte.
    for (const std::string rest : {std::string(), std::string("f"), std::string("\0\xff\x10", 3)}) {
        const auto file = write(outside / "in" / "image.png", png + rest);
        EXPECT_EQ(ok("read_local_image", {{"path", file.string()}}), cloud::base64_encode(png + rest));
    }
    EXPECT_EQ(fails("read_local_image", {{"path", (outside / "missing.png").string()}})["code"], "E_IO");
}

TEST_F(ImageData, StoredPathsAreReadOnlyInsideTheMediaDirectory) {
    write(states.app->media_store->root() / "p" / "takes" / "t.png", "foo");
    write(dir / "outside.png", "secret");
    EXPECT_EQ(ok("fetch_image_data", {{"url", "p/takes/t.png"}}), "Zm9v");
    // The third path enters one folder and climbs two, so a harmless first part does not make it
    // acceptable.
    for (const std::string bad : {(dir / "outside.png").string(), std::string("../outside.png"),
                                  std::string("p/../../outside.png"), std::string("HTTP://host/x.png")}) {
        EXPECT_EQ(fails("fetch_image_data", {{"url", bad}})["code"], "E_PATH") << bad;
    }
    // Inside the root a missing file gives E_IO, so E_PATH is about place, not absence.
    EXPECT_EQ(fails("fetch_image_data", {{"url", "p/missing.png"}})["code"], "E_IO");
}

TEST_F(ImageData, UploadWithoutSignInFails) {
    const auto file = write(outside / "cover.png", "png");
    EXPECT_EQ(fails("upload_image_cloud", {{"filePath", file.string()}}),
              (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
}
}  // namespace

}  // namespace velmora
