// Moving the largest records a project may hold: six episodes whose scripts are at the
// 4,000,000-character limit, of varied three-byte characters (the most bytes a limit allows,
// and text that deflate cannot shrink much), exported with project_export_package and
// imported with project_import_package into a fresh data directory, through the dispatcher.
// Each round times both commands and the growth of this process's peak memory while each
// ran; the figures printed are min / median / max over the rounds.
#include "app/dispatcher.h"
#include "command_table.h"
#include "core/field_limits.h"
#include "startup.h"
#include "support/oversized_request.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
const int kEpisodes = 6;
const size_t kScriptChars = bench::sized(field_limits::kScriptChars, size_t{1000});
const int kRounds = bench::sized(5, 1);

// Characters of the common CJK block in an order that does not repeat for long.
std::string varied_text(size_t chars) {
    std::string out;
    out.reserve(chars * 3);
    uint32_t state = 12345;
    for (size_t i = 0; i < chars; ++i) {
        state = state * 1664525u + 1013904223u;
        const char32_t c = 0x4E00 + (state >> 8) % 20000;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void seed(const States& states) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement project(*conn,
                              "INSERT INTO project (id,title,media_root,created_at,updated_at) "
                              "VALUES ('bench','Bench','bench',1,1)");
    project.exec();
    const std::string script = varied_text(kScriptChars);
    SQLite::Statement episode(*conn, "INSERT INTO episode (id,project_id,no,script) VALUES (?,'bench',?,?)");
    for (int no = 1; no <= kEpisodes; ++no) {
        episode.reset();
        episode.bind(1, "episode-" + std::to_string(no));
        episode.bind(2, no);
        episode.bindNoCopy(3, script);
        episode.exec();
    }
}

struct Measured {
    double seconds;
    double peak_growth_mib;
};

Measured measure(const Dispatcher& dispatcher, const char* command, const Json& arguments) {
    const PeakMemory peak(::getpid());
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = dispatcher.run(command, arguments);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (outcome.kind != Outcome::Kind::Resolved) throw std::runtime_error(std::string(command) + ": " + outcome.body);
    return {took.count(), static_cast<double>(peak.growth()) / (1 << 20)};
}

std::string spread(std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    char line[128];
    std::snprintf(line, sizeof line, "%.2f / %.2f / %.2f %s", values.front(), values[values.size() / 2], values.back(),
                  unit);
    return line;
}

void BM_PackageRecordsRoundTrip(benchmark::State& state) {
    TempDir work;
    const States source = startup::setup(work.path() / "source", {.resume_tasks = false});
    seed(source);
    const Dispatcher exporter(source, all_commands());
    const fs::path package = work.path() / "p.vmpkg";
    std::vector<double> export_s, import_s, export_mib, import_mib;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const Measured out =
                measure(exporter, "project_export_package", {{"projectId", "bench"}, {"destFile", package.string()}});
            const fs::path target = work.path() / ("target-" + std::to_string(round));
            const States there = startup::setup(target, {.resume_tasks = false});
            const Measured in =
                measure(Dispatcher(there, all_commands()), "project_import_package", {{"srcFile", package.string()}});
            export_s.push_back(out.seconds);
            import_s.push_back(in.seconds);
            export_mib.push_back(out.peak_growth_mib);
            import_mib.push_back(in.peak_growth_mib);
        }
    }
    state.counters["package_MiB"] = static_cast<double>(fs::file_size(package)) / (1 << 20);
    std::printf("package of %d scripts of %zu characters, %d rounds (min / median / max)\n", kEpisodes, kScriptChars,
                kRounds);
    std::printf("  export: %s, peak grew by %s\n", spread(export_s, "s").c_str(), spread(export_mib, "MiB").c_str());
    std::printf("  import: %s, peak grew by %s\n", spread(import_s, "s").c_str(), spread(import_mib, "MiB").c_str());
}
BENCHMARK(BM_PackageRecordsRoundTrip)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
