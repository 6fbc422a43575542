#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioPlayer.hpp"
#include "App/History/Shared/BilingualTranscriptBlock.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/HistoryPlaybackTelemetryState.hpp"
#include "App/History/Shared/HistorySentenceFocusRequest.hpp"
#include "App/History/HistoryTranscriptParagraphInfo.hpp"
#include "App/History/Shared/HistoryTranscriptPayload.hpp"
#include "App/History/Shared/HistoryTranscriptPresentation.hpp"
#include "App/History/HistoryTranscriptWordRange.hpp"
#include "App/Recordings/HistorySentenceTimings.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What the history transcript view shows of a saved recording and how it follows playback: the paragraphs and
// bilingual blocks (both addressed by one sentence index), the sentence to highlight for the player's position,
// a sentence played alone from its chip, the word a statistics jump colours, and the view's events with the
// optional playback log. The widget draws it. Main executor only; the player's changes arrive there.
class HistoryTranscriptContentModel {
public:
    struct Environment {
        Executor& mainExecutor;
        const Clock& clock;
        const HistoryEventLog& events;
        AudioPlayer& audio;
        // AppSettings::translationBackend; none reads the default back end.
        std::function<std::string()> translationBackend;
    };

    // What the detail pane hands the view.
    struct Inputs {
        bool isLive = false;
        std::optional<Uuid> recordingID;
        HistoryTranscriptPayload payload;
        // 1 asks for the bilingual presentation, anything else for the source.
        int viewMode = 0;
        std::optional<HistoryWordTimeline> wordTimeline;
        std::optional<HistorySentenceFocusRequest> focusRequest;
        // The recording's transcription failed: an empty transcript says so instead of "no text".
        bool transcriptionFailed = false;
        // The recording's texts are still being read: an empty transcript says so instead of "no text".
        bool loading = false;
    };

    static constexpr double playbackProgressSummaryInterval = 5.0;
    static constexpr double playbackSeekDetectionThreshold = 1.5;
    static constexpr double playbackSeekLogMinInterval = 1.0;

    HistoryTranscriptContentModel(Environment environment, Inputs inputs);
    HistoryTranscriptContentModel(const HistoryTranscriptContentModel&) = delete;
    HistoryTranscriptContentModel& operator=(const HistoryTranscriptContentModel&) = delete;

    // Rows to build again: texts, presentation, timings, chips enabled or not.
    Signal<> contentChanged;
    // The highlighted sentence or the coloured word changed.
    Signal<> highlightChanged;
    // Bring this sentence to the middle of the view.
    Signal<int> scrollToSentence;

    // The view comes on screen / goes. Only changes while on screen act.
    void appear();
    void disappear();
    bool isShown() const { return shown_; }
    void setInputs(Inputs inputs);
    // AppSettings::translationBackend changed.
    void translationBackendChanged();
    // AppSettings::historyPlaybackDiagnosticsEnabled turned on while the view is shown.
    void playbackDiagnosticsTurnedOn();

    const Inputs& inputs() const { return inputs_; }
    HistoryTranscriptPresentation presentation() const { return inputs_.payload.presentation(inputs_.viewMode); }
    const std::vector<HistoryTranscriptParagraphInfo>& paragraphInfos() const { return paragraphInfos_; }
    const std::vector<BilingualTranscriptBlock>& bilingualBlocks() const { return bilingualBlocks_; }
    const HistorySentenceTimings& timings() const { return timings_; }
    // The live transcript is bilingual: the live row with the on-device translation back end.
    bool liveBilingualOn() const;

    // --- Playback ---
    // The sentence under the playback position (lead offset by the timeline's kind); capped at the last paragraph.
    std::optional<int> playbackActiveSentenceIndex() const;
    // The sentence to highlight: playback's while playing, else the one picked by hand, else playback's.
    std::optional<int> displayActiveSentenceIndex() const;
    const HistoryWordTimeline::Sentence* sentenceTiming(int index) const { return timings_.timing(index); }
    // A chip's action: highlights the sentence and plays its span alone.
    void playSentence(int index);
    std::optional<int> manualHighlightedSentenceIndex() const { return manualHighlightedSentenceIndex_; }
    const std::optional<HistorySentenceFocusRequest>& focusedWordRequest() const { return focusedWordRequest_; }
    // The coloured word of sentence `sentenceIndex` whose text is `text`; none when nothing is coloured there.
    std::optional<HistoryTranscriptWordRange> focusedWordRange(int sentenceIndex, std::string_view text) const;
    const HistoryPlaybackTelemetryState& playbackTelemetry() const { return telemetry_; }

    // --- Log fields ---
    nlohmann::json diagnosticFields() const;
    nlohmann::json playbackDiagnosticFields(const nlohmann::json& extra = nlohmann::json::object()) const;

private:
    void recompute();
    void logView(std::string_view name, nlohmann::json extra = nlohmann::json::object());
    void logPlayback(std::string_view name, const nlohmann::json& extra = nlohmann::json::object());
    void notePlaybackPlayingChanged(bool oldValue, bool newValue);
    void notePlaybackProgressChanged(double oldTime, double newTime);
    void notePlaybackSentenceChanged(std::optional<int> oldIndex, std::optional<int> newIndex);
    void noteLoadedChanged(bool loaded);
    void noteRateChanged(float rate);
    // After every change of the player: the watched sentence and the highlight.
    void followPlayer();
    std::optional<int> watchedSentence() const;

    Environment environment_;
    Inputs inputs_;
    bool shown_ = false;
    std::vector<HistoryTranscriptParagraphInfo> paragraphInfos_;
    std::vector<BilingualTranscriptBlock> bilingualBlocks_;
    std::size_t sourceCharacters_ = 0;
    std::size_t bilingualCharacters_ = 0;
    HistorySentenceTimings timings_;
    std::optional<int> manualHighlightedSentenceIndex_;
    std::optional<HistorySentenceFocusRequest> focusedWordRequest_;
    HistoryPlaybackTelemetryState telemetry_;
    bool lastLiveBilingual_ = false;
    // The player as last seen, so each change knows what it replaced.
    bool lastPlaying_ = false;
    bool lastLoaded_ = false;
    double lastTime_ = 0;
    float lastRate_ = 1.0f;
    std::optional<int> watched_;
    std::optional<int> lastDisplayed_;
    std::vector<Subscription> playerObservers_;
};

}  // namespace lumenvale
