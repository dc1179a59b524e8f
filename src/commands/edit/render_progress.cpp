/*
 * Turns ffmpeg's reported positions and the clock into one percentage that never falls. start()
 * sums the weights of the steps before; tick_locked() fills in the set-up share until the first
 * reached(), which then adds the encoded part, and both end in show(). One mutex guards the state
 * shared with the ticker thread and stays held while the sink runs, so the sink must not call back
 * into this object.
 */
#include "commands/edit/render_progress.h"

#include "core/own_threads.h"

#include <algorithm>
#include <cmath>

namespace velmora::edit {
RenderProgress::RenderProgress(const std::vector<RenderStep>& steps, ProgressSink sink,
                               std::optional<std::chrono::milliseconds> tick)
    : steps_(steps), sink_(std::move(sink)) {
    for (const auto& step : steps_) total_ += step.weight;
    if (!tick) return;
    try {
        ticker_ = start_thread([this, every = *tick] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, every, [this] { return stopping_; })) tick_locked(Clock::now());
        });
    } catch (const Runtime::NoThread&) {
        // The render goes on all the same; its share then moves only as ffmpeg reports.
    }
}

RenderProgress::~RenderProgress() {
    {
        // Set under the lock, or the ticker could miss the wake-up between testing `stopping_` and
        // going to sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void RenderProgress::start(size_t index, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    done_ = 0;
    for (size_t i = 0; i < index && i < steps_.size(); ++i) done_ += steps_[i].weight;
    step_ = index;
    started_ = now;
    set_up_ = false;
}

void RenderProgress::reached(double seconds, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (step_ >= steps_.size()) return;
    const RenderStep& step = steps_[step_];
    if (!set_up_) {
        set_up_ = true;
        // Six inputs and a first report after 3 s give 0.5 s per input for the later steps; a step
        // without inputs leaves the estimate as it was.
        if (step.inputs > 0)
            seconds_per_input_ =
                std::chrono::duration<double>(now - started_).count() / static_cast<double>(step.inputs);
    }
    const double part = step.seconds > 0 ? std::clamp(seconds / step.seconds, 0.0, 1.0) : 0;
    show(step.setup + part * (step.weight - step.setup));
}

void RenderProgress::tick(Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    tick_locked(now);
}

void RenderProgress::tick_locked(Clock::time_point now) {
    if (set_up_ || step_ >= steps_.size() || steps_[step_].setup <= 0) return;
    const RenderStep& step = steps_[step_];
    const double expected = std::max(1.0, static_cast<double>(step.inputs)) * seconds_per_input_;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    // With 4 inputs at 0.25 s each, 1 s is expected: about 63% of the set-up share shows after 1
    // s, 86% after 2 s.
    show(step.setup * (1 - std::exp(-elapsed / expected)));
}

void RenderProgress::show(double share) {
    if (total_ <= 0) return;
    const double percent = std::min((done_ + share) / total_ * 100.0, 99.0);
    // Reported again when equal, as ffmpeg's lines come; never lower.
    if (percent < shown_) return;
    shown_ = percent;
    sink_(percent);
}
}  // namespace velmora::edit
