/*
 * Connects the caption engine to the rest of the store. Engine changes are merely counted, while
 * engine callbacks drive translation, the caption display, the diagnostics writers and early
 * finalisation of the recogniser. A boundary observation takes the longest path: summary text,
 * boundary record, preview translation, then possibly a finalisation request. Clearing hides text
 * instead of deleting it: live text is sealed into the committed history, and its IDs join the set
 * that the visible segments and the caption frame are built against. State therefore has to be set
 * before the display refresh that reads it.
 */
#include <utility>

#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Session/LiveBoundaryDecisionHandler.hpp"
#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {

namespace {

// Counted in characters as UnicodeText splits them, not in bytes. The dots come on top, so a
// shortened sample is 72 characters plus "...".
constexpr std::size_t boundarySampleCharacterLimit = 72;

// Picks one piece by rank: the last hard piece, else the last soft one, else the last leading one,
// else the tail. Hard pieces "A", "B" with a soft piece "C" give "B". Up to the return it works on
// views into the decision, so only the result is copied.
std::string boundarySampleText(const BoundaryDecision& decision) {
    std::string_view sample = decision.tail;
    if (!decision.hardPieces.empty()) {
        sample = decision.hardPieces.back();
    } else if (!decision.softPieces.empty()) {
        sample = decision.softPieces.back();
    } else if (!decision.leading.empty()) {
        sample = decision.leading.back();
    }
    sample = UnicodeText::trimmed(sample);
    const auto characters = UnicodeText::characters(sample);
    if (characters.size() <= boundarySampleCharacterLimit) return std::string(sample);
    const auto& last = characters[boundarySampleCharacterLimit - 1];
    // A byte offset: the end of the 72nd character less the start of the sample. This needs the
    // character views to point into the sample's own buffer. If the first 72 characters take three
    // bytes each, the cut is at 216, so no multi-byte character is split.
    const auto cut = static_cast<std::size_t>(last.text.data() + last.text.size() - sample.data());
    return std::string(sample.substr(0, cut)) + "...";
}

}  // namespace

void LiveTranscriptStore::bridgeCoreChanges() {
    // Emptied first, so that a repeated call leaves one set of subscriptions here and not two.
    coreChangeBridge_.clear();
    // The store re-announces none of the engine's changes: captions reach the screen only through the frame.
    const auto count = [this](const auto&) {
        // Both counters rise together: each notification counted here is also one that the store
        // did not pass on.
        pipelinePerf_.coreChangeNotifications += 1;
        pipelinePerf_.coreChangeObjectWillChangeSuppressed += 1;
    };
    auto& core = *core_;
    coreChangeBridge_.push_back(core.committedSegments.subscribe(count));
    coreChangeBridge_.push_back(core.liveLeadingSentences.subscribe(count));
    coreChangeBridge_.push_back(core.softCaptionSegments.subscribe(count));
    coreChangeBridge_.push_back(core.currentPartial.subscribe(count));
    coreChangeBridge_.push_back(core.lockCount.subscribe(count));
    coreChangeBridge_.push_back(core.finalCount.subscribe(count));
    coreChangeBridge_.push_back(core.debugEvents.subscribe(count));
}

void LiveTranscriptStore::configureCoreCallbacks() {
    // The engine is owned by the store and calls back on the main executor, so it never outlives `this`.
    core_->onCommit = [this](const std::vector<CaptionSegment>&) { handleCoreCommit(); };
    core_->onActivity = [this](CaptionCore::Activity activity) { handleCoreActivity(activity); };
    core_->onBoundaryDecision = [this](const BoundaryObservation& observation) {
        handleBoundaryDecision(observation);
    };
    core_->onSoftCaptionChange = [this](const SoftCaptionObservation& observation) {
        recordSoftCaptionObservation(observation);
    };
    core_->onCorrection = [this](const CorrectionObservation& observation) {
        // The writer is looked up at each correction and not captured, so the callback follows
        // whichever run is open at that moment. Without a writer the observation is dropped.
        if (auto* writer = recorder().correctionWriter()) writer->append(observation);
    };
}

// A commit only wakes the translation part; the segments the engine passes along are not
// forwarded.
void LiveTranscriptStore::handleCoreCommit() { translation_->kick(); }

void LiveTranscriptStore::handleCoreActivity(CaptionCore::Activity activity) {
    // Cleared before the refresh below, which hands statusMessage to the frame; in the other order
    // the frame would still carry the old line.
    statusMessage.set(std::string());
    // A deduplicated partial changed no text, so the translation shown for it still fits.
    if (activity != CaptionCore::Activity::partialDeduped) isTranslationVisible.set(false);
    resyncVisibleSourceTextFlag();
    refreshCaptionDisplay("core.activity");
}

void LiveTranscriptStore::handleBoundaryDecision(const BoundaryObservation& observation) {
    latestBoundarySummary.set(boundarySummary(observation));
    if (auto* writer = recorder().boundaryWriter()) writer->append(observation);
    // The early returns in there end only the preview step, so finalisation is still considered
    // for an observation that yields no preview.
    pumpGhostTranslation(observation);
    const auto reason = LiveBoundaryDecisionHandler::engineFinalizationReason(
        observation, environment_.settings.appleAnalyzerEarlyFinalize.get());
    if (!reason) return;
    // Read under the pipeline's lock, called outside it: the capture threads take that lock for every buffer.
    if (auto transcriber = liveTranscriber_->currentTranscriber()) transcriber->requestFinalization(*reason);
}

// Joins the parts with " · ". Two soft pieces ending in "ok", no hard piece, one leading piece and
// no reasons give the phase followed by " · soft 2 · hard 0 · lead 1 · reason - · “ok”". Several
// reasons share one part, separated by commas.
std::string LiveTranscriptStore::boundarySummary(const BoundaryObservation& observation) {
    const auto& decision = observation.decision;
    std::string summary(toString(observation.phase));
    const auto part = [&summary](std::string_view text) {
        summary += " · ";
        summary += text;
    };
    part("soft " + std::to_string(decision.softPieces.size()));
    part("hard " + std::to_string(decision.hardPieces.size()));
    part("lead " + std::to_string(decision.leading.size()));
    if (decision.reasons.empty()) {
        part("reason -");
    } else {
        std::string reasons;
        for (const auto& reason : decision.reasons) {
            if (!reasons.empty()) reasons += ", ";
            reasons += reason.diagnosticValue();
        }
        part(reasons);
    }
    const std::string sample = boundarySampleText(decision);
    // A sample that is empty after trimming is left out, so the summary never ends in a bare pair
    // of quotes.
    if (!sample.empty()) part("“" + sample + "”");
    return summary;
}

// Puts the observation's own numbers beside the engine's counts, which are read at the time of
// this call.
void LiveTranscriptStore::recordSoftCaptionObservation(const SoftCaptionObservation& observation) {
    DiagnosticsFieldMap fields;
    fields["enabled"] = observation.enabled;
    fields["stableSeconds"] = observation.stableSeconds;
    fields["candidateCount"] = static_cast<std::int64_t>(observation.candidateCount);
    fields["visibleCount"] = static_cast<std::int64_t>(observation.visibleCount);
    fields["changed"] = observation.changed;
    // A missing reason is written as an empty string, so the key is present in every record.
    fields["resetReason"] = observation.resetReason.value_or(std::string());
    fields["sample"] = observation.sample;
    fields["committedCount"] = static_cast<std::int64_t>(core_->committedSegments.get().size());
    fields["liveLeadingCount"] = static_cast<std::int64_t>(core_->liveLeadingSentences.get().size());
    fields["softCaptionCount"] = static_cast<std::int64_t>(core_->softCaptionSegments.get().size());
    // A partial made of whitespace alone counts as no partial.
    fields["hasPartial"] = !UnicodeText::trimmed(core_->currentPartial.get().sourceText).empty();
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("softCaption." + std::string(toString(observation.phase)), environment_.clock.wallNow(),
                       std::move(fields));
}

std::vector<CaptionSegment> LiveTranscriptStore::visibleSourceSegments() const {
    // Built afresh from the engine's current state at each call; the cleared IDs are passed in
    // because hidden segments stay in the engine's lists.
    return SessionTranscriptBuilder::visibleSourceSegments(core_->committedSegments.get(),
                                                           core_->liveLeadingSentences.get(),
                                                           core_->softCaptionSegments.get(),
                                                           core_->currentPartial.get(), clearedSegmentIDs.get());
}

void LiveTranscriptStore::recordCaptionDisplaySettingChange(const std::string& setting,
                                                            const DiagnosticsFieldValue& value) {
    sequence_.check();
    // Settings announce before they store: the snapshot still holds the changed setting's previous value.
    const auto& settings = environment_.settings;
    DiagnosticsFieldMap fields = RunSettingsSnapshot::displayRecordFields(settings);
    fields["setting"] = setting;
    fields["value"] = value;
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("display.settingChanged", environment_.clock.wallNow(), std::move(fields));
    refreshPipelineProbe();
}

// --- Clearing ---

void LiveTranscriptStore::clearLive() {
    sequence_.check();
    failureLine_.reset();
    withdrawErrorLine();
    // Sealing comes before the committed segments are walked, and the IDs it returns are added as
    // well, so text that was still live a moment ago is hidden with the rest.
    const auto sealed = core_->sealLiveIntoHistory(environment_.clock.wallNow());
    auto cleared = clearedSegmentIDs.get();
    cleared.insert(sealed.begin(), sealed.end());
    // The set starts from the IDs already cleared and only grows here, so segments hidden by an
    // earlier clear stay hidden. Inserting an ID twice has no effect.
    for (const auto& segment : core_->committedSegments.get()) cleared.insert(segment.id);
    // Published before the refresh below, because the frame is built from this set; otherwise it
    // would show the cleared text once more.
    clearedSegmentIDs.set(std::move(cleared));
    isTranslationVisible.set(false);
    cancelGhostTranslation();
    resyncVisibleSourceTextFlag();
    updateLiveHistoryTextIfNeeded(true);
    refreshCaptionDisplay("caption.clear");
    // The recogniser restarts its revisions and utterance so the hidden text does not come back as a partial.
    if (isListening.get()) {
        if (auto transcriber = liveTranscriber_->currentTranscriber()) transcriber->reset();
    }
}

}  // namespace lumenvale
