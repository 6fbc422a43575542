// The session store's part in the idle-memory watch: starting it between sessions and the live state it samples.
#include <algorithm>

#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/PostIfAlive.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

void LiveTranscriptStore::startResidentMemorySentinel(const std::string& reason) {
    sequence_.check();
    // The watch belongs between sessions, so a request while listening is ignored without an
    // error. startIdleMemorySentinel has no such check: whoever calls it directly has to know that
    // the session is over.
    if (isListening.get()) return;
    startIdleMemorySentinel(reason);
}

void LiveTranscriptStore::startIdleMemorySentinel(const std::string& reason) {
    // The recorder forgets its last finished run at every start, so after a session without a run this is none and
    // the watch never writes into an earlier session's run.
    environment_.idleMemorySentinel.start(recorder().lastFinishedRunDir(), reason,
                                          [this, token = alive_.token()]() -> DiagnosticsFieldMap {
                                              // The sentinel keeps this callback and may sample
                                              // after the store is gone. The token is captured by
                                              // itself, so it can be asked before anything is
                                              // reached through "this"; a late sample then gets an
                                              // empty map.
                                              if (!token.isAlive()) return {};
                                              return idleMemorySentinelSnapshot();
                                          });
}

// Only reads, so taking a sample does not disturb the state it reports. Builds the nested groups
// first and joins them with the session's own values at the end.
DiagnosticsFieldMap LiveTranscriptStore::idleMemorySentinelSnapshot() const {
    const auto count = [](std::size_t value) { return static_cast<std::int64_t>(value); };
    const auto& committed = core_->committedSegments.get();
    // Trimmed once for both uses below: a partial of spaces alone is reported as absent and with 0
    // characters.
    const std::string_view partial = UnicodeText::trimmed(core_->currentPartial.get().sourceText);

    std::int64_t pending = 0;
    std::int64_t failed = 0;
    for (const auto& segment : committed) {
        // Pending means neither a translation nor an error; a segment with an error counts as
        // failed even if it also has text. One translated segment, one untouched and one with an
        // error give pending 1 and failed 1.
        if (!segment.translatedText && !segment.translationError) ++pending;
        if (segment.translationError) ++failed;
    }
    const bool committedTask = translation_->runtime().hasCommittedTask();
    const bool ghostTask = translation_->runtime().hasGhostTask();
    // "inflightTasks" adds the two flags as numbers, so it runs from 0 to 2: a committed task
    // without a preview task gives 1. "pendingCommittedTranslation" is the translation part's own
    // answer and is not derived from the count above.
    DiagnosticsFieldMap translation{
        {"pendingCommittedTranslation", translation_->hasPending()},
        {"isCommittedTranslating", committedTask},
        {"isGhostTranslating", ghostTask},
        {"ghostSourceCharacters", count(UnicodeText::characterCount(translation_->runtime().ghostSource()))},
        {"pendingCount", pending},
        {"failedCount", failed},
        {"inflightTasks", static_cast<std::int64_t>(committedTask) + static_cast<std::int64_t>(ghostTask)},
    };
    // These are the display's running counters, copied as they stand and not reset, so two samples
    // have to be subtracted to see the activity between them.
    const auto& display = framePublisher_.display();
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
    const auto& visible = environment_.isWindowVisible;
    // Calling an empty std::function throws std::bad_function_call, so an environment that
    // supplies none is reported as showing no window.
    const auto windowVisible = [&visible](std::string_view title) { return visible ? visible(title) : false; };
    // Windows are looked up by title, so these texts must match the titles exactly; a renamed
    // window would be reported as hidden.
    DiagnosticsFieldMap windows{
        {"subtitleVisible", windowVisible("实时字幕")},
        {"historyVisible", windowVisible("历史记录")},
        {"settingsVisible", windowVisible("设置")},
    };
    const auto& settings = environment_.settings;
    // The two modes are stored as text, which keeps the record readable without the enum's
    // numbering.
    DiagnosticsFieldMap settingsMap{
        {"subtitleLayoutMode", std::string(toString(settings.subtitleLayoutMode.get()))},
        {"appleAnalyzerDiagnosticsMode", std::string(toString(settings.appleAnalyzerDiagnosticsMode.get()))},
        {"sessionDiagnosticsEnabled", settings.sessionDiagnosticsEnabled.get()},
        {"recordLosslessAudio", settings.recordLosslessAudio.get()},
        {"translationBackend", settings.translationBackend.get()},
        {"translationTargetLanguage", settings.translationTargetLanguage.get()},
    };
    const auto recordingID = persistence_.recordings().currentID();
    // The same guard against an empty function; it counts as not presented.
    const bool chromePresented = environment_.isSubtitleChromePresented && environment_.isSubtitleChromePresented();
    // Caption text enters as counts and lengths only, while the two status lines are stored in
    // full. Recording ID and path fall back to empty strings, so a sample has the same keys with
    // or without a recording.
    return {
        {"isListening", isListening.get()},
        {"sessionPhase", std::string(toString(sessionPhase.get()))},
        {"pendingStartAfterStop", control_.hasPendingStart()},
        {"statusMessage", statusMessage.get()},
        {"translationStatusMessage", translationStatusMessage.get()},
        {"committedCount", count(committed.size())},
        {"liveLeadingCount", count(core_->liveLeadingSentences.get().size())},
        {"softCaptionCount", count(core_->softCaptionSegments.get().size())},
        {"clearedSegmentCount", count(clearedSegmentIDs.get().size())},
        {"hasCurrentPartial", !partial.empty()},
        {"currentPartialCharacters", count(UnicodeText::characterCount(partial))},
        {"liveHistoryTextCharacters", count(UnicodeText::characterCount(liveHistoryText.get()))},
        {"sessionDurationSeconds", sessionDuration.get()},
        {"recordingID", recordingID ? recordingID->uuidString() : std::string()},
        {"recordingPath", persistence_.recordings().currentFilePath().value_or(std::string())},
        {"translation", translation},
        {"captionDisplay", captionDisplay},
        {"subtitleChrome", DiagnosticsFieldMap{{"isPresented", chromePresented}}},
        {"windows", windows},
        {"settings", settingsMap},
    };
}

}  // namespace lumenvale
