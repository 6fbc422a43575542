/*
 * Runs the detail pane of one history row: its text, audio player, word statistics, transcribing
 * status and audio export. row_ decides what is loaded; setRow() compares the new row with the old
 * one and reloads what differs, while appear() and disappear() start and stop the player, the key
 * monitor and the live ticker. Text is read on the worker and applied on the main executor if its
 * generation is still the latest. Player reloads that must wait are kept in audioReloadPending_
 * and seekAfterLoad_ until the observers set up in the constructor act on them.
 */
#include "App/History/HistoryDetail.hpp"

#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"

#include <algorithm>
#include <any>
#include <memory>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/History/Export/HistoryTranscriptExportSelection.hpp"
#include "App/Recordings/AudioExporter.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// A text sidecar's UTF-8 content; the empty text when it is missing or no UTF-8.
std::string readDetailTextSidecar(const std::filesystem::path& file) {
    auto bytes = RecordingCatalog::readSidecar(file);
    if (!bytes || !UnicodeText::isValidUtf8(*bytes)) return {};
    // Moved out because returning *bytes directly would copy the whole text.
    return std::move(*bytes);
}

}  // namespace

// Members are built in the order of their declaration, so environment_ must be declared ahead of
// audio_ and wordStats_, whose arguments read it. wordStats_ gets the row through a callback and
// so sees the one setRow() puts in later.
HistoryDetail::HistoryDetail(Environment environment, HistoryItem row)
    : environment_(std::move(environment)),
      row_(std::move(row)),
      audio_(environment_.mainExecutor, environment_.timers, environment_.clock, environment_.outputs,
             environment_.worker),
      wordStats_({
          .mainExecutor = environment_.mainExecutor,
          .worker = environment_.worker,
          .clock = environment_.clock,
          .events = environment_.events,
          .cache = environment_.wordStatsCache != nullptr ? *environment_.wordStatsCache : ownWordStatsCache_,
          .build = environment_.buildWordStats,
          .row = [this]() -> const HistoryItem& { return row_; },
      }) {
    transcriptObserver_ = environment_.notifications.addObserver(
        std::string(recordingTranscriptDidUpdate), environment_.mainExecutor, [this](const std::any& payload) {
            // The pointer form of any_cast gives null for a payload of another type instead of
            // throwing. Notices about other recordings are ignored.
            const auto* id = std::any_cast<Uuid>(&payload);
            if (id != nullptr && row_.recordingID && *id == *row_.recordingID) {
                loadTranscript("recordingTranscriptDidUpdate");
            }
        });
    // Said in the pane from then on, whatever the recording's transcribing state was.
    cancelObserver_ = environment_.notifications.addObserver(
        std::string(recordingTranscriptionWasCancelled), environment_.mainExecutor, [this](const std::any& payload) {
            const auto* id = std::any_cast<Uuid>(&payload);
            if (id != nullptr && row_.recordingID && *id == *row_.recordingID) changed.send();
        });
    // The set covers all recordings being transcribed, so a change may concern another one; the
    // status methods look up this row's ID when they are asked.
    if (environment_.transcribingIDs != nullptr) {
        transcribingObserver_ = environment_.transcribingIDs->subscribe(
            environment_.mainExecutor, [this](const std::set<Uuid>&) { changed.send(); });
    }
    if (environment_.failedTranscriptionIDs != nullptr) {
        failedTranscriptionObserver_ = environment_.failedTranscriptionIDs->subscribe(
            environment_.mainExecutor, [this](const std::set<Uuid>&) { changed.send(); });
    }
    playingObserver_ = audio_.isPlaying().subscribe(environment_.mainExecutor, [this](bool playing) {
        // A reload put off by followFilePath() runs here once playback stops. The current state is
        // asked as well as the delivered one, because playback may have started again by the time
        // the observer runs.
        if (!playing && audioReloadPending_ && !audio_.isPlaying().get()) reloadAudioKeepingPosition();
    });
    loadedObserver_ = audio_.isLoaded().subscribe(environment_.mainExecutor, [this](bool loaded) {
        if (!loaded || !audio_.isLoaded().get() || !seekAfterLoad_) return;
        const double position = *seekAfterLoad_;
        // Cleared before the seek, so one kept position is used for one load and a later load does
        // not jump to it.
        seekAfterLoad_.reset();
        audio_.seek(position, false);
    });
}

// The ticker's callback captures this, so it must not fire after the pane is gone.
HistoryDetail::~HistoryDetail() { liveTicker_.cancel(); }

void HistoryDetail::logRow(std::string_view name) {
    environment_.events.event(name, HistoryDiagnostics::itemFields(&row_, "row"));
}

void HistoryDetail::appear() {
    onScreen_ = true;
    logRow("detail.appear");
    loadTranscript("appear");
    wordStats_.resetCursors();
    // Leftovers of an earlier showing are dropped before the load, or its position would be
    // applied to the freshly loaded audio.
    audioReloadPending_ = false;
    seekAfterLoad_.reset();
    audio_.load(row_.filePath);
    installSpaceKeyMonitor();
    followLiveLength();
}

void HistoryDetail::disappear() {
    // Set first, because followLiveLength() reads it to decide that the ticker has to stop.
    onScreen_ = false;
    followLiveLength();
    logRow("detail.disappear");
    audioReloadPending_ = false;
    seekAfterLoad_.reset();
    audio_.teardown();
    wordStats_.cancelBuild(false);
    setEditingNote(false);
    keyMonitor_.reset();
}

// The first difference that applies decides. Another recording reloads text and audio and resets
// the word cursors; the same recording going from live to finished reloads text and audio; a new
// path alone goes to followFilePath(), which keeps the playing position. The first two load the
// audio at once and drop any kept position, which would belong to the earlier state.
void HistoryDetail::setRow(HistoryItem row) {
    const HistoryItem previous = std::exchange(row_, std::move(row));
    if (previous.recordingID != row_.recordingID) {
        environment_.events.event("detail.recordingChanged",
                                  {{"previousRecordingID", HistoryDiagnostics::idText(previous.recordingID)},
                                   {"recordingID", HistoryDiagnostics::idText(row_.recordingID)},
                                   {"rowLive", row_.live}});
        loadTranscript("recordingChanged");
        wordStats_.resetCursors();
        wordStats_.clearFocusRequest();
        audioReloadPending_ = false;
        seekAfterLoad_.reset();
        audio_.load(row_.filePath);
    } else if (previous.live && !row_.live) {
        logRow("detail.liveFinished");
        loadTranscript("liveFinished");
        audioReloadPending_ = false;
        seekAfterLoad_.reset();
        audio_.load(row_.filePath);
    } else if (previous.filePath != row_.filePath) {
        followFilePath();
    }
    followLiveLength();
    changed.send();
}

// Measured with the wall clock because startedAt is a wall time. With a start at 1000, a clock at
// 1065 gives 65; a clock set back to 990 gives 0 instead of a negative length.
std::optional<double> HistoryDetail::liveLength() const {
    if (!row_.live) return std::nullopt;
    return std::max(0.0, environment_.clock.wallNow() - row_.startedAt);
}

std::string HistoryDetail::durationText() const {
    if (const auto length = liveLength()) return DurationTextFormatter::compact(*length);
    return row_.dur;
}

// Brings the ticker in line with onScreen_ and row_.live, so it can be called after any change of
// either. A ticker already running is kept, so a row update does not restart its second.
void HistoryDetail::followLiveLength() {
    const bool ticking = onScreen_ && row_.live;
    if (!ticking) {
        liveTicker_.cancel();
        liveTicker_ = TimerHandle();
        return;
    }
    if (liveTicker_.isActive()) return;
    liveTicker_ = environment_.timers.every(1.0, [this] { liveTick(); });
}

void HistoryDetail::liveTick() {
    const auto length = liveLength();
    if (!length) return;
    // The recording grows while the player keeps the length it loaded, so an idle player is
    // reloaded once it lags far enough: at 100 seconds recorded and 70 loaded the lag is 30. A
    // waiting seek holds this back, since a reload now could replace its position with the
    // player's current one.
    if (!audio_.isPlaying().get() && audio_.isLoaded().get() && !seekAfterLoad_ &&
        *length - audio_.duration().get() >= liveReloadLagSeconds) {
        reloadAudioKeepingPosition();
    }
    changed.send();
}

// The recording's audio moved (the WAV was compressed to M4A and removed): the player must read the new file, or
// its next load finds nothing. A playing player keeps the open WAV until it pauses.
void HistoryDetail::followFilePath() {
    if (audio_.isPlaying().get()) {
        // Picked up by playingObserver_ when playback stops.
        audioReloadPending_ = true;
        return;
    }
    reloadAudioKeepingPosition();
}

// The position is read before load() replaces the audio, and loadedObserver_ seeks to it once the
// new file is ready. If the player was not loaded or stood at 0, seekAfterLoad_ stays as it was,
// so a position still waiting from an earlier reload is not lost.
void HistoryDetail::reloadAudioKeepingPosition() {
    audioReloadPending_ = false;
    const bool wasLoaded = audio_.isLoaded().get();
    const double position = audio_.currentTime().get();
    audio_.load(row_.filePath);
    if (wasLoaded && position > 0) seekAfterLoad_ = position;
}

void HistoryDetail::setWordStatsInspectorPresented(bool presented) {
    // Setting the same value again neither logs a toggle nor starts a second build.
    if (presented == isWordStatsInspectorPresented_) return;
    isWordStatsInspectorPresented_ = presented;
    auto fields = HistoryDiagnostics::itemFields(&row_, "row");
    fields["isPresented"] = presented;
    fields["hasSourceText"] = !transcriptPayload().sourceText.empty();
    environment_.events.event("detail.wordStatsInspectorToggle", std::move(fields));
    if (presented) {
        startWordStatsBuild();
    } else {
        wordStats_.cancelBuild(true);
    }
}

void HistoryDetail::startWordStatsBuild() {
    wordStats_.startBuild(transcript_, sentenceCount(), row_.durationSeconds, row_.recordingID);
}

void HistoryDetail::loadTranscript(std::string_view reason) {
    const double started = environment_.clock.monotonicNow();
    // Raised even for a row without a recording, which makes reads still under way outdated: if
    // read 4 returns after load 5 has begun, its text is dropped.
    const std::uint64_t generation = ++transcriptGeneration_;
    if (!row_.recordingID) {
        appliedGeneration_ = generation;
        applyTranscript(std::string(reason), started, {});
        return;
    }
    // The sidecars can be large (a day's word timeline): they are read on the worker, and only the latest read of
    // the pane's recording is shown.
    const auto& catalog = environment_.catalog;
    const Uuid id = *row_.recordingID;
    // The paths are worked out here and captured by value, so the worker touches neither the
    // catalog nor the pane.
    auto read = [transcript = catalog.paths().transcriptURL(id), bilingual = catalog.paths().bilingualTranscriptURL(id),
                 timeline = catalog.paths().wordTimelineURL(id)] {
        return LoadedTranscript{readDetailTextSidecar(transcript), readDetailTextSidecar(bilingual),
                                RecordingCatalog::readWordTimeline(timeline)};
    };
    // Until the read arrives the pane says it is reading, not that there is no text.
    changed.send();
    // The worker merely passes this along; it is used on the main executor, after postIfAlive has
    // checked the token. The executor itself is held by reference and must outlive the read.
    environment_.worker.post([this, &main = environment_.mainExecutor, token = liveness_.token(),
                              read = std::move(read), reason = std::string(reason), started, generation]() mutable {
        // Shared, so that copying the callback does not copy the texts.
        auto loaded = std::make_shared<LoadedTranscript>(read());
        postIfAlive(main, token, [this, loaded, reason = std::move(reason), started, generation] {
            if (generation != transcriptGeneration_) return;
            appliedGeneration_ = generation;
            applyTranscript(reason, started, std::move(*loaded));
        });
    });
}

// All three parts are stored before anything else, because the log fields, sentenceCount() and the
// statistics build below read them from the members.
void HistoryDetail::applyTranscript(const std::string& reason, double started, LoadedTranscript loaded) {
    transcript_ = std::move(loaded.transcript);
    bilingualTranscript_ = std::move(loaded.bilingualTranscript);
    wordTimeline_ = std::move(loaded.wordTimeline);

    auto fields = HistoryDiagnostics::itemFields(&row_, "row");
    fields["reason"] = std::string(reason);
    fields["elapsedMS"] = HistoryEventLog::elapsedMS(environment_.clock.monotonicNow() - started);
    fields["sourceCharacters"] = UnicodeText::characterCount(transcript_);
    fields["bilingualCharacters"] = UnicodeText::characterCount(bilingualTranscript_);
    fields["hasWordTimeline"] = wordTimeline_.has_value();
    fields["wordCount"] = wordTimeline_ ? wordTimeline_->words.size() : 0;
    fields["sentenceTimingCount"] = sentenceCount().value_or(0);
    environment_.events.event("detail.transcriptLoaded", fields);
    environment_.events.playbackEvent("transcriptLoaded", std::move(fields));
    // An open inspector is rebuilt from the new text; with a closed one, a build still running on
    // the old text is cancelled.
    if (isWordStatsInspectorPresented_) {
        startWordStatsBuild();
    } else {
        wordStats_.cancelBuild(true);
    }
    changed.send();
}

HistoryTranscriptPayload HistoryDetail::transcriptPayload() const {
    return {std::string(UnicodeText::trimmed(transcript_)), std::string(UnicodeText::trimmed(bilingualTranscript_))};
}

void HistoryDetail::setShowTranslation(bool show) {
    showTranslation_ = show;
    changed.send();
}

bool HistoryDetail::hasBilingualTranscript() const { return !UnicodeText::trimmed(bilingualTranscript_).empty(); }

std::string HistoryDetail::copyText() const {
    const auto payload = transcriptPayload();
    return showsBilingual() ? payload.bilingualText : payload.sourceText;
}

// No value means there is no word timeline, which differs from a timeline with 0 sentences; the
// load event logs both as 0.
std::optional<int> HistoryDetail::sentenceCount() const {
    if (!wordTimeline_) return std::nullopt;
    return static_cast<int>(wordTimeline_->effectiveSentences().size());
}

bool HistoryDetail::isBeingTranscribed() const {
    return row_.recordingID && environment_.transcribingIDs != nullptr &&
           environment_.transcribingIDs->get().contains(*row_.recordingID);
}

bool HistoryDetail::showsTranscribingOverlay() const {
    return isBeingTranscribed() && UnicodeText::trimmed(transcript_).empty();
}

// The line for the pane, given when the overlay is not already speaking for the recording. Being
// transcribed again with text kept gives a line, and so does a cancelled run, with or without
// text. A running one without text gives none.
std::optional<std::string> HistoryDetail::transcriptionStatusLine() const {
    if (!row_.recordingID || environment_.transcriptionProgress == nullptr || showsTranscribingOverlay()) {
        return std::nullopt;
    }
    const auto shown = environment_.transcriptionProgress->shown(*row_.recordingID);
    if (!shown) return std::nullopt;
    const bool textKept = !UnicodeText::trimmed(transcript_).empty();
    // A recording with text shows its text while it is transcribed again; one without has the overlay instead.
    if (!shown->cancelled && !textKept) return std::nullopt;
    return FileTranscriptionProgress::line(*shown, textKept);
}

// Unlike transcriptionStatusLine(), this does not look at the text or the overlay, so a recording
// transcribed for the first time gets a line too.
std::optional<std::string> HistoryDetail::transcriptionProgressLine() const {
    if (!row_.recordingID || environment_.transcriptionProgress == nullptr) return std::nullopt;
    // A cancelled one is no longer being made: the row alone says what became of it.
    const auto shown = environment_.transcriptionProgress->shown(*row_.recordingID);
    if (!shown || shown->cancelled) return std::nullopt;
    return FileTranscriptionProgress::line(*shown);
}

bool HistoryDetail::offersTranscriptionCancel() const {
    return static_cast<bool>(environment_.cancelTranscription) && isBeingTranscribed();
}

void HistoryDetail::cancelTranscription() {
    // The offer includes isBeingTranscribed(), which requires a recordingID, so the dereference
    // has a value.
    if (offersTranscriptionCancel()) environment_.cancelTranscription(*row_.recordingID);
}

std::optional<std::string> HistoryDetail::captureLossLine() const {
    const double lost = row_.lostAudioSeconds;
    // Written as a negation so that NaN is turned away along with 0 and negative lengths.
    if (!(lost > 0)) return std::nullopt;
    // Under half a second the length would read 0 秒.
    if (lost < 0.5) return localized("录音时电脑过于繁忙，有一小段声音没有录下，录音里那里是静音。");
    return localizedFormat(localized("录音时电脑过于繁忙，约 %@的声音没有录下，录音里这些地方是静音。"),
                           {DurationTextFormatter::spoken(lost)});
}

// An empty text proves nothing while it is still being read, hence the loading check. Requiring
// recordingID and filePath here is what lets transcribeAgain() dereference both.
bool HistoryDetail::offersTranscribeAgain() const {
    return static_cast<bool>(environment_.transcribeAgain) && row_.recordingID && row_.filePath && !row_.live &&
           !isLoadingTranscript() && UnicodeText::trimmed(transcript_).empty() &&
           !(environment_.transcribingIDs != nullptr && environment_.transcribingIDs->get().contains(*row_.recordingID));
}

void HistoryDetail::transcribeAgain() {
    // Asked again at the press, since a transcription may have begun or text arrived after the
    // offer was shown.
    if (!offersTranscribeAgain()) return;
    environment_.events.event("detail.transcribeAgain", HistoryDiagnostics::itemFields(&row_, "row"));
    (void)environment_.transcribeAgain(*row_.recordingID, *row_.filePath);
}

// Text wins over a recorded failure: a recording that failed when transcribed again still shows
// the text it has.
bool HistoryDetail::showsTranscriptionFailure() const {
    return row_.recordingID && environment_.failedTranscriptionIDs != nullptr &&
           environment_.failedTranscriptionIDs->get().contains(*row_.recordingID) &&
           UnicodeText::trimmed(transcript_).empty();
}

void HistoryDetail::setEditingNote(bool editing) {
    if (editing == isEditingNote_) return;
    isEditingNote_ = editing;
    changed.send();
}

void HistoryDetail::installSpaceKeyMonitor() {
    // Calling this twice keeps the first monitor; disappear() drops it, so the next appear()
    // installs a new one.
    if (keyMonitor_ || !environment_.installKeyMonitor) return;
    keyMonitor_ = environment_.installKeyMonitor([this](const KeyPress& press) { return handleKey(press); });
}

// Space belongs to the player if nothing else has a use for it: not while a note is being edited,
// a control has the keyboard focus, or Control, Alt or Meta is held. Without loaded audio the key
// is left alone as well.
bool HistoryDetail::takesSpace(const KeyPress& press) const {
    return press.isSpace && audio_.isLoaded().get() && !isEditingNote_ && press.inHistoryWindow && !press.control &&
           !press.alt && !press.meta && !press.onKeyboardFocusedControl;
}

bool HistoryDetail::handleKey(const KeyPress& press) {
    if (!takesSpace(press)) return false;
    audio_.togglePlay();
    return true;
}

// The completion holds copies, not the pane: the window may have moved on to another recording by the time the
// transcode ends, and its flag and the title bar's message still follow.
void HistoryDetail::performAudioExport(const std::string& note, ExportMessage onComplete) {
    if (!row_.filePath || environment_.filePanel == nullptr) return;
    // The log is captured by reference and has to outlive the export. The row's fields are copied
    // now, so the closing event describes the recording that was exported, whatever row the pane
    // shows by then.
    const HistoryEventLog& events = environment_.events;
    const nlohmann::json rowFields = HistoryDiagnostics::itemFields(&row_, "row");
    // The generation the window gave this export, once it begins.
    auto generation = std::make_shared<std::uint64_t>(0);
    AudioExporter::exportAudio(
        *environment_.filePanel, environment_.mainExecutor, *row_.filePath, row_.startedAt, note,
        [&events, rowFields, begin = environment_.beginExport, advance = environment_.advanceExport, generation] {
            events.event("detail.audioExportStarted", rowFields);
            AudioExporter::Progress progress;
            // Without a beginExport the transcode still runs, but with no cancel flag and no
            // progress reports, and generation stays 0.
            if (!begin) return progress;
            const HistoryAudioExportProgress::Started started = begin();
            *generation = started.generation;
            progress.cancelled = started.cancelled;
            if (advance) {
                // The generation travels with each report, so HistoryAudioExportProgress can
                // ignore this export once a later one has replaced it.
                progress.advanced = [advance, id = started.generation](double fraction) { advance(id, fraction); };
            }
            return progress;
        },
        [&events, rowFields, end = environment_.endExport, generation,
         onComplete = std::move(onComplete)](const AudioExporter::ExportResult& result) {
            // Ended before the result is looked at, so success, cancellation and failure all close
            // the progress. An export that was not begun passes 0, which
            // HistoryAudioExportProgress ignores because begin() numbers from 1.
            if (end) end(*generation);
            nlohmann::json fields = rowFields;
            if (const auto* target = std::get_if<std::filesystem::path>(&result)) {
                fields["target"] = target->string();
                events.event("detail.audioExportFinished", std::move(fields));
                if (onComplete) onComplete(HistoryTranscriptExportSelection::savedMessage(*target), true);
                return;
            }
            const AudioExporter::ExportError& error = std::get<AudioExporter::ExportError>(result);
            if (error.kind == AudioExporter::ExportError::Kind::cancelled) {
                // The person stopped it and knows: no alert, and nothing was written.
                events.event("detail.audioExportCancelled", std::move(fields));
                return;
            }
            const std::string message = error.localizedDescription();
            fields["error"] = message;
            events.event("detail.audioExportFailed", std::move(fields));
            if (onComplete) onComplete(message, false);
        });
}

}  // namespace lumenvale
