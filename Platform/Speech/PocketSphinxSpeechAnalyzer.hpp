#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelFiles.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"

namespace lumenvale {

// The on-device analyser over pocketsphinx. Input is 16 kHz mono 16-bit audio. After each input batch the running
// decode's hypothesis becomes a volatile result. Quiet the audio holds after speech ends an utterance (the decoder's
// voice-activity detection does after a longer hold, for audio too noisy to tell quiet), as does finishing; a run
// of speech longer than maxUtteranceSeconds cuts it at a nearby pause, and a finalisation gives
// the words before such a cut as a final while the search goes on past it, so no audio is searched twice (the
// session's first utterance, until its mean has settled, ends at that cut instead). The cut lies in a sentence's pause
// the audio holds between two words, else at a pause of the running decode (a filler the audio is quiet under), else at
// a word's end. A sentence ends at the utterance's end pause or at a pause between words that the audio holds. The
// running decode normalises with a cepstral mean that follows the speech as it goes; once an utterance has given words,
// the next running decode starts from its mean and its own words are the final result. The session's first utterance
// has no such mean: once it has heard settledMeanFrames of speech, its running decode starts again from the mean of
// those frames and hears the utterance again from its start, and its words are the final result too; a first utterance
// that ends sooner is decoded again as a whole, normalised with its own mean. The decoder hears the audio in 10 ms
// steps, so the same audio gives the same final words however it was cut into batches. Each session starts from the
// decoder's loaded state. Words the decoder laid over steady sound alone (music, hum: AudioPauseMeter's
// holdsOnlySteadySound) are left out of every result. Word runs carry their audio time range and, on finals of an ended utterance, the word's
// calibrated posterior as confidence (a running search has no posteriors). All decoding runs on the analyser's own
// thread.
class PocketSphinxSpeechAnalyzer final : public SpeechAnalyzer {
public:
    static constexpr double sampleRate = 16000;
    // Longest run of speech decoded as one utterance: bounds the audio kept and the time the final decode takes,
    // which a drain at stop has to wait for (about 2 s of CPU for 15 s of speech).
    static constexpr double maxUtteranceSeconds = 15;
    // Audio kept from before the detector heard speech.
    static constexpr double leadingAudioSeconds = 1.0;
    // Frames (10 ms each) after which the first utterance of a session normalises with what it has heard.
    static constexpr int earlyMeanFrames = 50;
    // Frames of speech after which the first utterance settles the mean its running decode restarts from. Four
    // seconds: on the librivox clips, each a session of its own (RecognitionAccuracyBench's live road), a settle
    // after 1.5 to 3.75 s cost 3 to 8 of the 71 words, one after 4.5 s 1, and no restart at all (the running mean
    // alone) 6, nearly all of them the first words. The restart searches these seconds of speech again, once a
    // session: 4 of the 29.7 s of SpeechAnalyzerBench's stream.
    static constexpr int settledMeanFrames = 400;

    PocketSphinxSpeechAnalyzer(SpeechTranscriberConfiguration configuration, SpeechModelFiles model,
                               PocketSphinxDecoderPool& pool = PocketSphinxDecoderPool::shared());
    ~PocketSphinxSpeechAnalyzer() override;

    static SpeechAnalyzerAudioFormat audioFormat() { return {sampleRate, 1}; }

    // A word's confidence from its posterior: the chance that the word is right, as a recogniser's confidence
    // means it. Posteriors run far lower than that: on read and synthetic speech a right word's posterior is often
    // under 0.05. A logistic over log10 posterior, fitted on 342 words of live finals against their reference: the
    // five librivox test clips and nine espeak-ng paragraphs in two voices, read and synthetic speech weighing the
    // same. A fit on fewer words put the rarest posteriors (under 0.003) too low, and the reconciler then took a
    // long final with one such word for garbage.
    static double calibratedConfidence(double posterior);

    std::shared_ptr<SpeechResultStream> results() override { return results_; }
    void prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) override;
    void start(std::shared_ptr<AnalyzerInputStream> input, Completion done) override;
    void finalize(double audioTime, Completion done) override;
    void cancelAnalysis(double audioTime, std::function<void()> done) override;
    void finalizeAndFinishThroughEndOfInput(Completion done) override;
    void cancelAndFinishNow(std::function<void()> done) override;
    void setSearchEffort(SpeechSearchEffort effort) override;

private:
    struct Command;
    struct Mailbox;
    struct Decoding;

    void post(Command command);
    void run();

    SpeechTranscriberConfiguration configuration_;
    SpeechModelFiles model_;
    PocketSphinxDecoderPool& pool_;
    std::shared_ptr<SpeechResultStream> results_ = std::make_shared<SpeechResultStream>();
    std::shared_ptr<Mailbox> mailbox_;
    std::thread worker_;
};

}  // namespace lumenvale
