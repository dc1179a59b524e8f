/*
 * Makes a directory with a unique name and removes it with the object.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace velmora {

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's in place.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace velmora
