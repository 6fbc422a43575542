/*
 * Carries what the audio pipeline and the recogniser report into the caption engine, and what the
 * engine decides out to the session, the diagnostics logs and the screen. Pipeline callbacks
 * arrive on their producers' threads and continue on the main executor, where a recogniser event
 * is logged, checked against the session's phase, ingested, and followed by the visible-text flag,
 * the history text and a display refresh. The handlers share the set of hidden segment IDs, the
 * error line's ID and the notice flags, which is why they must all run on that executor.
 */
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"

#include <algorithm>
#include <utility>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Session/Control/LiveAudioInactivityAutoStop.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Session/Recognition/LiveBoundaryDecisionHandler.hpp"
#include "App/Session/Recognition/SystemAudioSilentStartPolicy.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {

namespace {

// Counted in graphemes, not bytes, so Chinese and English samples are cut at the same number of
// characters.
constexpr std::size_t boundarySampleCharacterLimit = 72;

// Takes the last piece of the strongest kind present: hard before soft, soft before leading, and
// the undecided tail when there are no pieces. A sample of 80 characters becomes its first 72
// followed by "...".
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
    // The grapheme's text is a view into the sample, so the distance from the sample's start to
    // the grapheme's end is the byte length to keep. Cutting at byte 72 instead could split a
    // multi-byte character.
    const auto cut = static_cast<std::size_t>(last.text.data() + last.text.size() - sample.data());
    return std::string(sample.substr(0, cut)) + "...";
}

}  // namespace

LiveRecognitionFeed::LiveRecognitionFeed(Environment environment, Outputs outputs, Wiring wiring)
    : environment_(std::move(environment)), out_(outputs), wiring_(std::move(wiring)) {
    // Runs once the members are initialised, because the callbacks installed here use the
    // environment and the wiring as soon as they fire.
    bridgeCoreChanges();
    configureCoreCallbacks();
    configureTranscriberCallbacks();
}

SessionDiagnosticsRecorder& LiveRecognitionFeed::recorder() const {
    return environment_.diagnostics.coordinator().recorder();
}

// --- Wiring ---

void LiveRecognitionFeed::bridgeCoreChanges() {
    // Emptied first, so that a repeated call holds one set of subscriptions and not two.
    coreChangeBridge_.clear();
    // The store re-announces none of the engine's changes: captions reach the screen only through the frame.
    const auto count = [this](const auto&) {
        // Both counters rise together, once for each change of an observed engine property.
        environment_.perf.coreChangeNotifications += 1;
        environment_.perf.coreChangeObjectWillChangeSuppressed += 1;
    };
    auto& core = environment_.core;
    coreChangeBridge_.push_back(core.committedSegments.subscribe(count));
    coreChangeBridge_.push_back(core.liveLeadingSentences.subscribe(count));
    coreChangeBridge_.push_back(core.softCaptionSegments.subscribe(count));
    coreChangeBridge_.push_back(core.currentPartial.subscribe(count));
    coreChangeBridge_.push_back(core.lockCount.subscribe(count));
    coreChangeBridge_.push_back(core.finalCount.subscribe(count));
    coreChangeBridge_.push_back(core.debugEvents.subscribe(count));
}

void LiveRecognitionFeed::configureCoreCallbacks() {
    // The engine outlives the feed and calls back on the main executor only while the feed exists.
    auto& core = environment_.core;
    // The new segments are not passed on: the session is only told that something was committed.
    core.onCommit = [this](const std::vector<CaptionSegment>&) { wiring_.committed(); };
    core.onActivity = [this](CaptionCore::Activity activity) { handleCoreActivity(activity); };
    core.onBoundaryDecision = [this](const BoundaryObservation& observation) { handleBoundaryDecision(observation); };
    core.onSoftCaptionChange = [this](const SoftCaptionObservation& observation) {
        recordSoftCaptionObservation(observation);
    };
    core.onCorrection = [this](const CorrectionObservation& observation) {
        // The writer may be null, and the correction is then not logged. The other diagnostics
        // writers in these callbacks are checked the same way.
        if (auto* writer = recorder().correctionWriter()) writer->append(observation);
    };
}

void LiveRecognitionFeed::configureTranscriberCallbacks() {
    auto& pipeline = *environment_.pipeline;
    // Each callback runs on its producer's thread, also after the feed is gone: it copies the payload and hops to
    // the main executor, touching nothing of the feed but the token and executor it holds.
    const auto postToMain = [&main = environment_.mainExecutor, token = alive_.token()](std::function<void()> work) {
        // The token is checked when the work comes to run, so work posted just before the feed was
        // destroyed does nothing.
        postIfAlive(main, token, std::move(work));
    };
    pipeline.onRecordingStarted = [this, postToMain](const RecordingMetadata& recording) {
        postToMain([this, recording] { wiring_.recordingStarted(recording); });
    };
    // Posted before the draining stop resumes on the main executor, so the stop saves no transcripts for it.
    pipeline.onRecordingDiscarded = [this, postToMain](const RecordingMetadata& recording) {
        // Only the ID is carried over, as that is all the session needs to drop the recording.
        postToMain([this, id = recording.id] { wiring_.recordingDiscarded(id); });
    };
    pipeline.onASREvent = [this, postToMain](const ASREvent& event) {
        postToMain([this, event] { handleASREvent(event); });
    };
    pipeline.onRecogniserRawResult = [this, postToMain](const RecogniserRawResultRecord& record) {
        postToMain([this, record] {
            // The writer is looked up when the posted work runs, so a record goes to the log open
            // at that time, not the one open when the recogniser produced it.
            if (auto* writer = recorder().recogniserRawWriter()) writer->append(record);
        });
    };
    pipeline.onRecogniserSummaryResult = [this, postToMain](const RecogniserSummaryRecord& record) {
        postToMain([this, record] {
            if (auto* writer = recorder().recogniserSummaryWriter()) writer->append(record);
        });
    };
    pipeline.onRecogniserFinalReconcile = [this, postToMain](const RecogniserFinalReconcileDecisionRecord& record) {
        postToMain([this, record] {
            if (auto* writer = recorder().recogniserReconcileWriter()) writer->append(record);
        });
    };
    pipeline.onAudioBufferInfo = [this, postToMain](double sampleRate) {
        postToMain([this, sampleRate] { recorder().noteAudioBuffer(sampleRate); });
    };
    pipeline.onLevel = [this, postToMain](double level) { postToMain([this, level] { handleLevelReport(level); }); };
    pipeline.onError = [this, postToMain](const std::string& message) {
        postToMain([this, message] { showError(message); });
    };
    pipeline.onSystemAudioSilent = [this, postToMain] { postToMain([this] { handleSystemAudioSilent(); }); };
    pipeline.onRecognitionLag = [this, postToMain](bool behind, double skippedSeconds) {
        postToMain([this, behind, skippedSeconds] { handleRecognitionLag(behind, skippedSeconds); });
    };
    // Told on the main executor as the start hands the held audio on, before the session shows that it listens: it
    // is taken at once, so no frame between them asks for sound.
    pipeline.onHeldAudioRecognising = [this, postToMain, &main = environment_.mainExecutor,
                                       token = alive_.token()](bool recognising) {
        if (main.isCurrent()) {
            // This direct call bypasses postIfAlive, so it checks the token itself. The lock is a
            // named variable in the condition and therefore lasts until the handler returns.
            if (const WeakToken::Lock lock = token.lock()) handleHeldAudioRecognising(recognising);
            return;
        }
        postToMain([this, recognising] { handleHeldAudioRecognising(recognising); });
    };
    pipeline.onFailure = [this, postToMain](const std::string& message) {
        postToMain([this, message] { wiring_.failed(message); });
    };
}

// --- Recogniser events ---

void LiveRecognitionFeed::handleASREvent(const ASREvent& event) {
    const auto& clock = environment_.clock;
    // This time covers the log write alone; applyRecognition measures its own work, so slow
    // diagnostics do not show up as slow captions.
    const double started = clock.monotonicNow();
    // Logged before the gate: the log keeps what the recogniser said, also what the session ignores.
    if (auto* writer = recorder().eventWriter()) writer->append(clock.wallNow(), event);
    LiveCaptionPerfCounters::addDuration(environment_.perf.asrDiagnosticsBusySeconds,
                                         environment_.perf.asrDiagnosticsMaxMS, clock.monotonicNow() - started);
    applyRecognition(event);
}

// The path of one recogniser event through the session: count it, check the phase, ingest it, then
// refresh what depends on the engine's text. The order matters, because the flag and the history
// text are read from the engine after it has taken the event, and the display is asked to refresh
// only once both are current.
void LiveRecognitionFeed::applyRecognition(const ASREvent& event) {
    const auto& clock = environment_.clock;
    const double t0 = clock.monotonicNow();
    const bool isFinal = event.isFinal();
    auto& perf = environment_.perf;
    // Counted before the phase check, so these totals include events that are dropped below.
    perf.asrEventCount += 1;
    (isFinal ? perf.asrFinalCount : perf.asrPartialCount) += 1;

    // While a stop drains the recogniser its finals still count; everything else after listening is dropped.
    const bool passes =
        wiring_.isListening() || (isFinal && wiring_.phase() == LiveSessionPhase::stopping);
    // For example, a partial arriving while the session is stopping ends here, while a final at
    // the same moment is ingested, so the last words spoken still reach the transcript.
    if (!passes) return;

    // An event that got this far shows that speech recognition works, so the permission is
    // recorded as granted.
    environment_.permissions.latch(&PermissionsManager::speech, PermissionsManager::speechKey,
                                   PermissionStatus::granted);
    wiring_.heard();

    const double ingestStarted = clock.monotonicNow();
    environment_.core.ingest(event);
    LiveCaptionPerfCounters::addDuration(perf.coreIngestBusySeconds, perf.coreIngestMaxMS,
                                         clock.monotonicNow() - ingestStarted);

    resyncVisibleSourceText();
    // A final forces a build; a partial leaves it to the minimum interval.
    updateLiveHistoryTextIfNeeded(isFinal);
    wiring_.refreshDisplay(isFinal ? "asr.final" : "asr.partial");
    LiveCaptionPerfCounters::addDuration(perf.asrMainBusySeconds, perf.asrMainMaxMS, clock.monotonicNow() - t0);
    // Comes after the main time is recorded, so the probe's own cost is not counted as event
    // handling.
    wiring_.refreshProbe();
}

// Rebuilds the history text at most once per minimum interval, unless forced or nothing is
// published yet. A skipped update loses nothing, because the next build reads the engine's whole
// current state and not just the latest event.
void LiveRecognitionFeed::updateLiveHistoryTextIfNeeded(bool force) {
    const auto& clock = environment_.clock;
    const double now = clock.wallNow();
    auto& published = out_.liveHistoryText;
    if (!force && !published.get().empty() && now - liveHistoryTextLastUpdateWall_ < liveHistoryTextMinInterval)
        return;
    const double started = clock.monotonicNow();
    const auto& core = environment_.core;
    // Uses transcriptPartial() and not the engine's partial, so an error message shown as a
    // caption does not enter the history.
    auto [text, characters] = liveHistoryTextBuilder_.build(core.committedSegments.get(), core.liveLeadingSentences.get(),
                                                            core.softCaptionSegments.get(), transcriptPartial());
    // Set even when the text turns out the same, so the interval limits builds and not just
    // changes.
    liveHistoryTextLastUpdateWall_ = now;
    auto& perf = environment_.perf;
    perf.liveHistoryTextBuilds += 1;
    LiveCaptionPerfCounters::addDuration(perf.liveHistoryTextBuildSeconds, perf.liveHistoryTextBuildMaxMS,
                                         clock.monotonicNow() - started);
    perf.liveHistoryTextCharacters = static_cast<double>(characters);
    // The observable is set only when the text differs, so an identical build causes no new
    // publication.
    if (text != published.get()) published.set(std::move(text));
}

void LiveRecognitionFeed::handleLevelReport(double level) {
    wiring_.level(level);
    // Any level report proves that capture works, whichever source is captured.
    environment_.permissions.latch(&PermissionsManager::systemAudio, PermissionsManager::systemAudioKey,
                                   PermissionStatus::granted);
    // The flag stays set until resetForNewSession(), so the display is refreshed once per session
    // for this and not for each loud buffer.
    if (!soundHeard_ && level >= LiveAudioInactivityAutoStop::activeLevelThreshold) {
        // Music or noise without speech: the empty stage no longer asks for sound that is already playing.
        soundHeard_ = true;
        wiring_.refreshDisplay("capture.soundHeard");
    }
    // Only the warning about silence is taken down here; any other status message stays. Even a
    // level below the sound threshold gets this far, since the earlier check does not return.
    if (!LiveCaptionUserMessages::isSilentMessage(wiring_.statusMessage())) return;
    wiring_.setStatus(std::string());
    // Music may bring no recogniser event for a long time: the warning must leave the screen now.
    wiring_.refreshDisplay("systemAudio.level");
}

void LiveRecognitionFeed::handleSystemAudioSilent() {
    // The policy decides from the permissions and the chosen source whether silence deserves a
    // warning. Without a message the current status is left as it is.
    auto message =
        SystemAudioSilentStartPolicy::warningMessageIfNeeded(environment_.permissions, wiring_.selectedSource());
    if (!message) return;
    wiring_.setStatus(std::move(*message));
    wiring_.refreshDisplay("systemAudio.silent");
}

void LiveRecognitionFeed::handleRecognitionLag(bool behind, double /*skippedSeconds*/) {
    // The flag is stored even when the session is not listening; showRecognitionNotice() decides
    // whether it may be shown.
    recognitionBehind_ = behind;
    // A skip ends the held audio's catching up.
    if (behind) heldAudioRecognising_ = false;
    // Both flags are settled before this call, so one report leads to at most one change of
    // notice.
    showRecognitionNotice(behind ? "recognition.behind" : "recognition.caughtUp");
}

void LiveRecognitionFeed::handleHeldAudioRecognising(bool recognising) {
    // Does not touch the lag flag, so a running lag notice keeps precedence over this one.
    heldAudioRecognising_ = recognising;
    showRecognitionNotice(recognising ? "recognition.heldAudio" : "recognition.heldAudioDone");
}

void LiveRecognitionFeed::showRecognitionNotice(const char* reason) {
    // Said once for a stretch of skipping, and only for the session that is listening. While the audio heard as the
    // recogniser got ready is recognised, the window keeps its promise that the captions come (it never asks for
    // sound then).
    std::string wanted;
    // The notice is worked out afresh from the flags: lag comes first, then held audio, otherwise
    // empty. A session that is not listening gets the empty text, which also takes down a notice
    // left from before.
    if (wiring_.isListening()) {
        if (recognitionBehind_) {
            wanted = LiveCaptionUserMessages::recognitionBehindNotice();
        } else if (heldAudioRecognising_) {
            wanted = LiveCaptionUserMessages::preparingSubtitle();
        }
    }
    // Compares texts and not flags. Two lag reports in a row give the same text and one refresh;
    // catching up gives the empty text, which differs and clears the notice.
    if (wanted == recognitionNotice_) return;
    recognitionNotice_ = wanted;
    wiring_.refreshDisplay(reason);
}

// --- Caption engine callbacks ---

void LiveRecognitionFeed::handleCoreActivity(CaptionCore::Activity activity) {
    // Activity from the engine clears whatever the status line says, including a warning about
    // silence or an earlier error.
    wiring_.setStatus(std::string());
    // A deduplicated partial changed no text, so the translation shown for it still fits.
    if (activity != CaptionCore::Activity::partialDeduped) wiring_.hideTranslation();
    // Recomputed before the refresh, so that the flag and the caption frame describe the same
    // text.
    resyncVisibleSourceText();
    wiring_.refreshDisplay("core.activity");
}

void LiveRecognitionFeed::handleBoundaryDecision(const BoundaryObservation& observation) {
    // The summary, the log and the session get each decision, including those that lead to no
    // early finalisation below.
    out_.latestBoundarySummary.set(boundarySummary(observation));
    if (auto* writer = recorder().boundaryWriter()) writer->append(observation);
    wiring_.boundaryDecided(observation);
    const auto reason = LiveBoundaryDecisionHandler::engineFinalizationReason(
        observation, environment_.settings.recogniserEarlyFinalize.get());
    if (!reason) return;
    // Read under the pipeline's lock, called outside it: the capture threads take that lock for every buffer.
    if (auto transcriber = environment_.pipeline->currentTranscriber()) transcriber->requestFinalization(*reason);
}

// Joins the phase, the piece counts, the reasons and a short sample into one line. With one soft
// piece, no hard ones, two leading sentences and no reasons, the phase is followed by "soft 1 ·
// hard 0 · lead 2 · reason -".
std::string LiveRecognitionFeed::boundarySummary(const BoundaryObservation& observation) {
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
    // A sample that is empty after trimming is left out, so the summary does not end in an empty
    // pair of quotes.
    if (!sample.empty()) part("“" + sample + "”");
    return summary;
}

// Logs the observation together with the engine's own counts at this moment, so a reader can
// compare what was proposed with what the caption lists hold.
void LiveRecognitionFeed::recordSoftCaptionObservation(const SoftCaptionObservation& observation) {
    const auto& core = environment_.core;
    DiagnosticsFieldMap fields;
    fields["enabled"] = observation.enabled;
    fields["stableSeconds"] = observation.stableSeconds;
    fields["candidateCount"] = static_cast<std::int64_t>(observation.candidateCount);
    fields["visibleCount"] = static_cast<std::int64_t>(observation.visibleCount);
    fields["changed"] = observation.changed;
    // A missing reason is written as an empty string, so the field is present in each record.
    fields["resetReason"] = observation.resetReason.value_or(std::string());
    fields["sample"] = observation.sample;
    fields["committedCount"] = static_cast<std::int64_t>(core.committedSegments.get().size());
    fields["liveLeadingCount"] = static_cast<std::int64_t>(core.liveLeadingSentences.get().size());
    fields["softCaptionCount"] = static_cast<std::int64_t>(core.softCaptionSegments.get().size());
    fields["hasPartial"] = !UnicodeText::trimmed(core.currentPartial.get().sourceText).empty();
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("softCaption." + std::string(toString(observation.phase)), environment_.clock.wallNow(),
                       std::move(fields));
}

// --- The error line ---

void LiveRecognitionFeed::showError(const std::string& message) {
    // The message goes to two places: the status line, and the engine's partial, where it appears
    // as a caption. The second replaces the partial shown so far.
    wiring_.setStatus(message);
    wiring_.hideTranslation();
    CaptionSegment line;
    line.sourceText = message;
    line.state = CaptionSegmentState::final;
    line.startedAt = environment_.clock.wallNow();
    // Must be stored before the line is moved into the engine: from then on transcriptPartial()
    // needs the ID to keep the message out of transcripts.
    errorLineID_ = line.id;
    environment_.core.setCurrentPartial(std::move(line));
    wiring_.refreshDisplay("error.presentation");
}

// Returns the engine's partial, or a shared empty segment while the partial is the error line. The
// reference may point into the engine, so use or copy it before the partial changes. With no error
// line the optional is empty and equals no ID, so the real partial is returned.
const CaptionSegment& LiveRecognitionFeed::transcriptPartial() const {
    static const CaptionSegment none;
    const auto& partial = environment_.core.currentPartial.get();
    return errorLineID_ == partial.id ? none : partial;
}

void LiveRecognitionFeed::withdrawErrorLine() {
    // The ID is forgotten in either case, even when the line has already left the screen.
    const auto shown = std::exchange(errorLineID_, std::nullopt);
    // A recogniser partial may have replaced the error line since; it has another ID and must not
    // be wiped.
    if (!shown || environment_.core.currentPartial.get().id != *shown) return;
    CaptionSegment empty;
    empty.startedAt = environment_.clock.wallNow();
    environment_.core.setCurrentPartial(std::move(empty));
}

// --- What is hidden ---

void LiveRecognitionFeed::clearLive() {
    // Clears the screen without losing words: the live text is sealed into the engine's history
    // and then hidden by ID. The error line is withdrawn before the sealing, as otherwise its
    // message would be sealed as if it had been spoken.
    wiring_.forgetFailure();
    withdrawErrorLine();
    hide(environment_.core.sealLiveIntoHistory(environment_.clock.wallNow()));
    wiring_.hideTranslation();
    wiring_.withdrawPreview();
    // Must follow hide(), because the flag depends on the set of hidden IDs.
    resyncVisibleSourceText();
    // Hidden segments stay in the history text, since the builder reads the engine's lists and not
    // the hidden IDs. The build is forced so that the newly sealed text does not wait for the
    // interval.
    updateLiveHistoryTextIfNeeded(true);
    wiring_.refreshDisplay("caption.clear");
    // The recogniser restarts its revisions and utterance so the hidden text does not come back as a partial.
    if (wiring_.isListening()) {
        if (auto transcriber = environment_.pipeline->currentTranscriber()) transcriber->reset();
    }
}

// Puts the flags, the hidden IDs and the published texts back to their starting values. It asks
// for no display refresh itself, so the caller has to see to that.
void LiveRecognitionFeed::resetForNewSession() {
    recognitionNotice_.clear();
    soundHeard_ = false;
    recognitionBehind_ = false;
    heldAudioRecognising_ = false;
    out_.clearedSegmentIDs.set({});
    out_.latestBoundarySummary.set("—");
    resetLiveHistoryText();
}

void LiveRecognitionFeed::resetLiveHistoryText() {
    // An empty published text lets the next update through without waiting for the interval. The
    // builder keeps its cache, because it detects from the segment IDs that a new list has begun.
    out_.liveHistoryText.set(std::string());
    liveHistoryTextLastUpdateWall_ = 0;
}

// The empty list is enough, as hide() adds the committed segments itself.
void LiveRecognitionFeed::hideCommittedSegments() { hide({}); }

// Hides the given IDs and whatever is committed now; segments committed later stay visible. IDs
// accumulate until the next session, and one already hidden is not added twice.
void LiveRecognitionFeed::hide(const std::vector<Uuid>& ids) {
    auto cleared = out_.clearedSegmentIDs.get();
    cleared.insert(ids.begin(), ids.end());
    for (const auto& segment : environment_.core.committedSegments.get()) cleared.insert(segment.id);
    // Built on a copy and set once, so observers see a single change however many segments were
    // added.
    out_.clearedSegmentIDs.set(std::move(cleared));
}

std::vector<CaptionSegment> LiveRecognitionFeed::visibleSourceSegments() const {
    const auto& core = environment_.core;
    // Passes the engine's partial itself, so an error line counts as visible here although
    // transcripts leave it out.
    return SessionTranscriptBuilder::visibleSourceSegments(core.committedSegments.get(), core.liveLeadingSentences.get(),
                                                           core.softCaptionSegments.get(), core.currentPartial.get(),
                                                           out_.clearedSegmentIDs.get());
}

// True when a failure is shown or some segment is neither hidden nor blank. The few live segments
// are tested before the committed list, which grows with the session, and the search ends at the
// first hit.
bool LiveRecognitionFeed::hasVisibleSourceText() const {
    const auto& cleared = out_.clearedSegmentIDs.get();
    const auto visible = [&cleared](const CaptionSegment& segment) {
        return !cleared.contains(segment.id) && !UnicodeText::trimmed(segment.sourceText).empty();
    };
    const auto& core = environment_.core;
    if (wiring_.isFailureShown() || visible(core.currentPartial.get())) return true;
    const auto& leading = core.liveLeadingSentences.get();
    if (std::any_of(leading.begin(), leading.end(), visible)) return true;
    const auto& soft = core.softCaptionSegments.get();
    if (std::any_of(soft.begin(), soft.end(), visible)) return true;
    for (const auto& segment : core.committedSegments.get()) {
        if (visible(segment)) return true;
    }
    return false;
}

void LiveRecognitionFeed::resyncVisibleSourceText() {
    const bool visible = hasVisibleSourceText();
    // Most calls change nothing and stop here, so the counter below records real flips of the flag
    // and not the number of checks.
    if (visible == out_.hasVisibleSourceText.get()) return;
    out_.hasVisibleSourceText.set(visible);
    environment_.perf.toolbarTextFlagUpdates += 1;
}

}  // namespace lumenvale
