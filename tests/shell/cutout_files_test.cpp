/*
 * Checks which request paths map to a file directly inside the cutout folder, using a real folder
 * with a subfolder, a file outside it and a link to that file. The content type is tested
 * separately and depends on the name alone.
 */
#include "shell/cutout_files.h"

#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

namespace fs = std::filesystem;

TEST(CutoutFiles, ServesOnlyPlainFilesOfTheirOwnFolder) {
    TempDir dir;
    const fs::path files = dir / "bgremoval";
    fs::create_directories(files / "sub");
    std::ofstream(files / "resources.json") << "{}";
    std::ofstream(files / "0a1b2c") << "chunk";
    std::ofstream(files / "sub" / "inner") << "x";
    std::ofstream(dir / "secret.db") << "db";
    // The link's name is as plain as a chunk's, so a check of the name alone would serve the
    // database outside.
    fs::create_symlink(dir / "secret.db", files / "escape");

    struct Case {
        const char* what;
        std::string path;
        bool served;
    };
    const Case cases[] = {
        {"the file list", "/bgremoval/resources.json", true},
        {"a chunk named by its hash", "/bgremoval/0a1b2c", true},
        {"another prefix", "/assets/0a1b2c", false},
        {"the folder itself", "/bgremoval/", false},
        {"a subfolder", "/bgremoval/sub/inner", false},
        {"a parent step", "/bgremoval/../secret.db", false},
        {"an encoded parent step", "/bgremoval/..%2Fsecret.db", false},
        {"a hidden name", "/bgremoval/.hidden", false},
        {"a missing file", "/bgremoval/nothing", false},
        {"a folder", "/bgremoval/sub", false},
        {"a link out of the folder", "/bgremoval/escape", false},
    };
    for (const auto& c : cases) {
        const auto file = cutout_files::resolve(files, c.path);
        EXPECT_EQ(file.has_value(), c.served) << c.what;
        // A served file must sit directly in the folder, not merely somewhere below it. The guard
        // keeps an empty optional from being dereferenced when a case is refused.
        if (file) { EXPECT_EQ(file->parent_path(), files) << c.what; }
    }
}

TEST(CutoutFiles, NamesTheContentTypes) {
    EXPECT_STREQ(cutout_files::content_type("/x/resources.json"), "application/json");
    EXPECT_STREQ(cutout_files::content_type("/x/ort.wasm"), "application/wasm");
    // Chunks are named by hash and have no extension, so they get the generic binary type.
    EXPECT_STREQ(cutout_files::content_type("/x/0a1b2c"), "application/octet-stream");
}

}  // namespace velmora
