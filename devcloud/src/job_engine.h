#pragma once
// Generation jobs: checking a posted job, deciding how it will end (defaults, scripted outcomes,
// prompt markers), and bringing it to that end with real media.
#include "cloud.h"
#include "media_factory.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devcloud {

// Refuses (ApiError "E_PARAM") a body without the job's members of the right types, a first
// frame that is not one of the user's uploads, or a reference image that is neither an http(s)
// URL nor a well-formed image data URL.
void validate_job(const nlohmann::json& body, const State& st, const std::string& origin);

int64_t job_price(const nlohmann::json& body);

// How the POST of a job is answered.
struct PostPlan {
    enum class Kind { Create, HttpError, NoId } kind = Kind::Create;
    JobPlan plan;
    int status = 200;
    nlohmann::json body;  // for HttpError
};

// Prompt markers (with test controls) win over the next scripted outcome, which wins over the
// defaults. Consumes the scripted outcome it uses.
PostPlan plan_post(DevSettings& dev, const std::string& prompt, bool markers);

// Ends a job as planned, or as `plan` when given (control routes). The lock is released while
// media are made; the job is charged when it succeeds with media. No effect on a finished job.
void conclude_job(Cloud& cloud, MediaFactory& media, std::unique_lock<std::mutex>& lk, const std::string& job_id,
                  const std::optional<JobPlan>& plan = std::nullopt);

// Advances a job by one status read (GET) and concludes it when its time has come.
void poll_job(Cloud& cloud, MediaFactory& media, std::unique_lock<std::mutex>& lk, const std::string& job_id);

nlohmann::json job_view(const Job& job);

bool job_finished(const Job& job);

// Reads a scripted outcome or control request onto a plan; throws ApiError on bad values.
void apply_plan_fields(JobPlan& plan, const nlohmann::json& given);

}  // namespace devcloud
