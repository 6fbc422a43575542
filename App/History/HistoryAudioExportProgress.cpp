#include "App/History/HistoryAudioExportProgress.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// A transcode reads and encodes at an even pace, so a short look judges it well; the first moments (opening the
// files, the encoder's start) are left out of the judgement by waiting for both.
constexpr double paceAfterSeconds = 3;
constexpr double paceAfterFraction = 0.01;

}  // namespace

HistoryAudioExportProgress::HistoryAudioExportProgress(const Clock& clock, std::function<void()> changed)
    : clock_(clock), changed_(std::move(changed)) {}

HistoryAudioExportProgress::Started HistoryAudioExportProgress::begin() {
    ++generation_;
    running_ = true;
    startedAt_ = clock_.monotonicNow();
    fraction_ = 0;
    percent_ = 0;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    tell();
    return {generation_, cancelled_};
}

void HistoryAudioExportProgress::advance(std::uint64_t generation, double fraction) {
    if (generation != generation_ || !running_ || !std::isfinite(fraction)) return;
    fraction_ = std::clamp(fraction, fraction_, 1.0);
    const int before = percent_;
    percent_ = std::max(percent_, static_cast<int>(std::floor(100 * fraction_)));
    if (percent_ != before) tell();
}

void HistoryAudioExportProgress::end(std::uint64_t generation) {
    if (generation != generation_ || !running_) return;
    running_ = false;
    tell();
}

void HistoryAudioExportProgress::cancel() {
    if (running_ && cancelled_ != nullptr) cancelled_->store(true);
    // Shown at once: the notice says it is cancelling before the transcode stops.
    tell();
}

std::optional<double> HistoryAudioExportProgress::secondsLeft() const {
    const double elapsed = clock_.monotonicNow() - startedAt_;
    if (!running_ || fraction_ < paceAfterFraction || elapsed < paceAfterSeconds) return std::nullopt;
    return (1 - fraction_) * elapsed / fraction_;
}

std::string HistoryAudioExportProgress::line() const {
    if (cancelRequested()) return localized("正在取消…");
    return FileTranscriptionProgress::shortLine({.percent = percent_, .secondsLeft = secondsLeft()});
}

}  // namespace lumenvale
