// The diagnostics part's wiring to the session's other concerns, and the live state an idle-memory sample carries.
#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

LiveSessionDiagnostics::Wiring LiveTranscriptStore::Internals::diagnosticsWiring() {
    // The initialisers must keep the order in which Wiring declares its members. The lambdas
    // capture this and read the session when they are called, not now, so startRun uses the source
    // selected at that moment. These internals must therefore outlive every copy of the wiring.
    return {
        .clock = environment_.clock,
        .settings = environment_.settings,
        .idleMemorySentinel = environment_.idleMemorySentinel,
        .runtimeEvent = environment_.runtimeEvent,
        .isWindowVisible = environment_.isWindowVisible,
        .isSubtitleChromePresented = environment_.isSubtitleChromePresented,
        .track = [this](Task<void> task) { return track(std::move(task)); },
        .aliveToken = [this] { return alive_.token(); },
        .isListening = [this] { return store_.isListening.get(); },
        .startRun = [this] { startDiagnostics(store_.selectedSource.get()); },
        .announce = [this] { store_.objectWillChange_.send(); },
        .showStatus = [this](std::string text) { store_.statusMessage.set(std::move(text)); },
        .refreshDisplay = [this](std::string_view reason) { refreshCaptionDisplay(reason); },
        .currentAudioPath = [this] { return persistence_.recordings().currentAudioPath(); },
        .runEnd = [this]() -> LiveSessionDiagnostics::RunEnd {
            // The core goes in by reference, so the result may be used only while core_ lives. The
            // recording ID and the transcript are taken at this call, and captions that arrive
            // later are not in them.
            return {*core_, persistence_.recordings().currentID(), exportTranscriptSnapshot()};
        },
        .pipelineStats = [this] { return recognition_->pipeline().perfStats(); },
        .addSessionStats =
            [this](std::map<std::string, double>& stats) {
                // Writes by key into a map that already holds other figures, so a key used there
                // too would be overwritten. The values become doubles, whatever type the display
                // counts in.
                const auto& display = framePublisher_.display();
                stats["captionFrameUpdateRequests"] = display.updateRequests();
                stats["captionFramePublishes"] = display.publishedFrames();
                stats["captionFrameSkippedPublishes"] = display.skippedFramePublishes();
                stats["captionFrameCompareSeconds"] = display.frameCompareSeconds();
                stats["captionFrameCompareMaxMS"] = display.frameCompareMaxMS();
                stats["historyLiveRenders"] = display.historyLiveRenders;
                stats["historyLiveSourceRenders"] = display.historyLiveSourceRenders;
                stats["historyLiveBilingualRenders"] = display.historyLiveBilingualRenders;
                stats["historyLiveLatestRowCount"] = display.historyLiveLatestRowCount;
                stats["historyLiveLatestMode"] = display.historyLiveLatestMode;
                stats["historySidebarLiveRowRenders"] = display.historySidebarLiveRowRenders;
                stats["historySidebarLiveActiveRowRenders"] = display.historySidebarLiveActiveRowRenders;
                stats["captionStageRenders"] = display.captionStageRenders;
                stats["captionStageSourceOnlyRenders"] = display.captionStageSourceOnlyRenders;
                stats["captionStageStandardRenders"] = display.captionStageStandardRenders;
                stats["captionStageLyricsRenders"] = display.captionStageLyricsRenders;
                stats["captionStageBilingualCompareRenders"] = display.captionStageBilingualCompareRenders;
                // There are two ways to have no timeout: no configuration for this session, or a
                // configuration whose timeoutSeconds is empty. Both end as nullopt here.
                const auto timeout = inactivity_.sessionConfiguration()
                                         ? inactivity_.sessionConfiguration()->timeoutSeconds
                                         : std::nullopt;
                // The map holds only numbers, so a missing timeout is written as 0 and the next
                // key tells whether one was set. A timeout of 300 gives 300 and 1; none gives 0
                // and 0.
                stats["audioInactivityAutoStopSeconds"] = timeout.value_or(0);
                stats["audioInactivityAutoStopEnabled"] = timeout ? 1 : 0;
                stats["audioInactivityActiveLevelThreshold"] = LiveAudioInactivityAutoStop::activeLevelThreshold;
            },
        .addCaptionState =
            [this](DiagnosticsFieldMap& fields) {
                // The keys shared with idleSessionState carry the same types and meanings there,
                // so a history event and an idle sample can be compared field by field. Change
                // both together.
                fields["isListening"] = store_.isListening.get();
                fields["sessionPhase"] = std::string(toString(store_.sessionPhase.get()));
                fields["committedCount"] = static_cast<std::int64_t>(core_->committedSegments.get().size());
                fields["liveLeadingCount"] = static_cast<std::int64_t>(core_->liveLeadingSentences.get().size());
                fields["softCaptionCount"] = static_cast<std::int64_t>(core_->softCaptionSegments.get().size());
                // A partial of nothing but whitespace counts as no partial.
                fields["hasCurrentPartial"] = !UnicodeText::trimmed(core_->currentPartial.get().sourceText).empty();
            },
        .idleSessionState = [this] { return idleSessionState(); },
    };
}

// Builds the whole sample in one call from the live objects and changes none of them. It walks
// every committed segment, so its cost grows with the length of the session.
DiagnosticsFieldMap LiveTranscriptStore::Internals::idleSessionState() const {
    const auto count = [](std::size_t value) { return static_cast<std::int64_t>(value); };
    const auto& committed = core_->committedSegments.get();
    // The view borrows the partial's text, so nothing before its last use below may change
    // currentPartial.
    const std::string_view partial = UnicodeText::trimmed(core_->currentPartial.get().sourceText);

    std::int64_t pending = 0;
    std::int64_t failed = 0;
    for (const auto& segment : committed) {
        // Pending means neither a translation nor an error; an engaged but empty translation is
        // not pending. An error counts as failed even beside a translation. Of three segments, one
        // bare, one translated and one with an error, pending is 1 and failed is 1. Cleared
        // segments are counted like the rest.
        if (!segment.translatedText && !segment.translationError) ++pending;
        if (segment.translationError) ++failed;
    }
    // Both flags are read once, so the two booleans and inflightTasks below, which is their sum
    // from 0 to 2, agree within a sample.
    const bool committedTask = translation_->runtime().hasCommittedTask();
    const bool ghostTask = translation_->runtime().hasGhostTask();
    // pendingCommittedTranslation is what the translation part reports, while pendingCount is
    // counted from the segments above. They come from different sources and need not agree.
    DiagnosticsFieldMap translation{
        {"pendingCommittedTranslation", translation_->hasPending()},
        {"isCommittedTranslating", committedTask},
        {"isGhostTranslating", ghostTask},
        {"ghostSourceCharacters", count(UnicodeText::characterCount(translation_->runtime().ghostSource()))},
        {"pendingCount", pending},
        {"failedCount", failed},
        {"inflightTasks", static_cast<std::int64_t>(committedTask) + static_cast<std::int64_t>(ghostTask)},
    };
    const auto& display = framePublisher_.display();
    // A smaller set of the display counters that addSessionStats writes, some under shorter keys:
    // updateRequests here is captionFrameUpdateRequests there.
    DiagnosticsFieldMap captionDisplay{
        {"updateRequests", display.updateRequests()},
        {"publishedFrames", display.publishedFrames()},
        {"skippedFramePublishes", display.skippedFramePublishes()},
        {"captionStageRenders", display.captionStageRenders},
        {"historyLiveRenders", display.historyLiveRenders},
        {"historyLiveLatestRowCount", display.historyLiveLatestRowCount},
        {"historySidebarLiveRowRenders", display.historySidebarLiveRowRenders},
        {"historySidebarLiveActiveRowRenders", display.historySidebarLiveActiveRowRenders},
    };
    const auto recordingID = persistence_.recordings().currentID();
    // Each key is present in every sample: a missing recording ID or path becomes an empty string
    // instead of leaving its key out. The partial's length is counted after trimming, that of the
    // live history text as it stands.
    return {
        {"isListening", store_.isListening.get()},
        {"sessionPhase", std::string(toString(store_.sessionPhase.get()))},
        {"pendingStartAfterStop", control_.hasPendingStart()},
        {"statusMessage", store_.statusMessage.get()},
        {"translationStatusMessage", store_.translationStatusMessage.get()},
        {"committedCount", count(committed.size())},
        {"liveLeadingCount", count(core_->liveLeadingSentences.get().size())},
        {"softCaptionCount", count(core_->softCaptionSegments.get().size())},
        {"clearedSegmentCount", count(store_.clearedSegmentIDs.get().size())},
        {"hasCurrentPartial", !partial.empty()},
        {"currentPartialCharacters", count(UnicodeText::characterCount(partial))},
        {"liveHistoryTextCharacters", count(UnicodeText::characterCount(store_.liveHistoryText.get()))},
        {"sessionDurationSeconds", durationClock_.elapsed()},
        {"recordingID", recordingID ? recordingID->uuidString() : std::string()},
        {"recordingPath", persistence_.recordings().currentFilePath().value_or(std::string())},
        {"translation", translation},
        {"captionDisplay", captionDisplay},
    };
}

}  // namespace lumenvale
