#pragma once
#include "commands/edit/render_plan.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// How far a render has come, from the progress ffmpeg reports for each step and from the time
// a step spends setting up before it reports any: opening its files and decoding each one's
// first frames, which for a piece of many short cuts takes seconds.
namespace velmora::edit {

// How far a render has come, in percent: at most 99 while it runs, 100 once its file is in place.
using ProgressSink = std::function<void(double percent)>;

class RenderProgress {
public:
    using Clock = std::chrono::steady_clock;

    // Tells `sink` the share done of `steps`, by their weights, only ever more. With `tick`,
    // a thread of its own moves the share on through each step's set-up every `tick` (where
    // the system refuses that thread, the share moves only as ffmpeg reports).
    RenderProgress(const std::vector<RenderStep>& steps, ProgressSink sink,
                   std::optional<std::chrono::milliseconds> tick = std::nullopt);
    ~RenderProgress();
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    // Step `index` starts at `now`; the ones before it are done.
    void start(size_t index, Clock::time_point now);
    // ffmpeg says the step's output has reached `seconds`: its set-up is over.
    void reached(double seconds, Clock::time_point now);
    // Time passes during the step's set-up: its set-up share fills in, ever more slowly, as
    // the time grows against what the set-up is expected to take (learnt from the steps
    // before, per file opened).
    void tick(Clock::time_point now);

private:
    void tick_locked(Clock::time_point now);
    void show(double share);  // of the step's own weight, beyond its set-up share

    const std::vector<RenderStep>& steps_;
    ProgressSink sink_;
    double total_ = 0, done_ = 0, shown_ = 0;
    size_t step_ = 0;
    Clock::time_point started_;
    bool set_up_ = false;
    double seconds_per_input_ = 0.25;  // of set-up, until a step has shown its own
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread ticker_;
};
}  // namespace velmora::edit
