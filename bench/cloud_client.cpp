// What the cloud client adds over a bare libcurl request on loopback: building the client,
// the request, the bearer token read from the token store, and parsing the reply.
#include "cloud/cloud_client.h"

#include "secure/tokens.h"
#include "support/devcloud_process.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace velmora {

namespace {
// Members are destroyed in reverse order, so the data directory is removed before the cloud
// process is stopped.
struct Stand {
    test_support::DevcloudProcess cloud;
    TempDir data;
    std::string access;
    // The token store is given its directory before anything is saved in it. Asking for tokens
    // with the new user makes the reply carry the pair: both halves go to the store, for the
    // client to read, and the access token is also kept here, so that the raw requests send the
    // same one.
    Stand() {
        secure::configure(data.path());
        const Json user = cloud.post_control(
            "users", {{"email", "bench@example.com"}, {"password", "bench-pass-1"}, {"tokens", true}});
        access = user["tokens"]["access_token"];
        secure::save_tokens({access, user["tokens"]["refresh_token"]});
    }
};

// Built on the first call and shared by the benchmarks after it. Each of them calls this before
// its timed loop, which keeps the start-up and the sign-up out of the figures.
Stand& stand() {
    static Stand s;
    return s;
}

// libcurl may hand over one body in several pieces, hence the append. Returning any count other
// than size * n would make it abort the transfer.
size_t keep(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// The baseline: one easy handle and one connection per request, as the client makes them.
void raw_get(const std::string& url, const std::string* bearer) {
    CURL* h = curl_easy_init();
    std::string body;
    curl_slist* headers = nullptr;
    // The temporary string may go at the end of this statement because curl_slist_append copies
    // it.
    if (bearer) headers = curl_slist_append(headers, ("Authorization: Bearer " + *bearer).c_str());
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Without a bearer the list is null, which adds no headers. libcurl does not copy the list, so
    // it is freed only after the transfer.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(h) != CURLE_OK) throw std::runtime_error("request failed");
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    benchmark::DoNotOptimize(body);
}

void BM_RawAnon(benchmark::State& state) {
    const std::string url = stand().cloud.base_url() + "/healthz";
    for (auto _ : state) raw_get(url, nullptr);
}

// The client is built inside the loop, so its construction counts in each iteration, as the new
// handle does in the raw counterpart.
void BM_ClientAnon(benchmark::State& state) {
    const std::string base = stand().cloud.base_url();
    for (auto _ : state) benchmark::DoNotOptimize(CloudClient(base).anon("GET", "/healthz"));
}

void BM_RawBearer(benchmark::State& state) {
    const std::string url = stand().cloud.base_url() + "/v1/me";
    for (auto _ : state) raw_get(url, &stand().access);
}

void BM_ClientAuthed(benchmark::State& state) {
    const std::string base = stand().cloud.base_url();
    for (auto _ : state) benchmark::DoNotOptimize(CloudClient(base).authed("GET", "/v1/me"));
}
}  // namespace

BENCHMARK(BM_RawAnon)->Unit(benchmark::kMicrosecond)->MinTime(bench::sized(2.0, 0.01));
BENCHMARK(BM_ClientAnon)->Unit(benchmark::kMicrosecond)->MinTime(bench::sized(2.0, 0.01));
BENCHMARK(BM_RawBearer)->Unit(benchmark::kMicrosecond)->MinTime(bench::sized(2.0, 0.01));
BENCHMARK(BM_ClientAuthed)->Unit(benchmark::kMicrosecond)->MinTime(bench::sized(2.0, 0.01));

}  // namespace velmora

BENCHMARK_MAIN();
