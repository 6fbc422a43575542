/*
 * Turns the caption state and the translation's state into one display frame, offers it to the
 * store and measures the work. A refresh asks for the translation state, updates the cache, takes
 * the cache's rows as the start of a frame, adds ghost text, status and phase, and hands the frame
 * over. Performance counters move on every refresh, but log records are made only in a full
 * diagnostics run, where refreshes for two of the reasons are thinned out. Both kinds of record
 * draw on one FrameRecord, which borrows locals of the refresh and must not outlive it.
 */
#include "App/Session/Display/LiveCaptionFramePublisher.hpp"

#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// Passed to tailUnits and also written into each observation, so a reader of the log knows which
// limit applied.
constexpr int sampledUnitLimit = 8;

// The counters are doubles, so a mode is kept as a number: bilingualCompare gives 2 and every
// other mode gives 1.
double layoutModeNumber(SubtitleLayoutMode mode) { return mode == SubtitleLayoutMode::bilingualCompare ? 2 : 1; }

// Every state except `final` is logged as "partial", and a state added to the enum later would be
// too.
std::string_view stateName(CaptionSegmentState state) {
    return state == CaptionSegmentState::final ? "final" : "partial";
}

}  // namespace

// The cache's member initializer takes its clock from environment_, so environment_ must stay
// declared before cache_.
LiveCaptionFramePublisher::LiveCaptionFramePublisher(Environment environment) : environment_(std::move(environment)) {}

// Calls `translation` exactly once per refresh, inside the timing. The order matters: the cache is
// updated before its rows are taken, the store's verdict is in before the counters and records use
// it, and logging comes last so that it does not count towards the measured time.
void LiveCaptionFramePublisher::publish(std::string_view reason,
                                        const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch,
                                        const SessionState& session,
                                        const std::function<TranslationState()>& translation) {
    const Clock& clock = environment_.clock;
    const auto& settings = environment_.settings;
    // The total runs from here until the store's update returns, so it covers the frame comparison
    // and the publishing as well as the build.
    const double t0 = clock.monotonicNow();

    const double statusStarted = clock.monotonicNow();
    // Left non-const because both ghost strings are moved out of it further down.
    auto translationState = translation();
    const double statusElapsed = clock.monotonicNow() - statusStarted;

    const auto& core = session.core;
    const auto& committed = core.committedSegments.get();
    const auto& leading = core.liveLeadingSentences.get();
    const auto& soft = core.softCaptionSegments.get();
    // The failure line replaces the partial only in what the cache is given; the core's own
    // partial is not changed.
    const auto& partial = session.failureLine ? *session.failureLine : core.currentPartial.get();
    cache_.update(committed, leading, soft, partial, session.cleared, reason, translationPatch);

    // Visibility and source length are read before the moves below, after which the two strings
    // can no longer be relied on.
    const bool ghostVisible = !translationState.ghostText.empty();
    const auto ghostSourceCharacters = UnicodeText::characterCount(translationState.ghostSource);
    LiveCaptionDisplayFrame frame = cache_.frameRows();
    frame.ghostTranslationText = std::move(translationState.ghostText);
    frame.ghostTranslationSourceText = std::move(translationState.ghostSource);
    frame.statusMessage = session.statusMessage;
    // The notice and the sound flag are copied only while listening. In any other phase the frame
    // keeps what it came with, so a notice still held by the session does not reach it from here.
    if (session.phase == LiveSessionPhase::listening) {
        frame.recognitionNotice = session.recognitionNotice;
        frame.soundHeard = session.soundHeard;
    }
    frame.sessionPhase = session.phase;
    // Copied, not moved, because the diagnostic record still refers to this status after the frame
    // has gone to the store.
    frame.translationStatus = translationState.status;
    const auto result = environment_.display.update(std::move(frame));
    const double totalElapsed = clock.monotonicNow() - t0;

    // The cache keeps the timings of its last update, so they have to be read before another
    // update replaces them.
    const double sourceElapsed = cache_.lastSourceUpdateElapsed();
    const double translationElapsed = cache_.lastTranslationUpdateElapsed();
    const int translationTailCount = static_cast<int>(cache_.translationRows().size());
    // The effective layout is asked for with this flag, while the configured layout is the plain
    // setting; both are reported.
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());
    auto& perf = environment_.perf;
    // Counts every refresh, including those whose frame the store dropped as equal.
    perf.captionFrameBuilds += 1;
    LiveCaptionPerfCounters::addDuration(perf.captionFrameBuildSeconds, perf.captionFrameBuildMaxMS, totalElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameSourceBuildSeconds, perf.captionFrameSourceBuildMaxMS, sourceElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameTranslationBuildSeconds, perf.captionFrameTranslationBuildMaxMS, translationElapsed);
    LiveCaptionPerfCounters::addDuration(perf.captionFrameStatusBuildSeconds, perf.captionFrameStatusBuildMaxMS, statusElapsed);
    // From here on the values describe the latest refresh only and are overwritten each time,
    // unlike the accumulated durations above.
    perf.captionFrameLatestSourceTailCount = static_cast<double>(cache_.sourceSegmentCount());
    perf.captionFrameLatestTranslationTailCount = translationTailCount;
    perf.captionFrameLatestCommittedCount = static_cast<double>(committed.size());
    perf.captionFrameLatestLiveLeadingCount = static_cast<double>(leading.size());
    perf.captionFrameLatestSoftCaptionCount = static_cast<double>(soft.size());
    perf.captionFrameLatestClearedCount = static_cast<double>(session.cleared.size());
    perf.captionFrameLatestConfiguredLayoutMode = layoutModeNumber(settings.subtitleLayoutMode.get());
    perf.captionFrameLatestEffectiveLayoutMode =
        layoutModeNumber(settings.effectiveSubtitleLayoutMode(translationEnabled));

    auto& recorder = environment_.diagnostics.coordinator().recorder();
    // The counters above are kept in every session; the work below is done only while a full
    // diagnostics run is open.
    if (!recorder.isFullDiagnosticsRunning()) return;
    // Must be a named local: FrameRecord stores a reference to it, as it does to `result` and the
    // translation status, and a temporary would be gone before the record is used.
    const auto sourceTail = cache_.sourceSegments();
    const FrameRecord record{reason,        sourceTail,         translationTailCount,
                             ghostVisible,  ghostSourceCharacters, translationState.status,
                             result,        sourceElapsed,      translationElapsed,
                             statusElapsed, totalElapsed};
    if (shouldRecordDisplayDiagnostics(reason, result.publishedFrameIndex, result.published)) {
        if (auto* writer = recorder.liveCaptionWriter())
            writer->append("frame.refresh", clock.wallNow(), diagnosticsFieldMap(captionFrameFields(session, record)));
    }
    // The unit record also requires a published frame. A refresh for an unsampled reason that
    // changes nothing therefore leaves a frame.refresh record but no unit record.
    if (result.published && shouldRecordDisplayDiagnostics(reason, result.publishedFrameIndex, true))
        recordDisplayUnitFrame(session, record);
    // Runs on every refresh of a full run, whether or not it was recorded, and after the counters
    // above have been brought up to date.
    recorder.updatePipelineMetrics(environment_.perfStats());
}

// Full raw mode records every refresh. Otherwise only "asr.partial" and "core.activity" are
// thinned, and a refresh for another reason is recorded even if its frame was dropped. The reasons
// are matched as exact text, so a renamed reason would escape the thinning.
bool LiveCaptionFramePublisher::shouldRecordDisplayDiagnostics(std::string_view reason, double publishedFrameIndex,
                                                               bool isPublished) const {
    if (environment_.settings.recogniserDiagnosticsMode.get() == RecogniserDiagnosticsMode::fullRaw) return true;
    if (reason == "asr.partial" || reason == "core.activity") {
        if (!isPublished) return false;
        // The index counts published frames from 1, so frames 1, 2 and 3 pass, 4 to 11 are left
        // out, and then 12, 24, 36 and so on pass.
        const auto n = static_cast<long long>(publishedFrameIndex);
        return n < 4 || n % 12 == 0;
    }
    return true;
}

// Builds the flat field set of one frame.refresh record. Session and core values are read at the
// time of the call, while timings, tail and store verdict come from `record`, so it has to run
// before the session state moves on.
nlohmann::json LiveCaptionFramePublisher::captionFrameFields(const SessionState& session,
                                                              const FrameRecord& record) const {
    const auto& core = session.core;
    // This is the core's partial even when a failure line took its place in the frame, so these
    // fields can differ from the end of the source tail.
    const auto& partial = core.currentPartial.get();
    const auto& display = environment_.display;
    const auto& sourceTail = record.sourceTail;
    const auto& translationStatus = record.translationStatus;
    const auto& updateResult = record.updateResult;
    // Elapsed values are held in seconds and written in milliseconds, so 0.004 becomes 4;
    // compareMS is already in milliseconds and goes out as it is.
    nlohmann::json fields = {
        {"reason", record.reason},
        {"sessionPhase", toString(session.phase)},
        {"isListening", session.isListening},
        {"committedCount", core.committedSegments.get().size()},
        {"liveLeadingCount", core.liveLeadingSentences.get().size()},
        {"softCaptionCount", core.softCaptionSegments.get().size()},
        {"clearedCount", session.cleared.size()},
        {"hasPartial", !partial.sourceText.empty()},
        {"currentPartialID", partial.id.uuidString()},
        {"currentPartialRevision", partial.revision},
        {"currentPartialState", stateName(partial.state)},
        {"sourceTailCount", sourceTail.size()},
        {"translationTailCount", record.translationTailCount},
        {"ghostVisible", record.ghostVisible},
        {"ghostSourceCharacters", record.ghostSourceCharacters},
        {"statusVisible", !session.statusMessage.empty()},
        {"translationStatusVisible", !translationStatus.text.empty()},
        {"translationStatusIncomplete", translationStatus.hasIncomplete},
        {"translationRetryAvailable", translationStatus.canRetryIncomplete},
        {"buildSourceMS", record.sourceElapsed * 1000.0},
        {"buildTranslationMS", record.translationElapsed * 1000.0},
        {"buildStatusMS", record.statusElapsed * 1000.0},
        {"buildTotalMS", record.totalElapsed * 1000.0},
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
    // A key that is already present is overwritten here, so a settings field must not share a name
    // with a field above.
    fields.update(RunSettingsSnapshot::displaySettingsFields(environment_.settings));
    // With an empty tail the segment keys are left out, not written as null. With a single
    // segment, first and last describe the same one.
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
        // A translation that is unset and one that is set but empty both count as none; the error
        // below is treated the same way.
        fields["lastSourceHasTranslation"] = last.translatedText && !last.translatedText->empty();
        fields["lastSourceHasTranslationError"] = last.translationError && !last.translationError->empty();
    }
    return fields;
}

// Writes one observation with the layout, the counts and a sample of units from the source tail.
// Without a unit writer it returns before building anything.
void LiveCaptionFramePublisher::recordDisplayUnitFrame(const SessionState& session, const FrameRecord& record) {
    auto* writer = environment_.diagnostics.coordinator().recorder().displayUnitWriter();
    if (!writer) return;
    const auto& settings = environment_.settings;
    const auto& core = session.core;
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());
    DisplayUnitObservation observation;
    observation.t = environment_.clock.wallNow();
    // `reason` is only a view of the caller's text, so the observation takes its own copy.
    observation.reason = std::string(record.reason);
    observation.sessionPhase = std::string(toString(session.phase));
    observation.configuredLayoutMode = std::string(toString(settings.subtitleLayoutMode.get()));
    observation.effectiveLayoutMode = std::string(toString(settings.effectiveSubtitleLayoutMode(translationEnabled)));
    observation.publishedFrameIndex = record.updateResult.publishedFrameIndex;
    observation.updateRequestIndex = record.updateResult.updateRequestIndex;
    observation.sourceTailCount = static_cast<int>(record.sourceTail.size());
    observation.translationTailCount = record.translationTailCount;
    observation.committedCount = static_cast<int>(core.committedSegments.get().size());
    observation.liveLeadingCount = static_cast<int>(core.liveLeadingSentences.get().size());
    observation.softCaptionCount = static_cast<int>(core.softCaptionSegments.get().size());
    observation.currentPartialRevision = core.currentPartial.get().revision;
    observation.sampledUnitLimit = sampledUnitLimit;
    observation.units = DisplayUnitObservationLog::tailUnits(record.sourceTail, sampledUnitLimit);
    writer->append(std::move(observation));
}

}  // namespace lumenvale
