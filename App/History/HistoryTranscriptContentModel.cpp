/*
 * Keeps the transcript view in step with its inputs and the audio player. New inputs rebuild the
 * paragraphs, bilingual blocks and sentence timings, while player changes arrive through one
 * shared handler that works out the current sentence. The view hears of the results through three
 * signals: content changed, highlight changed and scroll to a sentence. The last seen values are
 * kept so that only real differences are signalled or logged, and the player is observed only
 * between appear and disappear.
 */
#include "App/History/HistoryTranscriptContentModel.hpp"

#include <algorithm>
#include <cmath>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/History/HistoryTranscriptContentText.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

double transcriptContentRoundedMS(double seconds) { return HistoryEventLog::elapsedMS(seconds); }

// How far playback runs ahead of the highlight: a sentence lights up only this long after its recorded start.
double transcriptContentLeadOffset(const std::string& timingKind) {
    if (timingKind == "audioWord") return -0.35;
    if (timingKind == "segmentInterpolated") return -1.1;
    return -0.45;
}

}  // namespace

HistoryTranscriptContentModel::HistoryTranscriptContentModel(Environment environment, Inputs inputs)
    : environment_(std::move(environment)), inputs_(std::move(inputs)) {
    recompute();
    if (inputs_.wordTimeline) timings_ = HistorySentenceTimings(*inputs_.wordTimeline);
    // Records the starting state, so that the first translationBackendChanged reports a switch
    // only if there was one.
    lastLiveBilingual_ = liveBilingualOn();
}

// Asks for the backend on each call, so the answer can change without new inputs;
// translationBackendChanged exists to notice that.
bool HistoryTranscriptContentModel::liveBilingualOn() const {
    if (!inputs_.isLive) return false;
    const std::string backend =
        environment_.translationBackend ? environment_.translationBackend() : TranslationSupport::defaultBackendName();
    return TranslationSupport::isApertiumBackend(backend);
}

// Rebuilds everything derived from the payload, so it must follow each change of it. The focused
// word is dropped because its token index belongs to the old text.
void HistoryTranscriptContentModel::recompute() {
    paragraphInfos_ = HistoryTranscriptContentText::paragraphInfos(inputs_.payload.sourceText);
    bilingualBlocks_ = HistoryTranscriptPayload::bilingualBlocks(inputs_.payload.bilingualText);
    sourceCharacters_ = UnicodeText::characterCount(inputs_.payload.sourceText);
    bilingualCharacters_ = UnicodeText::characterCount(inputs_.payload.bilingualText);
    focusedWordRequest_.reset();
}

void HistoryTranscriptContentModel::appear() {
    if (shown_) return;
    shown_ = true;
    AudioPlayer& audio = environment_.audio;
    // The baseline is taken before subscribing, so the handler reports only what changes from here
    // on.
    lastPlaying_ = audio.isPlaying().get();
    lastLoaded_ = audio.isLoaded().get();
    lastTime_ = audio.currentTime().get();
    lastRate_ = audio.rate().get();
    watched_ = watchedSentence();
    lastDisplayed_ = displayActiveSentenceIndex();
    // One handler serves all six observables and reads the player's current values instead of the
    // delivered one. Whichever notification comes first handles every change so far, and the
    // following ones find nothing new.
    const auto sync = [this](const auto&) {
        if (!shown_) return;
        AudioPlayer& player = environment_.audio;
        // Loading is handled before playing, because noteLoadedChanged clears the telemetry and
        // would wipe a start time set in the same pass.
        if (const bool loaded = player.isLoaded().get(); loaded != lastLoaded_) {
            lastLoaded_ = loaded;
            noteLoadedChanged(loaded);
            contentChanged.send();
        }
        // noteRateChanged stores the new rate in lastRate_ itself, so there is no exchange here.
        if (const float rate = player.rate().get(); rate != lastRate_) noteRateChanged(rate);
        if (const bool playing = player.isPlaying().get(); playing != lastPlaying_) {
            const bool was = std::exchange(lastPlaying_, playing);
            notePlaybackPlayingChanged(was, playing);
        }
        if (const double time = player.currentTime().get(); time != lastTime_) {
            const double was = std::exchange(lastTime_, time);
            notePlaybackProgressChanged(was, time);
        }
        // Also covers the duration and the bounded sentence, which have no last value of their own
        // in this handler but can change the current sentence.
        followPlayer();
    };
    Executor& main = environment_.mainExecutor;
    playerObservers_.push_back(audio.isLoaded().subscribe(main, sync));
    playerObservers_.push_back(audio.isPlaying().subscribe(main, sync));
    playerObservers_.push_back(audio.currentTime().subscribe(main, sync));
    playerObservers_.push_back(audio.duration().subscribe(main, sync));
    playerObservers_.push_back(audio.rate().subscribe(main, sync));
    playerObservers_.push_back(audio.boundedPlaybackSentenceIndex().subscribe(main, sync));
    logView("transcriptContent.appear");
    logPlayback("viewAppear");
}

// A second call does nothing, so each appearance is logged with one disappearance. Dropping the
// subscriptions lets the next appear set a new baseline and subscribe again.
void HistoryTranscriptContentModel::disappear() {
    if (!shown_) return;
    logPlayback("viewDisappear");
    logView("transcriptContent.disappear");
    shown_ = false;
    playerObservers_.clear();
}

void HistoryTranscriptContentModel::setInputs(Inputs inputs) {
    Inputs previous = std::exchange(inputs_, std::move(inputs));
    // Collects the reasons to redraw, so several changed inputs lead to one contentChanged at the
    // end, apart from the one translationBackendChanged may send.
    bool content = false;
    if (previous.payload != inputs_.payload) {
        recompute();
        content = true;
    }
    if (previous.wordTimeline != inputs_.wordTimeline) {
        // A removed timeline leaves empty timings, so sentences of the old one can no longer be
        // highlighted.
        timings_ = inputs_.wordTimeline ? HistorySentenceTimings(*inputs_.wordTimeline) : HistorySentenceTimings();
        content = true;
    }
    if (previous.isLive != inputs_.isLive || previous.transcriptionFailed != inputs_.transcriptionFailed) content = true;
    // Only the empty presentation says whether a read is under way: a shown text stays as it is during a reload.
    if (previous.loading != inputs_.loading && presentation() == HistoryTranscriptPresentation::empty) content = true;
    if (previous.viewMode != inputs_.viewMode) {
        content = true;
        if (shown_) logView("transcriptContent.viewModeChanged",
                            {{"previousViewMode", previous.viewMode}, {"viewMode", inputs_.viewMode}});
    }
    // Called here because a change of isLive can switch live bilingual mode as well.
    translationBackendChanged();
    // Must come after recompute, which clears the focused word: a request arriving together with a
    // new payload would otherwise be lost.
    if (previous.focusRequest != inputs_.focusRequest && shown_) {
        if (inputs_.focusRequest) {
            manualHighlightedSentenceIndex_ = inputs_.focusRequest->sentenceIndex;
            focusedWordRequest_ = inputs_.focusRequest;
            scrollToSentence.send(inputs_.focusRequest->sentenceIndex);
        } else {
            focusedWordRequest_.reset();
            manualHighlightedSentenceIndex_.reset();
        }
        highlightChanged.send();
    }
    if (content) contentChanged.send();
    if (shown_) followPlayer();
}

void HistoryTranscriptContentModel::translationBackendChanged() {
    const bool on = liveBilingualOn();
    // Stored before the early return, so the remembered state stays right for a transcript that is
    // no longer live. Its redraw is left to setInputs, which already counts a change of isLive as
    // content.
    const bool previous = std::exchange(lastLiveBilingual_, on);
    if (on == previous || !inputs_.isLive) return;
    if (shown_) logView("transcriptContent.liveModeChanged", {{"previousLiveBilingualOn", previous},
                                                             {"liveBilingualOn", on}});
    contentChanged.send();
}

void HistoryTranscriptContentModel::playbackDiagnosticsTurnedOn() {
    if (!shown_) return;
    // The playback notes skip their telemetry while diagnostics are off, so whatever it still
    // holds is out of date by now.
    telemetry_ = {};
    logPlayback("viewSnapshot");
}

// Works out the sentence being played, or nullopt when there is none to name. A bounded playback
// names its sentence directly; otherwise the time is looked up in the timeline.
std::optional<int> HistoryTranscriptContentModel::playbackActiveSentenceIndex() const {
    const AudioPlayer& audio = environment_.audio;
    if (!audio.isLoaded().get() || !(audio.duration().get() > 0)) return std::nullopt;
    const bool playing = audio.isPlaying().get();
    const double currentTime = audio.currentTime().get();
    // Paused at zero means playback has not begun, so no sentence is active; paused further on,
    // the current one stays active.
    if (!playing && !(currentTime > 0)) return std::nullopt;
    const int count = static_cast<int>(paragraphInfos_.size());
    if (count == 0) return std::nullopt;
    // The player's index is used only while it plays and only if this text has such a paragraph;
    // otherwise the timeline decides.
    if (const auto bounded = audio.boundedPlaybackSentenceIndex().get();
        playing && bounded && *bounded >= 0 && *bounded < count) {
        return *bounded;
    }
    if (!timings_.hasTimeline()) return std::nullopt;
    // With "audioWord" timing, 10.0 seconds are looked up as 9.65; at 0.2 seconds the result would
    // be negative and is raised to 0.
    const double time = std::max(currentTime + transcriptContentLeadOffset(timings_.timingKind()), 0.0);
    const auto index = timings_.activeIndex(time);
    if (!index) return std::nullopt;
    // The timeline may have more sentences than the text has paragraphs: index 11 with 10
    // paragraphs becomes 9.
    return std::min(static_cast<int>(*index), count - 1);
}

// While audio plays, the spoken sentence wins over a manually highlighted one. When paused the
// manual one wins, so a chosen sentence stays lit after its playback ends.
std::optional<int> HistoryTranscriptContentModel::displayActiveSentenceIndex() const {
    const auto active = playbackActiveSentenceIndex();
    if (environment_.audio.isPlaying().get() && active) return active;
    if (manualHighlightedSentenceIndex_) return manualHighlightedSentenceIndex_;
    return active;
}

void HistoryTranscriptContentModel::playSentence(int index) {
    // A sentence without timing cannot be played, so the request is ignored before any state
    // changes.
    const HistoryWordTimeline::Sentence* sentence = sentenceTiming(index);
    if (!environment_.audio.isLoaded().get() || sentence == nullptr) return;
    manualHighlightedSentenceIndex_ = index;
    focusedWordRequest_.reset();
    logPlayback("sentencePlayRequested", {{"requestedSentenceIndex", index},
                                          {"sentenceStart", transcriptContentRoundedMS(sentence->start)},
                                          {"sentenceEnd", transcriptContentRoundedMS(sentence->end)}});
    environment_.audio.playBounded(sentence->start, sentence->end, index);
    followPlayer();
    // Sent even if followPlayer already did so, because clearing the focused word alters the
    // drawing even when the displayed sentence is the same.
    highlightChanged.send();
}

// Answers only for the requested sentence, and only when the request carries both the token and
// its index; a request for a whole sentence marks no word.
std::optional<HistoryTranscriptWordRange> HistoryTranscriptContentModel::focusedWordRange(int sentenceIndex,
                                                                                        std::string_view text) const {
    const auto& request = focusedWordRequest_;
    if (!request || request->sentenceIndex != sentenceIndex || !request->tokenIndexInSentence || !request->token) {
        return std::nullopt;
    }
    return HistoryTranscriptContentText::wordRange(text, *request->tokenIndexInSentence, *request->token);
}

// Unlike playbackActiveSentenceIndex, this takes the bounded sentence even while the player is
// paused.
std::optional<int> HistoryTranscriptContentModel::watchedSentence() const {
    if (const auto bounded = environment_.audio.boundedPlaybackSentenceIndex().get()) return bounded;
    return playbackActiveSentenceIndex();
}

// Tracks two sentences separately: the watched one drives scrolling and the log, the displayed one
// the highlight. They differ when, for instance, a manual highlight is shown while playback is
// paused elsewhere.
void HistoryTranscriptContentModel::followPlayer() {
    if (inputs_.isLive) return;
    const auto watched = watchedSentence();
    if (watched != watched_) {
        const auto previous = std::exchange(watched_, watched);
        // Losing the sentence is remembered but scrolls nowhere, so the same sentence scrolls into
        // view again when it returns.
        if (watched) scrollToSentence.send(*watched);
        notePlaybackSentenceChanged(previous, watched);
    }
    if (const auto displayed = displayActiveSentenceIndex(); displayed != lastDisplayed_) {
        lastDisplayed_ = displayed;
        highlightChanged.send();
    }
}

// --- Playback log ---

void HistoryTranscriptContentModel::logView(std::string_view name, nlohmann::json extra) {
    auto fields = diagnosticFields();
    // Extra fields are written last and replace a standard field of the same name.
    for (auto& [key, value] : extra.items()) fields[key] = value;
    environment_.events.event(name, std::move(fields));
}

void HistoryTranscriptContentModel::logPlayback(std::string_view name, const nlohmann::json& extra) {
    // Checked first, so the fields are not gathered for nothing while diagnostics are off.
    if (!environment_.events.playbackDiagnosticsEnabled()) return;
    environment_.events.playbackEvent(name, playbackDiagnosticFields(extra));
}

nlohmann::json HistoryTranscriptContentModel::diagnosticFields() const {
    return {
        {"recordingID", HistoryDiagnostics::idText(inputs_.recordingID)},
        {"isLive", inputs_.isLive},
        {"viewMode", inputs_.viewMode},
        {"liveBilingualOn", liveBilingualOn()},
        {"sourceCharacters", sourceCharacters_},
        {"bilingualCharacters", bilingualCharacters_},
        {"sourceParagraphCount", paragraphInfos_.size()},
        {"bilingualBlockCount", bilingualBlocks_.size()},
    };
}

nlohmann::json HistoryTranscriptContentModel::playbackDiagnosticFields(const nlohmann::json& extra) const {
    const AudioPlayer& audio = environment_.audio;
    auto fields = diagnosticFields();
    const double currentTime = audio.currentTime().get();
    const double duration = audio.duration().get();
    fields["audioIsLoaded"] = audio.isLoaded().get();
    fields["audioIsPlaying"] = audio.isPlaying().get();
    fields["audioCurrentTime"] = transcriptContentRoundedMS(currentTime);
    fields["audioDuration"] = transcriptContentRoundedMS(duration);
    fields["audioRate"] = static_cast<double>(audio.rate().get());
    // In the log -1 stands for no sentence, since valid indices start at 0.
    fields["boundedPlaybackSentenceIndex"] = audio.boundedPlaybackSentenceIndex().get().value_or(-1);
    fields["playbackActiveSentenceIndex"] = playbackActiveSentenceIndex().value_or(-1);
    fields["displayActiveSentenceIndex"] = displayActiveSentenceIndex().value_or(-1);
    // Rounded to one decimal: 30 of 90 seconds give 33.3. Without a positive duration the field is
    // left out, which avoids a division by zero.
    if (duration > 0) fields["audioProgressPercent"] = std::round(currentTime / duration * 1000.0) / 10.0;
    for (const auto& [key, value] : extra.items()) fields[key] = value;
    return fields;
}

void HistoryTranscriptContentModel::noteLoadedChanged(bool loaded) {
    if (loaded) {
        // Start time and log stamps of one loaded audio must not carry over to the next.
        telemetry_ = {};
        logPlayback("loaded");
    } else {
        logPlayback("unloaded");
        telemetry_ = {};
    }
}

void HistoryTranscriptContentModel::noteRateChanged(float rate) {
    const float previous = std::exchange(lastRate_, rate);
    logPlayback("rateChanged", {{"previousRate", static_cast<double>(previous)}, {"newRate", static_cast<double>(rate)}});
}

void HistoryTranscriptContentModel::notePlaybackPlayingChanged(bool oldValue, bool newValue) {
    if (!environment_.events.playbackDiagnosticsEnabled() || oldValue == newValue) return;
    const double now = environment_.clock.wallNow();
    if (newValue) {
        telemetry_.playbackStartedWall = now;
        // Makes a progress summary due at the next time change, without waiting out the interval.
        telemetry_.lastProgressSummaryWall = HistoryPlaybackTelemetryState::distantPast;
        // Progress is measured from the position where playback starts, so a time change handled
        // in the same pass does not look like a seek.
        telemetry_.lastCurrentTime = environment_.audio.currentTime().get();
        logPlayback("started");
        return;
    }
    nlohmann::json extra = nlohmann::json::object();
    // The start is unknown when diagnostics were turned on during playback; the duration is then
    // omitted.
    if (telemetry_.playbackStartedWall) {
        extra["playedWallSeconds"] = transcriptContentRoundedMS(now - *telemetry_.playbackStartedWall);
    }
    logPlayback("stopped", extra);
    telemetry_.playbackStartedWall.reset();
}

void HistoryTranscriptContentModel::notePlaybackProgressChanged(double oldTime, double newTime) {
    if (!environment_.events.playbackDiagnosticsEnabled()) return;
    const double now = environment_.clock.wallNow();
    const double previous = telemetry_.lastCurrentTime.value_or(oldTime);
    const double delta = newTime - previous;
    // A step back of more than 0.25 seconds counts as a seek whatever the threshold: 10.0 to 9.6
    // gives -0.4. The interval keeps dragging the position from flooding the log.
    if ((std::abs(delta) >= playbackSeekDetectionThreshold || delta < -0.25) &&
        now - telemetry_.lastSeekLogWall >= playbackSeekLogMinInterval) {
        logPlayback("seekDetected", {{"previousTime", transcriptContentRoundedMS(previous)},
                                     {"newTime", transcriptContentRoundedMS(newTime)},
                                     {"timeDelta", transcriptContentRoundedMS(delta)}});
        telemetry_.lastSeekLogWall = now;
        // Makes a summary due right away, so the log shows the state after the seek if audio is
        // playing.
        telemetry_.lastProgressSummaryWall = HistoryPlaybackTelemetryState::distantPast;
    }
    if (environment_.audio.isPlaying().get() &&
        now - telemetry_.lastProgressSummaryWall >= playbackProgressSummaryInterval) {
        logPlayback("progressSummary", {{"timeDeltaSinceLastProgress", transcriptContentRoundedMS(delta)}});
        telemetry_.lastProgressSummaryWall = now;
    }
    // Updated on every call, so a summary's delta covers the latest time change and not the whole
    // interval since the last summary.
    telemetry_.lastCurrentTime = newTime;
}

void HistoryTranscriptContentModel::notePlaybackSentenceChanged(std::optional<int> oldIndex,
                                                                std::optional<int> newIndex) {
    // Sentence changes caused by moving the position while paused are not logged.
    if (!environment_.events.playbackDiagnosticsEnabled() || !environment_.audio.isPlaying().get()) return;
    if (!newIndex || oldIndex == newIndex) return;
    logPlayback("sentenceChanged", {{"previousSentenceIndex", oldIndex.value_or(-1)},
                                    {"activeSentenceIndex", *newIndex}});
}

}  // namespace lumenvale
