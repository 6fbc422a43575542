#include "App/Speech/AnalyzerInputFeeder.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "App/Speech/AnalyzerInputSkip.hpp"
#include "App/Speech/SpeechAnalyzerLog.hpp"

namespace lumenvale {

using State = AnalyzerSession::State;

AnalyzerInputFeeder::AnalyzerInputFeeder(Environment environment)
    : environment_(std::move(environment)),
      batcher_(environment_.chunkSeconds),
      lag_(environment_.maxLagSeconds, environment_.caughtUpAudioSeconds),
      skip_(lag_.keptUpLagSeconds(), longestSkipWaitSeconds) {}

void AnalyzerInputFeeder::append(const AudioPCMBuffer& buffer) {
    auto& session = environment_.session;
    if (!session.locked([](const State& state) { return state.inputSession(); })) return;
    session.locked([&](State& state) {
        state.perf.fedAudioSeconds += buffer.duration();
        state.perf.analyzerInputSourceBuffers += 1;
    });
    enqueue(buffer);
}

void AnalyzerInputFeeder::enqueue(const AudioPCMBuffer& buffer) {
    if (buffer.frameLength() == 0) return;
    std::vector<AudioPCMBuffer> ready;
    {
        std::lock_guard lock(inputLock_);
        ready = batcher_.enqueue(buffer);
    }
    for (const auto& batch : ready) feed(batch);
}

void AnalyzerInputFeeder::feed(const AudioPCMBuffer& batch) {
    auto& session = environment_.session;
    const auto& clock = environment_.clock;
    const auto input = session.locked([](const State& state) { return state.inputSession(); });
    if (!input) return;
    const double conversionStart = clock.monotonicNow();
    auto converted = convert(batch, input->format);
    if (!converted) return;
    const double conversionBusy = clock.monotonicNow() - conversionStart;
    session.locked([&](State& state) { state.perf.conversionBusySeconds += conversionBusy; });
    const double convertedSeconds = converted->duration();
    const double now = clock.wallNow();
    const bool recorded = session.locked(
        [&](State& state) { return state.recordInput(convertedSeconds, batch.frameLength(), input->generation, now); });
    if (!recorded) return;
    keepUp(*input, std::move(*converted));
}

void AnalyzerInputFeeder::yieldTimed(const AnalyzerSession::InputSession& input, std::span<AnalyzerInput> values) {
    const auto& clock = environment_.clock;
    const double yieldStart = clock.monotonicNow();
    for (auto& value : values) input.continuation->yield(std::move(value));
    const double yieldBusy = clock.monotonicNow() - yieldStart;
    environment_.session.locked([&](State& state) { state.perf.analyzerInputYieldBusySeconds += yieldBusy; });
}

void AnalyzerInputFeeder::keepUp(const AnalyzerSession::InputSession& input, AnalyzerInput batch) {
    const double fedSeconds = batch.duration();
    if (!lag_.bounded()) {
        yieldTimed(input, std::span(&batch, 1));
        return;
    }
    const auto duration = [](const AnalyzerInput& value) { return value.duration(); };
    // The bound is judged before the batch goes in, with the batch counted unless the analyser waits for it: a
    // capture thread held off the CPU hands over a second or more at once, and fed first, that would wait beyond the
    // bound until the skip took it back.
    const double waitingBefore = input.continuation->sumBuffered(duration);
    const double waiting = waitingBefore + (input.continuation->hasWaiter() ? 0.0 : fedSeconds);
    // A skip under way takes every batch until the analyser goes on with the live audio.
    std::optional<AnalyzerInputSkip::Step> skipping;
    RecogniserLagPolicy::Decision decision;
    {
        std::lock_guard lock(lagLock_);
        if (skip_.underWay()) {
            skipping = skip_.next(std::move(batch), waitingBefore);
        } else {
            decision = lag_.decide(fedSeconds, waiting, sentencePauseBegins(batch));
        }
    }
    if (skipping) return skipStep(input, std::move(*skipping), false, waitingBefore, fedSeconds);
    if (!decision.skip) yieldTimed(input, std::span(&batch, 1));
    report(input, decision, waiting);
    if (decision.skip) beginSkip(input, std::move(batch), waitingBefore, fedSeconds);
}

void AnalyzerInputFeeder::report(const AnalyzerSession::InputSession& input,
                                 const RecogniserLagPolicy::Decision& decision, double waiting) {
    if (decision.heldAudioWaiting && environment_.heldAudioChanged) {
        environment_.heldAudioChanged(*decision.heldAudioWaiting);
    }
    if (const auto effort = decision.effort) {
        if (input.analyzer) input.analyzer->setSearchEffort(*effort);
        SpeechAnalyzerLog::event(
            environment_.runtimeEvent, "speechAnalyzer.input.searchEffort",
            {{"locale", environment_.localeIdentifier},
             {"effort", *effort == SpeechSearchEffort::reduced ? "reduced" : "full"},
             {"waitingSeconds", waiting}},
            true);
    }
    if (const auto skipped = decision.caughtUpAfterSkipping) {
        SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.input.caughtUp",
                                 {{"locale", environment_.localeIdentifier}, {"skippedSeconds", *skipped}}, true);
        if (environment_.lagChanged) environment_.lagChanged(false, *skipped, waiting);
    }
}

void AnalyzerInputFeeder::beginSkip(const AnalyzerSession::InputSession& input, AnalyzerInput batch,
                                    double waitingBefore, double fedSeconds) {
    auto waitingInput = input.continuation->takeBuffered();
    waitingInput.push_back(std::move(batch));
    AnalyzerInputSkip::Step step;
    {
        std::lock_guard lock(lagLock_);
        step = skip_.begin(std::move(waitingInput));
        livePauses_ = AudioPauseMeter{};
        liveHeard_ = livePauseCountedAt_ = 0;
        lag_.skipBegun();
    }
    skipStep(input, std::move(step), true, waitingBefore, fedSeconds);
}

void AnalyzerInputFeeder::skipStep(const AnalyzerSession::InputSession& input, AnalyzerInputSkip::Step step,
                                   bool begun, double waitingBefore, double fedSeconds) {
    yieldTimed(input, step.feed);
    const double skipped = step.skippedSeconds;
    if (skipped > 0) environment_.session.locked([&](State& state) { state.skipInput(skipped, input.generation); });
    double stretch = 0;
    {
        std::lock_guard lock(lagLock_);
        stretch = lag_.skipped(skipped, step.over);
    }
    if (!begun && !(skipped > 0)) return;
    if (skipped > 0) {
        SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.input.skippedAhead",
                                 {{"locale", environment_.localeIdentifier},
                                  {"seconds", skipped},
                                  {"waitingSeconds", waitingBefore},
                                  {"batchSeconds", fedSeconds},
                                  {"stretchSeconds", stretch}},
                                 true);
    }
    if (environment_.lagChanged) environment_.lagChanged(true, stretch, waitingBefore);
}

bool AnalyzerInputFeeder::sentencePauseBegins(const AnalyzerInput& batch) {
    constexpr SpeechAnalyzerAudioFormat metered{AudioPauseMeter::framesPerSecond * AudioPauseMeter::frameSamples, 1};
    if (!(batch.format == metered)) return false;
    livePauses_.add(batch.samples);
    liveHeard_ += batch.duration();
    if (!livePauses_.endsInQuietAfterSound(livePauseCountedAt_, AudioPauseMeter::minSentencePauseFrames)) return false;
    livePauseCountedAt_ = liveHeard_;
    return true;
}

void AnalyzerInputFeeder::allowCatchUp(double seconds) {
    std::lock_guard lock(lagLock_);
    lag_.allowCatchUp(seconds);
}

std::optional<AnalyzerInput> AnalyzerInputFeeder::convert(const AudioPCMBuffer& batch,
                                                          const SpeechAnalyzerAudioFormat& format) {
    std::lock_guard lock(converterLock_);
    if (!converter_ || !(converter_->inputFormat() == batch.format())) {
        converter_ = std::make_unique<AnalyzerAudioConverter>(batch.format(), format);
    }
    return converter_->convert(batch);
}

void AnalyzerInputFeeder::flush(const std::string& reason) {
    std::optional<AudioPCMBuffer> batch;
    {
        std::lock_guard lock(inputLock_);
        batch = batcher_.take();
    }
    if (!batch || batch->frameLength() == 0) return;
    environment_.session.locked([](State& state) { state.perf.analyzerInputFlushes += 1; });
    SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.input.flush",
                             {{"locale", environment_.localeIdentifier},
                              {"reason", reason},
                              {"frames", static_cast<std::uint32_t>(batch->frameLength())},
                              {"sampleRate", batch->format().sampleRate}},
                             false);
    feed(*batch);
}

void AnalyzerInputFeeder::clearBatch() {
    {
        std::lock_guard lock(inputLock_);
        batcher_.clear();
    }
    std::lock_guard lock(lagLock_);
    lag_.reset();
    skip_.clear();
    livePauses_ = AudioPauseMeter{};
    liveHeard_ = livePauseCountedAt_ = 0;
}

void AnalyzerInputFeeder::forgetConverter() {
    std::lock_guard lock(converterLock_);
    converter_.reset();
}

}  // namespace lumenvale
