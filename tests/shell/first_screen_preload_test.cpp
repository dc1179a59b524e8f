// The page as compiled into the program names, for its start script to fetch beside the program's
// module, every chunk the sign-in screen needs: its own and all it imports, also through other
// chunks. One left out is asked for only once the program's module has run, a round trip later.
#include "shell/embedded_assets.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace velmora {

namespace {
std::string served(const std::string& path) {
    const auto asset = embedded::find(path);
    return asset ? embedded::inflate(asset->gzip_bytes) : std::string();
}

// The chunks a module imports statically (what the browser must have before it runs).
std::vector<std::string> static_imports(const std::string& module) {
    static const std::regex import_from(R"re((?:from|import)\s*"\./([\w.-]+\.js)")re");
    std::vector<std::string> files;
    for (std::sregex_iterator it(module.begin(), module.end(), import_from), end; it != end; ++it)
        files.push_back("/assets/" + (*it)[1].str());
    return files;
}
}  // namespace

TEST(FirstScreenPreload, NamesEveryChunkOfTheSignInScreenInThePage) {
    const std::string page = served("/index.html");
    std::smatch sign_in;
    ASSERT_TRUE(std::regex_search(page, sign_in, std::regex(R"(/assets/login-[\w-]+\.js)"))) << page;

    std::set<std::string> needed;
    std::vector<std::string> pending{sign_in.str()};
    while (!pending.empty()) {
        const std::string file = pending.back();
        pending.pop_back();
        if (!needed.insert(file).second) continue;
        const std::string module = served(file);
        ASSERT_FALSE(module.empty()) << file;
        for (const auto& imported : static_imports(module)) pending.push_back(imported);
    }
    EXPECT_GT(needed.size(), 1u) << "the sign-in chunk imports nothing: the walk read no import";
    // Named in the page's start data (a JSON string).
    for (const auto& file : needed) EXPECT_NE(page.find("\"" + file + "\""), std::string::npos) << file;
}

}  // namespace velmora
