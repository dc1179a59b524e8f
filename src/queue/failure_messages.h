#pragma once
#include "core/sign_in_identity.h"

#include <chrono>
#include <string>

// What a generation task's failure tells the director, each saying what its retry will do.
// `kind` is the task's kind ("video" or "image").
namespace velmora::queue {
// A result made and charged for that could not be fetched or stored this time: the task keeps its
// job, and its retry fetches the result again.
std::string not_stored_message(const std::string& kind, const std::string& detail);
// A result the service no longer serves: the task drops its job, and its retry makes it anew.
std::string result_gone_message(const std::string& kind, const std::string& detail);
// A job the service no longer knows: the task drops it, and its retry makes it anew.
std::string job_gone_message(const std::string& kind, const std::string& detail);
// A job posted under another sign-in than the one that may ask now (`other_service`: the address
// set is another service's; else another account is signed in): the task keeps it, and its retry,
// once the job's service and account are back, takes it up.
std::string other_sign_in_message(const std::string& kind, const SignInIdentity& job, bool other_service);
// A post whose sign-in ended or changed on its way, which is never sent under another: nothing was
// posted, and the retry posts under the account signed in then.
std::string sign_in_changed_message(const std::string& kind, const std::string& detail);
// A post that left this machine and got no answer of the service's own (a gateway's page, a
// connection closed or timed out): the service may have made the job and may charge it, and the
// retry posts it again.
std::string maybe_posted_message(const std::string& detail);
// A job whose reads met only answers that are not the service's own (`answer`, the latest) for
// `lasted`: the task keeps its job, and its retry asks the service for it again.
std::string unanswered_job_message(const std::string& answer, std::chrono::milliseconds lasted);
// A video whose shot (or the shot's episode) was deleted: nothing can hold it, and the retry
// neither downloads it again nor makes it anew.
std::string target_gone_message();
}  // namespace velmora::queue
