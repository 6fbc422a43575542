// The session store's caption display refresh and its sampled diagnostics.
#include <algorithm>

#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Caption/DisplayUnitObservationLog.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

constexpr int sampledUnitLimit = 8;

double layoutModeNumber(SubtitleLayoutMode mode) { return mode == SubtitleLayoutMode::bilingualCompare ? 2 : 1; }

std::string_view stateName(CaptionSegmentState state) {
    return state == CaptionSegmentState::final ? "final" : "partial";
}

}  // namespace

void LiveTranscriptStore::refreshCaptionDisplay(std::string_view reason,
                                                const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch) {
    sequence_.check();
    const Clock& clock = environment_.clock;
    const auto& settings = environment_.settings;
    const double t0 = clock.monotonicNow();

    const double statusStarted = clock.monotonicNow();
    std::string ghostText =
        TranslationPresentationBuilder::visibleGhostText(ghostTranslationText.get(), settings.softTranslationEnabled.get());
    std::string ghostSource = translationRuntime_.ghostSource();
    const auto translationStatus = subtitleTranslationStatusViewState();
    const double statusElapsed = clock.monotonicNow() - statusStarted;

    const auto& committed = core_->committedSegments.get();
    const auto& leading = core_->liveLeadingSentences.get();
    const auto& soft = core_->softCaptionSegments.get();
    // A shown failure takes the live line's place, below everything else; the engine never holds it.
    const auto& partial = failureLine_ ? *failureLine_ : core_->currentPartial.get();
    const auto& cleared = clearedSegmentIDs.get();
    captionDisplayCache_.update(committed, leading, soft, partial, cleared, reason, translationPatch);

    const bool ghostVisible = !ghostText.empty();
    LiveCaptionDisplayFrame frame;
    frame.sourceRevision = captionDisplayCache_.sourceRevision();
    frame.translationRevision = captionDisplayCache_.translationRevision();
    frame.sourceTextTail = captionDisplayCache_.sourceTextRows();
    frame.liveTailRows = captionDisplayCache_.liveTailRows();
    frame.mergedBilingualSourceTail = captionDisplayCache_.mergedBilingualRows();
    frame.mergedBilingualLiveTailRows = captionDisplayCache_.mergedBilingualLiveTailRows();
    frame.livePartialRow = captionDisplayCache_.livePartialRow();
    frame.translationTail = captionDisplayCache_.translationRows();
    frame.ghostTranslationText = std::move(ghostText);
    frame.ghostTranslationSourceText = std::move(ghostSource);
    frame.statusMessage = statusMessage.get();
    frame.sessionPhase = sessionPhase.get();
    frame.translationStatus = translationStatus;
    const auto result = captionDisplay_.update(std::move(frame));
    const double totalElapsed = clock.monotonicNow() - t0;

    const double sourceElapsed = captionDisplayCache_.lastSourceUpdateElapsed();
    const double translationElapsed = captionDisplayCache_.lastTranslationUpdateElapsed();
    const int translationTailCount = static_cast<int>(captionDisplayCache_.translationRows().size());
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());
    auto& perf = pipelinePerf_;
    perf.captionFrameBuilds += 1;
    LiveCaptionPerfCounters::addDuration(perf.captionFrameBuildSeconds, perf.captionFrameBuildMaxMS, totalElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameSourceBuildSeconds, perf.captionFrameSourceBuildMaxMS, sourceElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameTranslationBuildSeconds, perf.captionFrameTranslationBuildMaxMS, translationElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameStatusBuildSeconds, perf.captionFrameStatusBuildMaxMS, statusElapsed);
    perf.captionFrameLatestSourceTailCount = static_cast<double>(captionDisplayCache_.sourceSegmentCount());
    perf.captionFrameLatestTranslationTailCount = translationTailCount;
    perf.captionFrameLatestCommittedCount = static_cast<double>(committed.size());
    perf.captionFrameLatestLiveLeadingCount = static_cast<double>(leading.size());
    perf.captionFrameLatestSoftCaptionCount = static_cast<double>(soft.size());
    perf.captionFrameLatestClearedCount = static_cast<double>(cleared.size());
    perf.captionFrameLatestConfiguredLayoutMode = layoutModeNumber(settings.subtitleLayoutMode.get());
    perf.captionFrameLatestEffectiveLayoutMode =
        layoutModeNumber(settings.effectiveSubtitleLayoutMode(translationEnabled));

    if (!recorder().isFullDiagnosticsRunning()) return;
    const auto sourceTail = captionDisplayCache_.sourceSegments();
    if (shouldRecordDisplayDiagnostics(reason, result.publishedFrameIndex, result.published)) {
        if (auto* writer = recorder().liveCaptionWriter()) {
            writer->append("frame.refresh", environment_.clock.wallNow(),
                           diagnosticsFieldMap(captionFrameFields(reason, sourceTail, translationTailCount, ghostVisible,
                                                                translationStatus, result, sourceElapsed,
                                                                translationElapsed, statusElapsed, totalElapsed)));
        }
    }
    if (result.published && shouldRecordDisplayDiagnostics(reason, result.publishedFrameIndex, true))
        recordDisplayUnitFrame(reason, sourceTail, translationTailCount, result);
    recorder().updatePipelineMetrics(mergedLivePerfStats());
}

std::vector<CaptionSegment> LiveTranscriptStore::liveCaptionSourceSegments() const {
    return SessionTranscriptBuilder::visibleSourceSegments(core_->committedSegments.get(),
                                                           core_->liveLeadingSentences.get(),
                                                           core_->softCaptionSegments.get(),
                                                           core_->currentPartial.get(), clearedSegmentIDs.get());
}

bool LiveTranscriptStore::shouldRecordDisplayDiagnostics(std::string_view reason, double publishedFrameIndex,
                                                         bool isPublished) const {
    if (environment_.settings.appleAnalyzerDiagnosticsMode.get() == AppleAnalyzerDiagnosticsMode::fullRaw) return true;
    if (reason == "asr.partial" || reason == "core.activity") {
        if (!isPublished) return false;
        const auto n = static_cast<long long>(publishedFrameIndex);
        return n < 4 || n % 12 == 0;
    }
    return true;
}

nlohmann::json LiveTranscriptStore::captionFrameFields(
    std::string_view reason, const std::vector<CaptionSegment>& sourceTail, int translationTailCount,
    bool ghostVisible, const SubtitleTranslationStatusViewState& translationStatus,
    const LiveCaptionDisplayUpdateResult& updateResult, double sourceElapsed, double translationElapsed,
    double statusElapsed, double totalElapsed) const {
    const auto& settings = environment_.settings;
    const auto& partial = core_->currentPartial.get();
    const auto& display = captionDisplay_;
    nlohmann::json fields = {
        {"reason", reason},
        {"sessionPhase", toString(sessionPhase.get())},
        {"isListening", isListening.get()},
        {"committedCount", core_->committedSegments.get().size()},
        {"liveLeadingCount", core_->liveLeadingSentences.get().size()},
        {"softCaptionCount", core_->softCaptionSegments.get().size()},
        {"clearedCount", clearedSegmentIDs.get().size()},
        {"hasPartial", !partial.sourceText.empty()},
        {"currentPartialID", partial.id.uuidString()},
        {"currentPartialRevision", partial.revision},
        {"currentPartialState", stateName(partial.state)},
        {"sourceTailCount", sourceTail.size()},
        {"translationTailCount", translationTailCount},
        {"ghostVisible", ghostVisible},
        {"ghostSourceCharacters", UnicodeText::characterCount(translationRuntime_.ghostSource())},
        {"statusVisible", !statusMessage.get().empty()},
        {"translationStatusVisible", !translationStatus.text.empty()},
        {"translationStatusIncomplete", translationStatus.hasIncomplete},
        {"translationRetryAvailable", translationStatus.canRetryIncomplete},
        {"buildSourceMS", sourceElapsed * 1000.0},
        {"buildTranslationMS", translationElapsed * 1000.0},
        {"buildStatusMS", statusElapsed * 1000.0},
        {"buildTotalMS", totalElapsed * 1000.0},
        {"updateRequestIndex", updateResult.updateRequestIndex},
        {"publishedFrameIndex", updateResult.publishedFrameIndex},
        {"published", updateResult.published},
        {"compareMS", updateResult.compareMS},
        {"captionStageRenders", display.captionStageRenders},
        {"captionStageSourceOnlyRenders", display.captionStageSourceOnlyRenders},
        {"captionStageStandardRenders", display.captionStageStandardRenders},
        {"captionStageLyricsRenders", display.captionStageLyricsRenders},
        {"captionStageBilingualCompareRenders", display.captionStageBilingualCompareRenders},
    };
    fields.update(RunSettingsSnapshot::displaySettingsFields(settings));
    if (!sourceTail.empty()) {
        const auto& first = sourceTail.front();
        const auto& last = sourceTail.back();
        fields["firstSourceSegmentID"] = first.id.uuidString();
        fields["firstSourceSegmentState"] = stateName(first.state);
        fields["firstSourceSegmentRevision"] = first.revision;
        fields["lastSourceSegmentID"] = last.id.uuidString();
        fields["lastSourceSegmentState"] = stateName(last.state);
        fields["lastSourceSegmentRevision"] = last.revision;
        fields["lastSourceSegmentFreezeKind"] = toString(last.freezeKind);
        fields["lastSourceHasTranslation"] = last.translatedText && !last.translatedText->empty();
        fields["lastSourceHasTranslationError"] = last.translationError && !last.translationError->empty();
    }
    return fields;
}

void LiveTranscriptStore::recordDisplayUnitFrame(std::string_view reason, const std::vector<CaptionSegment>& sourceTail,
                                                 int translationTailCount,
                                                 const LiveCaptionDisplayUpdateResult& updateResult) {
    auto* writer = recorder().displayUnitWriter();
    if (!writer) return;
    const auto& settings = environment_.settings;
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());
    DisplayUnitObservation observation;
    observation.t = environment_.clock.wallNow();
    observation.reason = std::string(reason);
    observation.sessionPhase = std::string(toString(sessionPhase.get()));
    observation.configuredLayoutMode = std::string(toString(settings.subtitleLayoutMode.get()));
    observation.effectiveLayoutMode = std::string(toString(settings.effectiveSubtitleLayoutMode(translationEnabled)));
    observation.publishedFrameIndex = updateResult.publishedFrameIndex;
    observation.updateRequestIndex = updateResult.updateRequestIndex;
    observation.sourceTailCount = static_cast<int>(sourceTail.size());
    observation.translationTailCount = translationTailCount;
    observation.committedCount = static_cast<int>(core_->committedSegments.get().size());
    observation.liveLeadingCount = static_cast<int>(core_->liveLeadingSentences.get().size());
    observation.softCaptionCount = static_cast<int>(core_->softCaptionSegments.get().size());
    observation.currentPartialRevision = core_->currentPartial.get().revision;
    observation.sampledUnitLimit = sampledUnitLimit;
    observation.units = DisplayUnitObservationLog::tailUnits(sourceTail, sampledUnitLimit);
    writer->append(std::move(observation));
}

}  // namespace lumenvale
