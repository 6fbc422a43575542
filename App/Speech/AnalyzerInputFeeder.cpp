#include "App/Speech/AnalyzerInputFeeder.hpp"

#include <algorithm>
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
      skip_(environment_.maxLagSeconds / 3, longestSkipWaitSeconds) {}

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
    const double maxLag = environment_.maxLagSeconds;
    const double fedSeconds = batch.duration();
    if (!(maxLag > 0)) {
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
    {
        std::lock_guard lock(lagLock_);
        if (skip_.underWay()) skipping = skip_.next(std::move(batch), waitingBefore);
    }
    if (skipping) return skipStep(input, std::move(*skipping), false, waitingBefore, fedSeconds);
    // Below this much waiting the analyser counts as keeping up.
    const double keptUpLag = maxLag / 3;
    // Past this much waiting the cheaper search is asked for; below the kept-up lag it counts towards the full one.
    const double reduceAbove = maxLag / 2;
    bool skip = false;
    std::optional<double> caughtUpAfter;
    std::optional<bool> heldAudioWaiting;
    std::optional<SpeechSearchEffort> effort;
    double allowance = 0;
    {
        std::lock_guard lock(lagLock_);
        // Held audio may wait beyond the bound only as long as it is still unheard: the allowance shrinks by what
        // the analyser has taken since, so live audio never waits more than the bound behind it.
        if (catchUpAllowance_ > 0) {
            catchUpFed_ += fedSeconds;
            const double taken = std::max(catchUpFed_ - waiting, 0.0);
            allowance = std::max(catchUpAllowance_ - taken, 0.0);
            if (allowance <= 0) catchUpAllowance_ = 0;
        }
        // Held audio the analyser may take its time over is heard with the full search: only live audio behind it
        // counts towards the cheaper one.
        if (!searchReduced_ && waiting > reduceAbove + allowance) {
            searchReduced_ = true;
            keptUpOnReducedSearch_ = 0;
            effort = SpeechSearchEffort::reduced;
        } else if (searchReduced_) {
            keptUpOnReducedSearch_ = waiting <= keptUpLag ? keptUpOnReducedSearch_ + fedSeconds : 0;
            if (keptUpOnReducedSearch_ >= environment_.caughtUpAudioSeconds) {
                searchReduced_ = false;
                effort = SpeechSearchEffort::full;
            }
        }
        const bool lateStart = sentencePauseBegins(batch) && waiting > keptUpLag + allowance;
        if (waiting > maxLag + allowance || lateStart) {
            skip = true;
            // The skip is said instead.
            if (heldAudioWaiting_) heldAudioWaiting = heldAudioWaiting_ = false;
        } else if (behind_) {
            keptUpAudio_ = waiting <= keptUpLag ? keptUpAudio_ + fedSeconds : 0;
            if (keptUpAudio_ >= environment_.caughtUpAudioSeconds) {
                behind_ = false;
                caughtUpAfter = std::exchange(skippedInStretch_, 0.0);
            }
        }
        // Held audio keeps the analyser busy for a while: said once it waits more than keeping up leaves waiting,
        // and until the analyser has taken it.
        if (!skip) {
            const bool heldWaits = allowance > 0 && (heldAudioWaiting_ || waiting > keptUpLag);
            if (heldWaits != heldAudioWaiting_) heldAudioWaiting = heldAudioWaiting_ = heldWaits;
        }
    }
    if (!skip) yieldTimed(input, std::span(&batch, 1));
    if (heldAudioWaiting && environment_.heldAudioChanged) environment_.heldAudioChanged(*heldAudioWaiting);
    if (effort) {
        if (input.analyzer) input.analyzer->setSearchEffort(*effort);
        SpeechAnalyzerLog::event(
            environment_.runtimeEvent, "speechAnalyzer.input.searchEffort",
            {{"locale", environment_.localeIdentifier},
             {"effort", *effort == SpeechSearchEffort::reduced ? "reduced" : "full"},
             {"waitingSeconds", waiting}},
            true);
    }
    if (caughtUpAfter) {
        SpeechAnalyzerLog::event(environment_.runtimeEvent, "speechAnalyzer.input.caughtUp",
                                 {{"locale", environment_.localeIdentifier}, {"skippedSeconds", *caughtUpAfter}},
                                 true);
        if (environment_.lagChanged) environment_.lagChanged(false, *caughtUpAfter, waiting);
        return;
    }
    if (!skip) return;

    auto waitingInput = input.continuation->takeBuffered();
    waitingInput.push_back(std::move(batch));
    AnalyzerInputSkip::Step step;
    {
        std::lock_guard lock(lagLock_);
        step = skip_.begin(std::move(waitingInput));
        livePauses_ = AudioPauseMeter{};
        liveHeard_ = livePauseCountedAt_ = 0;
        behind_ = true;
        catchUpAllowance_ = 0;
        keptUpAudio_ = 0;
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
        skippedInStretch_ += skipped;
        stretch = skippedInStretch_;
        if (step.over) keptUpAudio_ = 0;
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
    catchUpAllowance_ = std::max(seconds, 0.0);
    catchUpFed_ = 0;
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
    catchUpAllowance_ = 0;
    catchUpFed_ = 0;
    heldAudioWaiting_ = false;
    behind_ = false;
    searchReduced_ = false;
    keptUpOnReducedSearch_ = 0;
    skippedInStretch_ = 0;
    keptUpAudio_ = 0;
    skip_.clear();
    livePauses_ = AudioPauseMeter{};
    liveHeard_ = livePauseCountedAt_ = 0;
}

void AnalyzerInputFeeder::forgetConverter() {
    std::lock_guard lock(converterLock_);
    converter_.reset();
}

}  // namespace lumenvale
