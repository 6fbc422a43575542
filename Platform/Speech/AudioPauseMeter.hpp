#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace lumenvale {

// The loudness of a session's audio in 10 ms frames, to tell a pause from a gap a decoder left between words over
// speech (filler or silence aligned to sounds, or a word stretched over the quiet after it). A frame is quiet when
// it lies well below the loud frames around it or, over steady noise, close to the noise's own level.
class AudioPauseMeter {
public:
    static constexpr std::int64_t frameSamples = 160;  // at 16 kHz
    static constexpr double framesPerSecond = 100;
    // The loud level is the 90th percentile of the frames within loudReachSeconds of the span asked about (the
    // words on either side of it); the noise floor the 10th percentile within floorReachSeconds, which holds the
    // pauses between sentences when there are any.
    static constexpr double loudReachSeconds = 1.5;
    static constexpr double floorReachSeconds = 5;
    // Quiet frames lie this far below the loud level (a reader's breath between words stays above it) or, when
    // noise fills the pauses, at most floorMarginDecibels above the floor: 10 ms frames of steady noise spread
    // about 1 dB, while speech even 15 dB above the noise rises past the margin but in its closures.
    static constexpr double quietBelowLoudDecibels = 20;
    static constexpr double floorMarginDecibels = 3;
    // Shortest run of quiet frames that makes a pause a decoder's utterance can end at: gaps over speech hold at
    // most a stop's closure, under 0.12 s; 11 whole frames lie inside any 0.12 s wherever it falls.
    static constexpr int minPauseFrames = 11;
    // Shortest quiet that ends a sentence. The longest quiet inside a sentence measured on read speech (the
    // librivox clips) is 0.22 s, on espeak-ng's commas 0.18 s, also under noise 15 dB below the speech; pauses
    // between sentences of 0.45 s measure 0.44 s and more. 29 whole frames lie inside any 0.3 s.
    static constexpr int minSentencePauseFrames = 29;
    // Over a voice the loud frames around a word rise well above the floor the audio holds around it: 11 dB and more
    // with a bed of music 10 dB under the speech, 15 dB with noise 15 dB under it. Steady sound alone (tones and
    // chords, hum, a fan) spreads about 5 dB, and a decoder that takes it for speech gives words nobody said.
    static constexpr double voiceAboveFloorDecibels = 8;
    // A sound begins after a run of this many frames this far under its loud level (digital zeros, a quiet room):
    // its floor is taken from its start on. As long as a sentence's pause: music often comes in half a second after
    // the last line, which holds fewer than 50 whole frames, and 50 let the silence pull the music's floor down.
    static constexpr int silenceBeforeSoundFrames = minSentencePauseFrames;
    static constexpr double silenceBelowLoudDecibels = 40;
    // A frame under this level holds samples of less than one step on average: digital silence (a sink's monitor
    // while nothing plays).
    static constexpr double digitalSilenceDecibels = 3;
    // How far past a word's own frames its loud level is taken: a decoder's word edges stray by a frame or two.
    static constexpr double wordReachSeconds = 0.1;
    // Frames kept: more than the longest utterance a decode covers.
    static constexpr std::size_t keptFrames = 3000;

    // The next samples of the session's audio, in any count; a frame is measured once it is whole.
    void add(std::span<const std::int16_t> samples);
    // The next `frames` frames of the session's audio were never heard: what was heard before does not lie beside
    // what comes after, so it is forgotten, and the frames after count on from the gap's end. Samples short of a
    // frame are dropped with it.
    void skip(std::int64_t frames);
    // Whether the audio from `from` to `to` (session seconds, on frames) holds a pause. Frames before the kept ones or
    // not yet heard count as quiet, as a decode's own ends do.
    bool holdsPause(double from, double to) const;
    // Whether a quiet run long enough to end a sentence has its middle between `from` and `to`, wherever the run
    // itself begins and ends: a decoder may stretch the words on either side over part of it. Only heard frames
    // count.
    bool holdsSentencePauseCentredIn(double from, double to) const;
    // The middle (session seconds) of the latest such run, when there is one.
    std::optional<double> sentencePauseMiddleIn(double from, double to) const;
    // The middle of the earliest such run.
    std::optional<double> firstSentencePauseMiddleIn(double from, double to) const;
    // Whether the last `frames` frames heard are all quiet, judged against the speech and the floor around them, and
    // follow a frame that is not, heard at `since` (session seconds) or later: quiet that ends a sound.
    bool endsInQuietAfterSound(double since, int frames) const;

    // Whether the audio around `from` to `to` (session seconds) is steady sound with no voice over it: its loud level
    // within wordReachSeconds rises less than voiceAboveFloorDecibels above the floor within half
    // floorReachSeconds, or, for a sound heard over that whole reach before, above its floor before the span begins.
    // False when none of those frames was heard.
    bool holdsOnlySteadySound(double from, double to) const;

    // A run of quiet frames, in session seconds.
    struct QuietRun {
        double start = 0;
        double end = 0;
        double middle() const { return (start + end) / 2; }
        double seconds() const { return end - start; }
    };
    // The longest quiet run of at least minPauseFrames whose middle lies between `from` and `to`, judged against the
    // speech and the floor around that span; the earliest of equally long ones. Only heard frames count.
    std::optional<QuietRun> longestQuietCentredIn(double from, double to) const;
    // The latest quiet run long enough to end a sentence whose middle lies between `from` and `to`; a run still going
    // on at the newest frame ends there.
    std::optional<QuietRun> latestSentencePauseCentredIn(double from, double to) const;

private:
    // The level below which a frame counts as quiet, for the frames from `first` to `last`.
    double quietBelow(std::int64_t first, std::int64_t last) const;
    // The `tenths` percentile of the heard levels from `reachSeconds` before frame `first` to as far after `last`.
    double percentile(std::int64_t first, std::int64_t last, double reachSeconds, std::size_t tenths) const;
    // The same of the heard levels of frames `begin` up to `end`.
    double percentileBetween(std::int64_t begin, std::int64_t end, std::size_t tenths) const;
    // The first frame after the latest run of silence (frames under `silentBelow`) that ends before `frame`, within
    // half floorReachSeconds; the earliest frame of that reach when there is none.
    std::int64_t soundBeganAt(std::int64_t frame, double silentBelow) const;
    bool quietAt(std::int64_t frame, double below) const;
    // The quiet runs of at least `minFrames` whose middle lies from `from` up to `to`, in order; runs reaching further
    // than `reachSeconds` past the span are cut there.
    std::vector<QuietRun> quietRunsCentredIn(double from, double to, double reachSeconds, int minFrames) const;

    std::deque<float> levels_;  // decibels
    std::int64_t firstFrame_ = 0;
    std::vector<std::int16_t> partial_;  // samples short of a whole frame
};

}  // namespace lumenvale
