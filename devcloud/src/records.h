#pragma once
// The service's persistent records. Everything here survives a restart (see state_file.h).
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace devcloud {

struct User {
    std::string id, email, nickname, plan = "free", password_hash;
    int64_t credits = 0;
    std::vector<std::string> devices;  // distinct device fingerprints seen at sign-in
    int64_t created_ms = 0;
};

// Tokens are kept by the SHA-256 of their text, never in the clear.
struct AccessToken {
    std::string user_id, session;
    int64_t expires_ms = 0;
};

struct RefreshToken {
    std::string user_id, session;
    int64_t valid_until_ms = 0;  // 0: valid until logout or revocation
};

struct ResetCode {
    std::string code_hash;
    int64_t expires_ms = 0;
};

struct Order {
    std::string id, user_id, status = "pending", type = "credits", pay_provider;
    int64_t credits = 0, bonus_credits = 0, amount_cents = 0, created_ms = 0, paid_ms = 0;
    bool payable = true;  // false when the payment channel was down at creation
    int polls = 0;
};

struct Voice {
    std::string id, user_id, name, status = "training", audio_format;
    int reads = 0;
    int64_t sample_bytes = 0, created_ms = 0;
};

struct Upload {
    std::string id, user_id, filename, sha256;
    int64_t size = 0, created_ms = 0;
};

struct LedgerItem {
    std::string user_id, kind, ref;
    int64_t credits = 0, at_ms = 0;
};

// How a job will end, fixed when it is posted.
struct JobPlan {
    std::string outcome = "succeeded";  // succeeded | failed | canceled | no_video_url
    std::string timing = "instant";     // instant | polls | manual
    int polls = 1;                      // with "polls": the GET that reports the outcome
    std::string url_style = "http";     // http | HTTP | relative | 404
    std::string image_format = "jpeg";  // jpeg | png | webp
    std::string error_code, error_msg;
};

struct Job {
    std::string id, user_id, kind, status = "queued";
    nlohmann::json request;  // the posted body as received
    JobPlan plan;
    nlohmann::json result;  // null until succeeded
    std::string error_code, error_msg;
    int64_t price = 0, created_ms = 0, finished_ms = 0;
    int polls = 0;
};

struct PostedEvent {
    std::string user_id;
    int64_t received_ms = 0;
    nlohmann::json event;
};

struct Counters {
    int64_t user = 0, order = 0, job = 0, voice = 0, upload = 0, session = 0;
};

struct State {
    std::map<std::string, User> users;
    std::map<std::string, AccessToken> access;
    std::map<std::string, RefreshToken> refresh;
    std::map<std::string, ResetCode> reset_codes;  // by user id
    std::map<std::string, Order> orders;
    std::map<std::string, Voice> voices;
    std::map<std::string, Upload> uploads;
    std::map<std::string, Job> jobs;
    std::vector<LedgerItem> ledger;
    std::vector<PostedEvent> events;
    Counters counters;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(User, id, email, nickname, plan, password_hash, credits, devices,
                                                created_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AccessToken, user_id, session, expires_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RefreshToken, user_id, session, valid_until_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ResetCode, code_hash, expires_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Order, id, user_id, status, type, pay_provider, credits, bonus_credits,
                                                amount_cents, created_ms, paid_ms, payable, polls)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Voice, id, user_id, name, status, audio_format, reads, sample_bytes,
                                                created_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Upload, id, user_id, filename, sha256, size, created_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LedgerItem, user_id, kind, ref, credits, at_ms)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JobPlan, outcome, timing, polls, url_style, image_format, error_code,
                                                error_msg)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Job, id, user_id, kind, status, request, plan, result, error_code,
                                                error_msg, price, created_ms, finished_ms, polls)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PostedEvent, user_id, received_ms, event)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Counters, user, order, job, voice, upload, session)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(State, users, access, refresh, reset_codes, orders, voices, uploads,
                                                jobs, ledger, events, counters)

// "job_0001": a URL-safe id from a prefix and a counter that is advanced first.
std::string next_id(const char* prefix, int64_t& counter);

}  // namespace devcloud
