/*
 * Passes on the reference held by program_files, without copying the path.
 */
#include "shell/facilities/process.h"
#include "core/program_files.h"

namespace facilities {
const std::filesystem::path& executable_path() { return program_files::executable_path(); }
}  // namespace facilities
