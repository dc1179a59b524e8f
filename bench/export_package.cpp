// Moving a project with 1 GiB of video: project_export_package and then
// project_import_package into a fresh data directory, timed through the dispatcher against
// `cp -r` of the same files in the same run. Peak memory is measured apart: this program runs
// itself once more per command, and the child reports its peak resident size while the
// command ran (the peak is reset right before it) next to its size before the command. The
// video is incompressible (like real H.264), so the package stores it without deflate. The
// machine may be busy, so the rounds alternate copies with exports and imports, and the
// figures are medians. An export that replaces an earlier package is timed beside a first
// export in every round, the two in alternating order; both are printed side by side
// (min / median / max seconds and their ratio within each round) with the machine's load.
// The program and its children run pinned to two CPUs (VELMORA_BENCH_CPUS, e.g. "6,7";
// the last two by default) so the exporter's two threads keep their caches.
#include "app/dispatcher.h"
#include "command_table.h"
#include "db/ids.h"
#include "startup.h"
#include "support/side_by_side.h"
#include "support/smoke.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace fs = std::filesystem;

namespace {
const int kFiles = bench::sized(8, 2);
const size_t kFileBytes = bench::sized(size_t{128} << 20, size_t{1} << 20);  // 8 × 128 MiB = 1 GiB
// Two rounds at least, so that the replacing export runs both before and after a first one.
const int kRounds = bench::sized(5, 2);

// Runs a program with an argument vector (no shell), its output discarded; its wall time.
double timed_run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
    return std::chrono::duration<double>(end - start).count();
}

// A size line of /proc/self/status ("VmRSS", "VmHWM") in MB.
double status_mb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    throw std::runtime_error("no " + key);
}

struct Memory {
    double before_mb = 0;  // resident before the command: the program, its libraries, the open app
    double peak_mb = 0;    // peak resident while the command ran
};

// The child's side: runs one command on a data directory and writes "<before> <peak>" to report.
int run_command_child(const char* data_dir, const char* command, const char* arguments, const char* report) {
    const States states = startup::setup(data_dir, {.resume_tasks = false});
    const Dispatcher dispatcher(states, all_commands());
    const double before = status_mb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak counts from here
    const Outcome outcome = dispatcher.run(command, Json::parse(arguments));
    std::ofstream(report) << before << " " << status_mb("VmHWM");
    return outcome.kind == Outcome::Kind::Resolved ? 0 : 1;
}

Memory measure_memory(const fs::path& data_dir, const char* command, const std::string& arguments) {
    const fs::path report = data_dir.parent_path() / "memory.txt";
    timed_run({"/proc/self/exe", "--run-command", data_dir.string(), command, arguments, report.string()});
    Memory m;
    std::ifstream(report) >> m.before_mb >> m.peak_mb;
    fs::remove(report);
    return m;
}

void sync_disk() { ::sync(); }

double load_average_1min() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Pins this process (and so every child it starts) to the CPUs of VELMORA_BENCH_CPUS, a
// comma-separated list, or to the machine's last two; returns the list.
std::string pin_cpus() {
    std::string list;
    if (const char* chosen = std::getenv("VELMORA_BENCH_CPUS")) {
        list = chosen;
    } else {
        const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
        list = n > 1 ? std::to_string(n - 2) + "," + std::to_string(n - 1) : "0";
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    std::istringstream in(list);
    for (std::string cpu; std::getline(in, cpu, ',');) CPU_SET(std::stoi(cpu), &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("cannot pin to CPUs " + list);
    return list;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A data directory holding one project with kFiles takes of incompressible video.
std::string make_project(const fs::path& data_dir) {
    const States states = startup::setup(data_dir, {.resume_tasks = false});
    const std::string project = db::new_id(), episode = db::new_id(), task = db::new_id();
    auto conn = states.app->pool->acquire();
    auto exec = [&](const std::string& sql, const std::vector<std::string>& values) {
        SQLite::Statement st(*conn, sql);
        for (size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i) + 1, values[i]);
        st.exec();
    };
    exec("INSERT INTO project (id,title,media_root,created_at,updated_at) VALUES (?,'Bench',?,1,1)",
         {project, project});
    exec("INSERT INTO episode (id,project_id,no) VALUES (?,?,1)", {episode, project});
    exec(
        "INSERT INTO gen_task (id,kind,target_type,target_id,request,created_at,updated_at) VALUES "
        "(?,'video','shot','s',?,1,1)",
        {task, R"({"project_id":")" + project + "\"}"});

    uint64_t x = 0x9E3779B97F4A7C15ull;
    std::vector<uint64_t> chunk((1u << 20) / sizeof(uint64_t));
    for (int f = 0; f < kFiles; ++f) {
        const std::string shot = db::new_id();
        const std::string relative =
            project + "/episodes/" + episode + "/shots/" + shot + "/takes/" + db::new_id() + ".mp4";
        exec("INSERT INTO shot (id,episode_id,scene_no,shot_no,order_key) VALUES (?,?,1,1,'000001')", {shot, episode});
        exec("INSERT INTO take (id,shot_id,task_id,file_path,created_at) VALUES (?,?,?,?,1)",
             {db::new_id(), shot, task, relative});
        const fs::path file = states.app->media_store->root() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        for (size_t written = 0; written < kFileBytes; written += chunk.size() * sizeof(uint64_t)) {
            for (auto& word : chunk) {  // xorshift64: fast and incompressible
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                word = x;
            }
            out.write(reinterpret_cast<const char*>(chunk.data()),
                      static_cast<std::streamsize>(chunk.size() * sizeof(uint64_t)));
        }
    }
    return project;
}

void BM_PackageOneGibOfVideo(benchmark::State& state) {
    const std::string cpus = pin_cpus();
    TempDir work;
    const fs::path source = work / "source", target = work / "target";
    const std::string project = make_project(source);
    const std::string package = (work / "bench.vmpkg").string();
    const std::string args = R"({"projectId":")" + project + R"(","destFile":")" + package + "\"}";
    sync_disk();

    const States source_states = startup::setup(source, {.resume_tasks = false});
    const Dispatcher exporter(source_states, all_commands());
    auto timed = [](const Dispatcher& dispatcher, const char* command, const std::string& arguments) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = dispatcher.run(command, Json::parse(arguments));
        if (outcome.kind != Outcome::Kind::Resolved) throw std::runtime_error(outcome.body);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::string import_args = R"({"srcFile":")" + package + "\"}";

    for (auto _ : state) {
        std::vector<double> export_s, import_s, cp_s, cp_round;
        auto copy = [&] {
            cp_s.push_back(
                timed_run({"/bin/cp", "-r", (source / "media" / project).string(), (work / "copy").string()}));
            fs::remove_all(work / "copy");
            sync_disk();
        };
        std::vector<double> replacing_s;
        const std::string load_before = bench::load_average();
        for (int round = 0; round < kRounds; ++round) {
            // Like the copy, each export writes a new file; an export over the package that is
            // already there is timed beside it, before it in odd rounds and after it in even ones.
            double fresh = 0, replacing = 0;
            auto replace = [&] {
                replacing = timed(exporter, "project_export_package", args);
                sync_disk();
            };
            if (round % 2 == 1) replace();
            fs::remove(package);
            copy();
            const double copy_before = cp_s.back();
            fresh = timed(exporter, "project_export_package", args);
            export_s.push_back(fresh);
            sync_disk();
            if (round % 2 == 0) replace();
            replacing_s.push_back(replacing);
            copy();
            cp_round.push_back((copy_before + cp_s.back()) / 2);
            {
                TempDir fresh;
                const States target_states = startup::setup(fresh.path(), {.resume_tasks = false});
                import_s.push_back(
                    timed(Dispatcher(target_states, all_commands()), "project_import_package", import_args));
            }
            sync_disk();
        }
        fs::remove(package);
        const Memory exported = measure_memory(source, "project_export_package", args);
        const Memory imported = measure_memory(target, "project_import_package", import_args);

        state.SetIterationTime(median(export_s) + median(import_s));
        state.counters["cp_s"] = median(cp_s);
        state.counters["export_s"] = median(export_s);
        state.counters["import_s"] = median(import_s);
        const bench::Spread fresh = bench::spread(export_s), replacing = bench::spread(replacing_s),
                            ratio = bench::ratios(replacing_s, export_s);
        std::printf(
            "Export over an earlier package beside a first export (%d alternating rounds, CPUs %s; "
            "load average before %s, after %s)\n",
            kRounds, cpus.c_str(), load_before.c_str(), bench::load_average().c_str());
        std::printf("  %-30s min %8.3f  median %8.3f  max %8.3f s\n", "first export", fresh.min, fresh.median,
                    fresh.max);
        std::printf("  %-30s min %8.3f  median %8.3f  max %8.3f s\n", "export replacing the package", replacing.min,
                    replacing.median, replacing.max);
        std::fputs(bench::ratio_line("export replacing the package", "first export (about 1 wanted)", ratio).c_str(),
                   stdout);
        state.counters["replacing_vs_fresh_min"] = ratio.min;
        state.counters["replacing_vs_fresh_median"] = ratio.median;
        state.counters["replacing_vs_fresh_max"] = ratio.max;
        state.counters["load_average"] = load_average_1min();
        // Each export and import beside the mean of the two copies of its round: at most 2 wanted.
        const bench::Spread export_vs_cp = bench::ratios(export_s, cp_round),
                            import_vs_cp = bench::ratios(import_s, cp_round);
        std::fputs(bench::ratio_line("first export", "cp -r", export_vs_cp).c_str(), stdout);
        std::fputs(bench::ratio_line("import", "cp -r", import_vs_cp).c_str(), stdout);
        std::fflush(stdout);
        state.counters["export_vs_cp"] = export_vs_cp.median;
        state.counters["import_vs_cp"] = import_vs_cp.median;
        state.counters["export_peak_MB"] = exported.peak_mb;  // at most 64 wanted
        state.counters["import_peak_MB"] = imported.peak_mb;
        state.counters["export_before_MB"] = exported.before_mb;
        state.counters["import_before_MB"] = imported.before_mb;
        fs::remove_all(target);
        fs::remove(package);
    }
}
BENCHMARK(BM_PackageOneGibOfVideo)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

}  // namespace velmora

int main(int argc, char** argv) {
    if (argc == 6 && std::string_view(argv[1]) == "--run-command")
        return velmora::run_command_child(argv[2], argv[3], argv[4], argv[5]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
