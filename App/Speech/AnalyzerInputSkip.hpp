#pragma once
#include <deque>
#include <optional>
#include <vector>

#include "Platform/Speech/AnalyzerInput.hpp"
#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// How a recogniser that fell behind skips ahead: whole utterances only. The utterance it is in is heard to its end
// (the first pause long enough to end a sentence), then the audio is left out until the recogniser has taken what it
// was given and a sentence's pause comes; it goes on from the middle of that pause, told how much was left out so
// that its clock stays the session's, once the sentence after it starts no more than the reach behind (what still
// waits and what is held after the pause). An utterance is never cut at a gap between words, and none is made of
// pieces of two. Steady sound with no voice in it (music, a hum) counts as such a pause: nobody's words are cut there.
// Without either for `longestWaitSeconds` (talk that never stops) once the recogniser has caught up, the skip ends
// where it stands.
// Audio in a format the pause meter cannot read (16 kHz mono) is left out whole. Not thread-safe: its owner guards it.
class AnalyzerInputSkip {
public:
    struct Step {
        // To hand to the recogniser in order. The batch that ends the utterance under way says so, and the first after
        // the gap carries the seconds left out before it.
        std::vector<AnalyzerInput> feed;
        double skippedSeconds = 0;  // left out by this step
        bool over = false;          // the recogniser goes on from here with the live audio
    };

    AnalyzerInputSkip(double reachSeconds, double longestWaitSeconds);

    bool underWay() const { return phase_ != Phase::none; }
    // A skip begins over the audio waiting for the recogniser (and the batch that found it too much).
    Step begin(std::deque<AnalyzerInput> waiting);
    // The next batch while the skip is under way, with the audio still waiting for the recogniser.
    Step next(AnalyzerInput batch, double waitingSeconds);
    void clear();

private:
    enum class Phase { none, finishing, dropping };

    void meter(const std::vector<std::int16_t>& samples);
    // Whether the newest steadySoundSeconds hold steady sound alone.
    bool steadySoundAlone() const;
    static constexpr double steadySoundSeconds = 1.0;
    // Everything heard from `from` (skip seconds) on waits while the recogniser catches up.
    void startDropping(std::vector<std::int16_t> after, double from, Step& step);
    // Ends the gap: the recogniser goes on from `from` with the audio held after it.
    void resume(double from, Step& step);
    AnalyzerInput input(std::vector<std::int16_t> samples) const;
    // Hands `samples` from `from` on in pieces of the batches' own size: a recogniser that takes a long value at
    // once would seem to have nothing waiting while it still hears it.
    void feedInPieces(const std::vector<std::int16_t>& samples, std::size_t from, Step& step) const;

    double reach_;
    double longestWait_;
    Phase phase_ = Phase::none;
    SpeechAnalyzerAudioFormat format_;
    AudioPauseMeter pauses_;  // the skip's audio, its time counted from the skip's start
    double heard_ = 0;        // seconds of the skip's audio metered
    double phaseSince_ = 0;
    double fedTo_ = 0;                  // finishing: the audio given so far
    std::vector<std::int16_t> held_;    // dropping: the newest audio, from heldFrom_ on
    std::vector<std::int16_t> leadIn_;  // dropping: the audio left out right before heldFrom_, its last seconds
    double heldFrom_ = 0;
    double gapFrom_ = 0;                // dropping: where the audio left out begins
    double carried_ = 0;                // gaps of an earlier skip that waited unheard, told again at the resume
    std::optional<double> readySince_;  // dropping: where the recogniser had first taken what it was given
    std::size_t pieceSamples_ = 1600;   // the batches' size
};

}  // namespace lumenvale
