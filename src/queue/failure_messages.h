#pragma once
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
// A job posted under another account than the one signed in now: the task keeps it, and its
// retry, once that account (`email`, "" when not known) is signed in again, takes it up.
std::string other_account_message(const std::string& kind, const std::string& email);
}  // namespace velmora::queue
