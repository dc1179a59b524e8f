#pragma once
// Saves the files of a succeeded job into the working directory, named by the job id.
#include "cancellation.h"
#include "job_runner.h"
#include "workdir.h"

#include <string>
#include <vector>

namespace mcp {

// kind "video": the result's "video_url" as "<id>.mp4"; kind "image": each of "image_urls" as
// "<id>.<ext>" (one image) or "<id>-<n>.<ext>". Returns the full paths in order. ToolFailure
// "E_SERVER" for a result without files; a failed download names the files saved before it and
// the job to read with get_job.
std::vector<std::string> save_job_results(const Workdir& dir, const FinishedJob& job, const std::string& kind,
                                          const Cancellation& cancellation);

}  // namespace mcp
