// Core figures: a trivial command through the dispatcher in process and through
// `velmora serve` over loopback, thumbnails of a large JPEG and streamed imports.
#include "app/dispatcher.h"
#include "command_table.h"
#include "media/media_store.h"
#include "queue/task_queue.h"
#include "shell/serve_server.h"
#include "startup.h"
#include "support/serve_session.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <httplib.h>
#include <thread>

namespace velmora {

namespace {
// Start-up work on an empty data directory: the database with every migration, the states.
void BM_SetupOnEmptyDataDir(benchmark::State& state) {
    // A new directory per iteration, or later rounds would find the database already migrated.
    // Making and removing it is part of the measured time.
    for (auto _ : state) {
        TempDir dir;
        States states = startup::setup(dir.path(), {.resume_tasks = false});
        // Stopped while the states and the directory still exist; both are destroyed at the end of
        // the iteration, the states first.
        states.queue->stop();
    }
}
BENCHMARK(BM_SetupOnEmptyDataDir)->Unit(benchmark::kMillisecond)->UseRealTime();

// The in-process half of the pair: the same command as in the round trip below, without HTTP, so
// the difference between the two is the cost of serving it.
void BM_DispatchTrivialCommand(benchmark::State& state) {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher(states, all_commands());
    const Json args = Json::object();
    for (auto _ : state) benchmark::DoNotOptimize(dispatcher.run("mcp_status", args));
    states.queue->stop();
}
BENCHMARK(BM_DispatchTrivialCommand)->Unit(benchmark::kMicrosecond);

void BM_ServeRoundTrip(benchmark::State& state) {
    TempDir dir;
    States states = startup::setup(dir.path(), {.resume_tasks = false});
    Dispatcher dispatcher(states, all_commands());
    ServeServer server(dispatcher, "bench-token");
    // Port 0 lets the system pick a free port, which bind returns. Binding before the thread
    // starts means the port is known before the client is made.
    const int port = server.bind(0);
    std::thread thread([&] { server.listen(); });
    const auto client = bench::loopback_client(port);
    // Signing in happens once, outside the loop; the iterations reuse its headers and time only
    // the command.
    const httplib::Headers headers = bench::sign_in(*client, "/?token=bench-token");
    for (auto _ : state) {
        auto res = client->Post("/ipc/mcp_status", headers, "{}", "application/json");
        if (!res || res->status != 200) state.SkipWithError("request failed");
    }
    // Stopping the server lets listen return, without which join would wait forever. The queue is
    // stopped last, when no request can reach it through the server.
    server.stop();
    thread.join();
    states.queue->stop();
}
// The request is handled on the server's threads, whose work the main thread's CPU time would
// miss.
BENCHMARK(BM_ServeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The photo comes from bench/thumbnail.sh (BENCH_JPEG), so its making does not count
// towards this process's peak memory.
void BM_ThumbnailOf6000x4000Jpeg(benchmark::State& state) {
    const char* photo = std::getenv("BENCH_JPEG");
    if (!photo) return state.SkipWithError("set BENCH_JPEG (bench/thumbnail.sh does)");
    TempDir dir;
    // Copied into the store's root, since the store is asked for the photo by a relative name.
    std::filesystem::copy_file(photo, dir / "big.jpg");
    MediaStore store(dir.path());
    for (auto _ : state) {
        auto thumb = store.make_image_thumb("big.jpg");
        if (!thumb) state.SkipWithError("no thumbnail");
    }
}
BENCHMARK(BM_ThumbnailOf6000x4000Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportFile(benchmark::State& state) {
    TempDir dir;
    // The source lies beside the store's folder, not in it, so the import has to bring it in from
    // outside.
    const auto source = dir / "source.bin";
    {
        // The inner block closes the stream, so the whole file is written out before the first
        // import. One 1 MiB chunk is repeated, which keeps the memory used here small whatever the
        // file's size.
        std::ofstream out(source, std::ios::binary);
        std::string chunk(1 << 20, 'v');
        for (int64_t i = 0; i < state.range(0); ++i) out << chunk;
    }
    MediaStore store(dir / "media");
    for (auto _ : state) benchmark::DoNotOptimize(store.import_file("p/upload", source));
    // With the argument 256, each iteration counts 256 × 1,048,576 = 268,435,456 bytes, from which
    // the throughput is reported.
    state.SetBytesProcessed(state.iterations() * state.range(0) * (1 << 20));
}
BENCHMARK(BM_ImportFile)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

}  // namespace velmora

BENCHMARK_MAIN();
