#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/fe.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <sstream>
#include <utility>

#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Platform/Speech/PocketSphinxFeatureState.hpp"
#include "Platform/Speech/PocketSphinxWordPaths.hpp"
#include "Platform/Speech/RecognisedSentenceMarks.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"

namespace lumenvale {

struct PocketSphinxSpeechAnalyzer::Command {
    enum class Kind { prepare, start, input, endOfInput, finalize, cancel, finish, cancelNow, yieldDecoder, quit };
    Kind kind = Kind::quit;
    std::optional<SpeechAnalyzerAudioFormat> format;
    std::shared_ptr<AnalyzerInputStream> stream;
    AnalyzerInput input;
    double audioTime = 0;
    Completion done;
    std::function<void()> plainDone;
};

struct PocketSphinxSpeechAnalyzer::Mailbox {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Command> queue;
    // Set by cancelAndFinishNow and teardown from any thread, so input still queued is skipped at once.
    std::atomic<bool> dropInput{false};
    // The search the next utterance starts with; set from any thread.
    std::atomic<SpeechSearchEffort> searchEffort{SpeechSearchEffort::full};

    void post(Command command) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(command));
        }
        ready.notify_one();
    }

    Command take() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !queue.empty(); });
        Command command = std::move(queue.front());
        queue.pop_front();
        return command;
    }

    std::deque<Command> takeAll() {
        std::lock_guard lock(mutex);
        return std::exchange(queue, {});
    }
};

namespace {

std::exception_ptr analyzerError(SpeechAnalyzerError::Code code, const std::string& locale) {
    return std::make_exception_ptr(SpeechAnalyzerError(code, locale));
}

bool isFiller(const std::string& word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" is the second pronunciation of "read".
std::string withoutPronunciationSuffix(std::string word) {
    if (!word.empty() && word.back() == ')') {
        const auto open = word.rfind('(');
        if (open != std::string::npos && open > 0) word.erase(open);
    }
    return word;
}

std::string spokenWords(const char* hypothesis) {
    std::istringstream in(hypothesis ? hypothesis : "");
    std::string word, text;
    while (in >> word) {
        if (isFiller(word)) continue;
        if (!text.empty()) text += ' ';
        text += withoutPronunciationSuffix(word);
    }
    return text;
}

void complete(const SpeechAnalyzer::Completion& done, std::exception_ptr error = nullptr) {
    if (done) done(error);
}

void complete(const std::function<void()>& done) {
    if (done) done();
}

// Where an utterance may be cut around a requested time: the middle of a pause from this far before it on, else
// the end of a word from this far before it on; neither closer to the newest audio than its guard.
constexpr double pauseCutReachSeconds = 1.0;
constexpr double pauseCutGuardSeconds = 0.1;
constexpr double wordCutReachSeconds = 0.5;
constexpr double wordCutGuardSeconds = 0.15;
constexpr double fillerEdgeSeconds = 0.1;
// Steady sound alone this long after words ends their utterance: well within the time a caption line may show words
// nobody said over it (2.6 s), and longer than any sound a voice holds.
constexpr double steadySoundEndSeconds = 1.0;
// Audio a finalisation waits for past its time, to find the pause that may follow it: as much as callers keep back
// from the newest audio when they ask, so a decoder that keeps up settles at once.
constexpr double finalizationLookaheadSeconds = 0.45;
// A finalisation lets the search go on past its cut while the utterance is this short; a longer one ends at the cut:
// the word lattice an ended utterance builds grows faster than the utterance, and its final would come late.
constexpr double searchOnPastCutsSeconds = 6;
// Lattice links less likely than this are left out of the search for alternatives.
constexpr double alternativeLinkPosteriorFloor = 1e-4;
// The decoder hears audio one frame (10 ms) at a time, counted from the session's start, and reads the detector's
// verdict after each: the same audio gives the same decode however it came in batches.
constexpr std::size_t stepSamples = 160;

// Room for what the front end makes of one step: at most a frame and the run it keeps before an onset.
struct FrontEndRows {
    static constexpr std::int32_t count = 128;
    std::vector<mfcc_t> cepstra;
    std::vector<mfcc_t*> rows;

    mfcc_t** of(fe_t* frontEnd) {
        const auto width = static_cast<std::size_t>(fe_get_output_size(frontEnd));
        if (cepstra.size() != count * width) {
            cepstra.assign(count * width, 0);
            rows.resize(count);
            for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = cepstra.data() + row * width;
        }
        return rows.data();
    }
};

}  // namespace

// Everything the worker thread owns. It outlives the analyser handle when the handle is released from a
// completion running on the worker itself.
struct PocketSphinxSpeechAnalyzer::Decoding {
    SpeechTranscriberConfiguration configuration;
    SpeechModelFiles model;
    PocketSphinxDecoderPool& pool;
    std::shared_ptr<SpeechResultStream> results;
    std::shared_ptr<Mailbox> mailbox;

    std::unique_ptr<PocketSphinxDecoderPool::Lease> lease;
    ps_decoder_t* ps = nullptr;
    std::shared_ptr<AnalyzerInputStream> input;
    double frameRate = 100;
    bool running = false;
    bool ended = false;
    bool yielded = false;  // the decoder went to a live session; everything from here on fails as busy
    bool inputEnded = false;
    bool inUtterance = false;
    bool wasInSpeech = false;
    bool speechHeard = false;  // in the current utterance
    std::int64_t processedSamples = 0;
    // The decoder's stream started at this sample; its frames count from there.
    std::int64_t streamStartSample = 0;
    // The running decode started at this sample.
    std::int64_t decodeStartSample = 0;
    // Where the decoder's stream goes on when it has heard the session's audio in order, as the live steps give it.
    // A running decode that starts there goes on with the stream: restarting it would reset the detector's noise
    // level, which then takes speech a quarter second sooner and searches that much more audio each utterance.
    std::optional<std::int64_t> streamGoesOnAt;
    // Input short of a whole step, heard with the next batch.
    std::vector<std::int16_t> unheard;
    // The running decode started from a mean heard before (an earlier utterance's, or this one's settled), so its own
    // words are the final result.
    bool runningFromHeardMean = false;
    // The frame count the running mean was last settled at; see settleRunningMean.
    std::optional<int> meanSettledAt;
    // The current utterance's audio (from its start, or from shortly before its speech): heard again when the running
    // decode restarts with a settled mean, or decoded again as a whole when it ended before it could.
    std::vector<std::int16_t> utteranceAudio;
    std::int64_t utteranceAudioStart = 0;
    // Cepstral mean of the last utterance that gave words: where the next running decode starts from.
    std::optional<std::vector<float>> heardMean;
    double cancelledBefore = -std::numeric_limits<double>::infinity();
    std::string lastVolatileHypothesis;
    // The last running result handed on held words that no final has replaced yet.
    bool volatileShown = false;
    // Where the words of that running result end (session seconds), when they carry times.
    std::optional<double> shownWordsEnd;
    // Words of the running decode whose middle lies before this session time were given in a final already: a
    // finalisation inside the utterance gives the words before its cut and the search goes on.
    double finalBefore = -std::numeric_limits<double>::infinity();
    // The last final ended without a full stop: the next words go on with its sentence.
    bool sentenceOpen = false;
    // Whether the running decode searches what it hears. With no deadline every utterance is decoded again as a
    // whole, so while it is heard only the front end runs, for its speech detector, which ends utterances exactly
    // where a searching decode's would: half the work of a file. An utterance that grows too long is searched
    // then, to find where to cut it.
    bool searchAsHeard = true;
    FrontEndRows frontEndRows;
    // The search the decoder was last set to by this session; absent until its first utterance starts.
    std::optional<SpeechSearchEffort> selectedEffort;
    // Where the session's audio is quiet: a sentence ends inside an utterance only at a pause the audio holds.
    AudioPauseMeter pauses;
    std::vector<std::pair<double, Completion>> pendingFinalizations;
    std::vector<Completion> finishing;

    double processedAudioTime() const { return static_cast<double>(processedSamples) / sampleRate; }
    static double seconds(std::int64_t samples) { return static_cast<double>(samples) / sampleRate; }

    void run() {
        while (true) {
            Command command = mailbox->take();
            if (command.kind == Command::Kind::quit) break;
            handle(command);
        }
        teardown();
    }

    void handle(Command& command) {
        using Kind = Command::Kind;
        switch (command.kind) {
            case Kind::prepare:
                return prepare(command.format, command.done);
            case Kind::start:
                return start(std::move(command.stream), command.done);
            case Kind::input:
                return process(command.input);
            case Kind::endOfInput:
                return endOfInput();
            case Kind::finalize:
                return finalize(command.audioTime, std::move(command.done));
            case Kind::cancel:
                cancelledBefore = std::max(cancelledBefore, command.audioTime);
                return complete(command.plainDone);
            case Kind::finish:
                return finish(std::move(command.done));
            case Kind::cancelNow:
                return cancelNow(command.plainDone);
            case Kind::yieldDecoder:
                return yieldDecoder();
            case Kind::quit:
                return;
        }
    }

    void prepare(const std::optional<SpeechAnalyzerAudioFormat>& format, const Completion& done) {
        if (format && !(*format == audioFormat())) {
            return complete(
                done, analyzerError(SpeechAnalyzerError::Code::unsupportedFormat, configuration.localeIdentifier));
        }
        if (!lease) {
            if (model.acousticModel.empty()) {
                return complete(
                    done, analyzerError(SpeechAnalyzerError::Code::unsupportedLocale, configuration.localeIdentifier));
            }
            auto refusal = PocketSphinxDecoderPool::Refusal::none;
            lease = configuration.yieldsToLiveRecognition ? pool.acquireYielding(model, askBack(), &refusal)
                                                          : pool.acquire(model);
            if (!lease) {
                const auto code = refusal == PocketSphinxDecoderPool::Refusal::busy
                                      ? SpeechAnalyzerError::Code::recogniserBusy
                                      : SpeechAnalyzerError::Code::modelLoadFailed;
                return complete(done, analyzerError(code, configuration.localeIdentifier));
            }
            ps = lease->decoder();
            frameRate = std::max(1, static_cast<int>(cmd_ln_int32_r(ps_get_config(ps), "-frate")));
        }
        complete(done);
    }

    // What the pool calls when a live session needs this analyser's decoder: the input is dropped at once and the
    // decoder let go as soon as the worker reads its mailbox.
    std::function<void()> askBack() {
        std::weak_ptr<Mailbox> weakMailbox = mailbox;
        return [weakMailbox] {
            auto box = weakMailbox.lock();
            if (!box) return;
            box->dropInput = true;
            Command command;
            command.kind = Command::Kind::yieldDecoder;
            box->post(std::move(command));
        };
    }

    void start(std::shared_ptr<AnalyzerInputStream> stream, const Completion& done) {
        if (yielded) return complete(done, busyError());
        if (!ps || ended) {
            return complete(done,
                            analyzerError(SpeechAnalyzerError::Code::notPrepared, configuration.localeIdentifier));
        }
        if (running) return complete(done);
        running = true;
        searchAsHeard = !configuration.withoutDeadline;
        input = std::move(stream);
        beginUtterance(processedSamples);
        requestInput();
        complete(done);
    }

    void requestInput() {
        if (!input || inputEnded || ended) return;
        std::weak_ptr<Mailbox> weakMailbox = mailbox;
        input->next([weakMailbox](AnalyzerInputStream::Element element) {
            auto box = weakMailbox.lock();
            if (!box) return;
            Command command;
            if (element.value) {
                command.kind = Command::Kind::input;
                command.input = std::move(*element.value);
            } else {
                command.kind = Command::Kind::endOfInput;
            }
            box->post(std::move(command));
        });
    }

    void process(const AnalyzerInput& batch) {
        if (!running || ended) return;
        if (!mailbox->dropInput && (batch.skippedBefore > 0 || batch.endsUtteranceBefore)) {
            skipAhead(std::max(batch.skippedBefore, 0.0), batch.skippedLeadIn);
        }
        if (!mailbox->dropInput && batch.format == audioFormat() && !batch.samples.empty()) {
            // Long batches (a file's one-second pieces) are heard step by step too, so a pause inside one ends its
            // utterance where it lies rather than at the batch's end, which may be inside the next word.
            unheard.insert(unheard.end(), batch.samples.begin(), batch.samples.end());
            const std::span<const std::int16_t> samples(unheard);
            std::size_t offset = 0;
            while (samples.size() - offset >= stepSamples && !ended && !mailbox->dropInput) {
                offset += stepSamples;
                processStep(samples.subspan(offset - stepSamples, stepSamples), samples.size() - offset < stepSamples);
            }
            unheard.erase(unheard.begin(), unheard.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        requestInput();
    }

    // The session's audio went on for `gapSeconds` that were never given (or none, when only the utterance ends): the
    // utterance under way ends with what was heard of it, and a new one starts after the gap, on the session's clock.
    // Input short of a step goes with the gap. The pause meter hears the gap's `leadIn` (its last samples), so the
    // sound it goes on in is judged as if heard through, and music is not taken for a voice that starts after it.
    void skipAhead(double gapSeconds, const std::vector<std::int16_t>& leadIn = {}) {
        auto gap = std::llround(gapSeconds * sampleRate) + static_cast<std::int64_t>(unheard.size());
        const auto step = static_cast<std::int64_t>(stepSamples);
        gap = (gap + step / 2) / step * step;
        unheard.clear();
        endUtterance(false);
        sentenceOpen = false;
        if (gap > 0) {
            processedSamples += gap;
            const auto metered = std::min<std::int64_t>(static_cast<std::int64_t>(leadIn.size()) / step * step, gap);
            pauses.skip((gap - metered) / step);
            pauses.add(std::span(leadIn).last(static_cast<std::size_t>(metered)));
            streamGoesOnAt.reset();
        }
        wasInSpeech = speechHeard = false;
        beginUtterance(processedSamples);
        settleFinalizations(false);
    }

    // `last`: the batch's last step, after which the running hypothesis is reported.
    void processStep(std::span<const std::int16_t> step, bool last) {
        decodeStep(step);
        pauses.add(step);
        processedSamples += static_cast<std::int64_t>(step.size());
        streamGoesOnAt = processedSamples;
        utteranceAudio.insert(utteranceAudio.end(), step.begin(), step.end());
        const bool inSpeech = ps_get_in_speech(ps) != 0;
        speechHeard = speechHeard || inSpeech;
        // The audio's own quiet after the utterance's sound ends it; the detector's verdict, which soft speech under
        // noise can fool for a while, only after a longer hold.
        if ((wasInSpeech && !inSpeech) ||
            (wasInSpeech &&
             pauses.endsInQuietAfterSound(seconds(utteranceAudioStart), pool.search().quietEndFrames))) {
            endUtterance(true);
        } else if (last && endsInSteadySound()) {
            endUtterance(true);
        } else if (speechHeard && seconds(static_cast<std::int64_t>(utteranceAudio.size())) >= maxUtteranceSeconds) {
            endUtteranceNear(processedAudioTime());
        } else {
            if (!speechHeard) {
                keepOnlyLeadingAudio();
            } else if (!runningFromHeardMean && !configuration.withoutDeadline &&
                       PocketSphinxFeatureState::framesGathered(ps) >= settledMeanFrames) {
                restartFromSettledMean();
            }
            if (last && configuration.volatileResults && searchAsHeard) reportVolatile();
            wasInSpeech = ps_get_in_speech(ps) != 0;  // a restarted decode's detector decides from here on
        }
        settleFinalizations(false);
    }

    // Music or hum after the words shown: the detector keeps taking it for speech, so the utterance would run on
    // to its longest with those words unsettled. Steady sound alone for steadySoundEndSeconds ends it as a pause does.
    bool endsInSteadySound() const {
        const double newest = processedAudioTime();
        return shownWordsEnd && newest - *shownWordsEnd >= steadySoundEndSeconds &&
               pauses.holdsOnlySteadySound(*shownWordsEnd, newest);
    }

    void endOfInput() {
        inputEnded = true;
        if (!unheard.empty() && running && !ended) processStep(std::exchange(unheard, {}), true);
        settleFinalizations(true);
        if (!finishing.empty()) completeFinish();
    }

    void finalize(double audioTime, Completion done) {
        if (!running || ended) {
            if (yielded) return complete(done, busyError());
            return complete(done, analyzerError(ended ? SpeechAnalyzerError::Code::cancelled
                                                      : SpeechAnalyzerError::Code::notPrepared,
                                                configuration.localeIdentifier));
        }
        pendingFinalizations.emplace_back(audioTime, std::move(done));
        settleFinalizations(inputEnded);
    }

    // A finalisation waits until the decoder has heard its audio and a little after it (or the input has ended),
    // then ends the utterance at a pause near its time. Audio before the current utterance is final already.
    void settleFinalizations(bool all) {
        std::vector<Completion> settled;
        double through = -std::numeric_limits<double>::infinity();
        auto it = pendingFinalizations.begin();
        while (it != pendingFinalizations.end()) {
            if (all || it->first + finalizationLookaheadSeconds <= processedAudioTime()) {
                through = std::max(through, it->first);
                settled.push_back(std::move(it->second));
                it = pendingFinalizations.erase(it);
            } else {
                ++it;
            }
        }
        if (settled.empty()) return;
        if (all) {
            endUtterance(true);
        } else if (through > std::max(seconds(utteranceAudioStart), finalBefore)) {
            finalizeNear(through);
        }
        for (auto& done : settled) complete(done);
    }

    void finish(Completion done) {
        if (ended || !running) {
            if (!ended) endResults();
            return complete(done);
        }
        finishing.push_back(std::move(done));
        if (inputEnded) completeFinish();
    }

    void completeFinish() {
        endUtterance(false);
        endResults();
        for (auto& done : std::exchange(finishing, {})) complete(done);
    }

    void cancelNow(const std::function<void()>& done) {
        if (!ended) {
            if (inUtterance) ps_end_utt(ps);
            inUtterance = false;
            endResults();
            for (auto& [time, pending] : std::exchange(pendingFinalizations, {})) {
                complete(pending, analyzerError(SpeechAnalyzerError::Code::cancelled, configuration.localeIdentifier));
            }
            for (auto& pending : std::exchange(finishing, {})) complete(pending);
        }
        complete(done);
    }

    std::exception_ptr busyError() const {
        return analyzerError(SpeechAnalyzerError::Code::recogniserBusy, configuration.localeIdentifier);
    }

    // Ends the analysis short: its results end with the busy error, so nobody takes them for the whole audio's.
    void yieldDecoder() {
        if (ended || !lease) return;
        yielded = true;
        if (inUtterance) ps_end_utt(ps);
        inUtterance = false;
        endResults(busyError());
        for (auto& [time, pending] : std::exchange(pendingFinalizations, {})) complete(pending, busyError());
        for (auto& pending : std::exchange(finishing, {})) complete(pending, busyError());
    }

    void endResults(std::exception_ptr error = nullptr) {
        ended = true;
        results->finish(std::move(error));
        if (input) input->abandon();
        input.reset();
        ps = nullptr;
        lease.reset();
    }

    void teardown() {
        if (inUtterance && ps) ps_end_utt(ps);
        inUtterance = false;
        if (!ended) endResults();
        const auto cancelled = analyzerError(SpeechAnalyzerError::Code::cancelled, configuration.localeIdentifier);
        for (auto& [time, pending] : std::exchange(pendingFinalizations, {})) complete(pending, cancelled);
        for (auto& pending : std::exchange(finishing, {})) complete(pending, cancelled);
        for (auto& command : mailbox->takeAll()) {
            complete(command.done, cancelled);
            complete(command.plainDone);
        }
    }

    // The running decode normalises with a cepstral mean that follows the utterance's own speech frame by frame
    // (from half a second on), the earlier utterance's mean weighing as a few seconds of it; left alone, the
    // decoder would keep its first estimate for eight seconds.
    void decodeStep(std::span<const std::int16_t> samples) {
        if (!searchAsHeard) return detectSpeech(samples);
        ps_process_raw(ps, samples.data(), samples.size(), FALSE, FALSE);
        PocketSphinxFeatureState::settleRunningMean(ps, earlyMeanFrames, meanSettledAt);
    }

    // The decoder's front end hears the samples as ps_process_raw would hand them to it, and its speech detector
    // (what ps_get_in_speech reads) follows them; the frames it makes are dropped.
    void detectSpeech(std::span<const std::int16_t> samples) {
        fe_t* frontEnd = ps_get_fe(ps);
        const std::int16_t* next = samples.data();
        std::size_t left = samples.size();
        while (left > 0) {
            std::int32_t count = FrontEndRows::count;
            std::int32_t firstFrame = 0;
            fe_process_frames(frontEnd, &next, &left, frontEndRows.of(frontEnd), &count, &firstFrame);
            if (count <= 0) break;
        }
    }

    // A long utterance heard by the front end alone is searched now, from its start as the running decode would
    // have searched it, so it can be cut between words.
    void searchHeardUtterance() {
        if (searchAsHeard) return;
        ps_end_utt(ps);
        streamGoesOnAt.reset();
        searchAsHeard = true;
        startRunningDecode(utteranceAudioStart, heardMean);
        decodeAgain(utteranceAudio);
    }

    // Audio heard before, heard again in the same steps.
    void decodeAgain(const std::vector<std::int16_t>& audio) {
        for (std::size_t offset = 0; offset < audio.size(); offset += stepSamples) {
            decodeStep(std::span(audio).subspan(offset, std::min(stepSamples, audio.size() - offset)));
        }
    }

    // Starts the running decode of a new utterance at sample `at`, from the loaded state or, once an utterance has
    // given words, from that utterance's cepstral mean.
    void beginUtterance(std::int64_t at) {
        startRunningDecode(at, heardMean);
        utteranceAudioStart = at;
        utteranceAudio.clear();
    }

    void startRunningDecode(std::int64_t at, const std::optional<std::vector<float>>& mean) {
        if (mean) {
            lease->loadedState().restoreSeeded(ps, *mean);
        } else {
            lease->loadedState().restore(ps);
        }
        runningFromHeardMean = mean.has_value();
        meanSettledAt.reset();
        finalBefore = -std::numeric_limits<double>::infinity();
        if (streamGoesOnAt != at) {
            ps_start_stream(ps);
            streamStartSample = at;
        }
        streamGoesOnAt.reset();
        decodeStartSample = at;
        selectSearch();
        ps_start_utt(ps);
        inUtterance = true;
    }

    // The search asked for, as an utterance starts: the one under way keeps the search it started with.
    void selectSearch() {
        const auto effort = mailbox->searchEffort.load();
        if (effort == selectedEffort) return;
        selectedEffort = effort;
        PocketSphinxDecoderPool::selectSearch(ps, effort);
    }

    // The session's first utterance has heard enough speech to settle its own mean: its running decode starts again
    // at the utterance's start from that mean, as a later utterance starts from an earlier one's, and catches up on
    // the audio kept. While the person goes on speaking it has its final words ready when the pause comes, where a
    // decode of the whole utterance would only start then.
    void restartFromSettledMean() {
        const auto settled = PocketSphinxFeatureState::capture(ps).mean();
        ps_end_utt(ps);
        startRunningDecode(utteranceAudioStart, settled);
        decodeAgain(utteranceAudio);
    }

    // Before any speech, only the last second is worth decoding again: it holds the onset the detector needed.
    void keepOnlyLeadingAudio() {
        const auto keep = static_cast<std::size_t>(leadingAudioSeconds * sampleRate);
        if (utteranceAudio.size() <= keep) return;
        const auto drop = utteranceAudio.size() - keep;
        utteranceAudio.erase(utteranceAudio.begin(), utteranceAudio.begin() + static_cast<std::ptrdiff_t>(drop));
        utteranceAudioStart += static_cast<std::int64_t>(drop);
    }

    // Ends the utterance with all the audio heard (the detector heard a pause, or the input ended): its last
    // sentence is over.
    void endUtterance(bool restart) {
        if (!inUtterance) return;
        ps_end_utt(ps);
        inUtterance = false;
        closeUtterance({processedSamples, true}, restart);
    }

    // Gives the words before a cut near `audioTime` as a final. A running decode that started from a mean heard
    // before goes on searching past the cut, so the audio after it is searched once: its words before the cut are
    // the final, as its running hypothesis showed them, with no confidences (the search has no word posteriors
    // before its utterance ends, and the reconciler has no other hypothesis to prefer). The first utterance before
    // its mean settled, whose final is a decode of the whole, ends at the cut instead.
    void finalizeNear(double audioTime) {
        if (!inUtterance) return;
        const Cut cut = cutNear(audioTime);
        if (!runningFromHeardMean || cut.sample >= processedSamples ||
            seconds(processedSamples - decodeStartSample) > searchOnPastCutsSeconds) {
            ps_end_utt(ps);
            inUtterance = false;
            return closeUtterance(cut, true);
        }
        const double before = seconds(cut.sample);
        auto result = resultOf(searchWords(seconds(streamStartSample)), true, cut.atPause, before);
        finalBefore = before;
        lastVolatileHypothesis.clear();
        yieldFinal(std::move(result));
    }

    // Ends the utterance at a pause near `audioTime` rather than where the newest audio stops, which may be inside
    // a word; the running decode's segmentation shows where the pauses and the word boundaries lie.
    void endUtteranceNear(double audioTime) {
        if (!inUtterance) return;
        const bool searched = searchAsHeard;
        searchHeardUtterance();
        const Cut cut = cutNear(audioTime);
        searchAsHeard = searched;
        ps_end_utt(ps);
        inUtterance = false;
        closeUtterance(cut, true);
    }

    struct Cut {
        std::int64_t sample = 0;
        bool atPause = false;  // a pause that ends a sentence; a shorter one is only a place between words
    };

    // A running decode that started from a mean heard before gives the final result itself: its words before the
    // cut. A first utterance that ended before its mean settled had only the model's initial mean for its first half
    // second and an estimate resting on little speech after it, so the final result decodes the audio before the cut
    // again as a whole with its own cepstral mean, as a batch recogniser would. The running decode of the next
    // utterance starts at the cut and hears the audio after it again.
    void closeUtterance(Cut cut, bool restart) {
        const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(
            cut.sample - utteranceAudioStart, 0, static_cast<std::int64_t>(utteranceAudio.size())));
        std::vector<std::int16_t> after(utteranceAudio.begin() + static_cast<std::ptrdiff_t>(kept),
                                        utteranceAudio.end());
        utteranceAudio.resize(kept);
        if (speechHeard) {
            // With no deadline every utterance is heard again as a whole: its own mean and the search's own words
            // of its whole audio erred least on the clips.
            auto result = runningFromHeardMean && !configuration.withoutDeadline ? runningDecodeResult(cut)
                                                                                 : decodeUtteranceAsWhole(cut.atPause);
            yieldFinal(std::move(result));
        }
        lastVolatileHypothesis.clear();
        wasInSpeech = false;
        speechHeard = false;
        if (!restart) return;
        beginUtterance(utteranceAudioStart + static_cast<std::int64_t>(kept));
        if (after.empty()) return;
        decodeAgain(after);
        utteranceAudio = std::move(after);
        wasInSpeech = speechHeard = ps_get_in_speech(ps) != 0;
    }

    // The cut nearest to `audioTime` in a sentence's pause between two words of the running decode, else among its
    // pauses, else among its word ends; pauses may lie further before the time than word ends, and none right at the
    // newest audio, where the decode is still unsure. The newest sample when there is none.
    Cut cutNear(double audioTime) const {
        const double newest = processedAudioTime();
        const double origin = seconds(streamStartSample);
        std::optional<double> pause, wordEnd;
        bool pauseEndsSentence = false;  // the chosen filler's own span holds a sentence's pause
        std::vector<double> wordMiddles;
        const auto closer = [audioTime](double candidate, const std::optional<double>& best) {
            return !best || std::abs(candidate - audioTime) < std::abs(*best - audioTime);
        };
        for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            const char* raw = ps_seg_word(seg);
            const std::string word = raw ? raw : "";
            int startFrame = 0, endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            const double start = origin + startFrame / frameRate;
            const double end = origin + (endFrame + 1) / frameRate;
            if (word == "<s>" || word == "</s>") continue;
            // A filler with no quiet under it (or beside it: its edges are loose) was aligned over speech: no pause
            // to cut at.
            if (isFiller(word) && pauses.holdsPause(start - fillerEdgeSeconds, end + fillerEdgeSeconds)) {
                const double middle = (start + end) / 2;
                if (middle >= audioTime - pauseCutReachSeconds && middle <= newest - pauseCutGuardSeconds &&
                    closer(middle, pause)) {
                    pause = middle;
                    pauseEndsSentence =
                        pauses.holdsSentencePauseCentredIn(start - fillerEdgeSeconds, end + fillerEdgeSeconds);
                }
            } else if (!isFiller(word)) {
                wordMiddles.push_back((start + end) / 2);
                if (end >= audioTime - wordCutReachSeconds && end <= newest - wordCutGuardSeconds &&
                    closer(end, wordEnd)) {
                    wordEnd = end;
                }
            }
        }
        // The next decode hears whole steps again; a cut at or before the utterance's start would cut nothing off.
        const auto onStep = [this](double time) -> std::optional<std::int64_t> {
            auto sample = static_cast<std::int64_t>(std::llround(time * sampleRate));
            sample -= sample % static_cast<std::int64_t>(stepSamples);
            if (sample <= utteranceAudioStart || sample >= processedSamples || seconds(sample) <= finalBefore) {
                return std::nullopt;
            }
            return sample;
        };
        // A sentence's pause the audio holds between two words goes before any other place: cut in its middle, a
        // word the decoder laid over the end of the pause (the next sentence's first, or one it made up over the
        // quiet) goes with the sentence that follows, not into a final of its own that the next decode hears again.
        // After the last word, the audio's own pause counts before the decoder has laid a word after it.
        std::optional<std::int64_t> sentencePauseCut;
        std::optional<double> sentencePause;
        if (!wordMiddles.empty()) wordMiddles.push_back(newest);
        for (std::size_t i = 1; i < wordMiddles.size(); ++i) {
            const auto middle = pauses.sentencePauseMiddleIn(wordMiddles[i - 1], wordMiddles[i]);
            if (!middle || *middle < audioTime - pauseCutReachSeconds || *middle > newest - pauseCutGuardSeconds ||
                !closer(*middle, sentencePause)) {
                continue;
            }
            if (const auto sample = onStep(*middle)) {
                sentencePause = middle;
                sentencePauseCut = sample;
            }
        }
        if (sentencePauseCut) return {*sentencePauseCut, true};
        if (!wordMiddles.empty()) wordMiddles.pop_back();
        const auto chosen = pause ? pause : wordEnd;
        const auto sample = chosen ? onStep(*chosen) : std::nullopt;
        if (!sample) return {processedSamples, false};
        // The cut ends a sentence as the marks inside an utterance do: when the audio holds a sentence's pause
        // between the words on either side of it, however the decoder laid its fillers and word ends there. With
        // no word after it yet, only a filler's own pause does: the newest word may be one the decoder laid over
        // the pause before it is heard.
        const auto next = std::upper_bound(wordMiddles.begin(), wordMiddles.end(), *chosen);
        const bool endsSentence =
            next == wordMiddles.end()
                ? pause.has_value() && pauseEndsSentence
                : next != wordMiddles.begin() && pauses.holdsSentencePauseCentredIn(*(next - 1), *next);
        return {*sample, endsSentence};
    }

    // The ended running decode's words before the cut; the next utterance hears the audio after it again.
    SpeechTranscriptionResult runningDecodeResult(Cut cut) {
        const double before =
            cut.sample < processedSamples ? seconds(cut.sample) : std::numeric_limits<double>::infinity();
        auto result = currentResult(true, seconds(streamStartSample), cut.atPause, before);
        if (!result.runs.empty()) heardMean = PocketSphinxFeatureState::capture(ps).mean();
        return result;
    }

    SpeechTranscriptionResult decodeUtteranceAsWhole(bool endsAtPause) {
        lease->loadedState().restore(ps);
        ps_start_stream(ps);
        const auto passedOn = framesPassedOn(utteranceAudio);
        ps_start_stream(ps);
        streamGoesOnAt.reset();
        selectSearch();
        ps_start_utt(ps);
        ps_process_raw(ps, utteranceAudio.data(), utteranceAudio.size(), FALSE, TRUE);
        // Read before the end, the search's own words; after it, the best path through the word lattice.
        std::optional<std::vector<PocketSphinxWordPaths::Word>> searched;
        if (configuration.withoutDeadline) searched = PocketSphinxWordPaths::searchPath(ps);
        ps_end_utt(ps);
        if (searched && configuration.transcriptionConfidence)
            PocketSphinxWordPaths::addLatticePosteriors(ps, *searched);
        auto result = resultOf(searchWords(seconds(utteranceAudioStart), &passedOn, searched ? &*searched : nullptr),
                               true, endsAtPause, std::numeric_limits<double>::infinity());
        if (!result.runs.empty()) heardMean = PocketSphinxFeatureState::capture(ps).mean();
        return result;
    }

    // A run of frames the front end passed on to the search: from frame `searched` of the search on, they are the
    // audio's frames from `heard` on.
    struct PassedOnRun {
        int searched = 0;
        int heard = 0;
    };

    // Which frames of `audio` the front end passes on when it hears them as one utterance. It gives the search only
    // the frames its detector takes for speech, each onset with a short run before it, and leaves out the rest:
    // exact digital silence (a sink's monitor while nothing plays) always, long quiet mostly. A streaming decode
    // counts its frames from the stream's start regardless, but the search of a whole utterance counts only what it
    // was given, and the words after such a run would be timed as much too early. The front end is the decoder's
    // own, started afresh here as the whole decode starts it, so it decides the same frame for frame.
    std::vector<PassedOnRun> framesPassedOn(std::span<const std::int16_t> audio) {
        fe_t* frontEnd = ps_get_fe(ps);
        fe_start_stream(frontEnd);
        fe_start_utt(frontEnd);
        std::vector<PassedOnRun> runs;
        int passed = 0;
        for (std::size_t offset = 0; offset < audio.size(); offset += stepSamples) {
            const std::int16_t* samples = audio.data() + offset;
            std::size_t left = std::min(stepSamples, audio.size() - offset);
            while (left > 0) {
                const bool wasInSpeech = fe_get_vad_state(frontEnd) != 0;
                std::int32_t count = FrontEndRows::count;
                std::int32_t firstFrame = 0;
                fe_process_frames(frontEnd, &samples, &left, frontEndRows.of(frontEnd), &count, &firstFrame);
                if (count <= 0) break;
                if (!wasInSpeech || runs.empty()) runs.push_back({passed, std::max(0, firstFrame)});
                passed += count;
            }
        }
        return runs;
    }

    void reportVolatile() {
        std::int32_t score = 0;
        const char* hypothesis = ps_get_hyp(ps, &score);
        if (!hypothesis || !*hypothesis || lastVolatileHypothesis == hypothesis) return;
        lastVolatileHypothesis = hypothesis;
        yieldVolatile(currentResult(false, seconds(streamStartSample), false));
    }

    // A running result with words is shown; one whose words were all left out (music that a later frame showed
    // to be steady sound) withdraws the words shown before, as an empty running result.
    void yieldVolatile(SpeechTranscriptionResult result) {
        if (result.runs.empty() && !volatileShown) return;
        volatileShown = !result.runs.empty();
        shownWordsEnd.reset();
        if (volatileShown && result.runs.back().audioTimeRange) shownWordsEnd = result.runs.back().audioTimeRange->end;
        results->yield(std::move(result));
    }

    // A final with words replaces the running result; one with none withdraws it.
    void yieldFinal(SpeechTranscriptionResult result) {
        if (result.runs.empty()) {
            result.isFinal = false;
            return yieldVolatile(std::move(result));
        }
        volatileShown = false;
        shownWordsEnd.reset();
        results->yield(std::move(result));
    }

    struct DecodedWord {
        std::string text;  // fillers too
        double start = 0;  // session seconds
        double end = 0;
        // An ended utterance's lattice gives each word's; a running search gives none.
        std::optional<double> posterior;
    };

    // The decoder's current words (an ended utterance's best path, else the running search's), or the words `read`
    // from it before. Their frames count from `origin` seconds of the session's audio; a search of a whole
    // utterance's first go through `passedOn`.
    std::vector<DecodedWord> searchWords(double origin, const std::vector<PassedOnRun>* passedOn = nullptr,
                                         const std::vector<PocketSphinxWordPaths::Word>* read = nullptr) const {
        const auto heardFrame = [passedOn](int frame) {
            if (!passedOn) return frame;
            const auto run = std::upper_bound(passedOn->begin(), passedOn->end(), frame,
                                              [](int searched, const PassedOnRun& r) { return searched < r.searched; });
            return run == passedOn->begin() ? frame : (run - 1)->heard + (frame - (run - 1)->searched);
        };
        std::vector<DecodedWord> words;
        if (read) {
            for (const auto& word : *read) {
                words.push_back({word.text, origin + heardFrame(word.startFrame) / frameRate,
                                 origin + (heardFrame(word.endFrame) + 1) / frameRate, word.posterior});
            }
            return words;
        }
        logmath_t* logmath = ps_get_logmath(ps);
        for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            const char* raw = ps_seg_word(seg);
            int startFrame = 0, endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            startFrame = heardFrame(startFrame);
            endFrame = heardFrame(endFrame);
            std::int32_t acoustic = 0, language = 0, backoff = 0;
            const auto prob = ps_seg_prob(seg, &acoustic, &language, &backoff);
            words.push_back({raw ? raw : "", origin + startFrame / frameRate, origin + (endFrame + 1) / frameRate,
                             inUtterance ? std::nullopt : std::optional(logmath_exp(logmath, prob))});
        }
        return words;
    }

    // The decoder's current words, written as sentences. A final that ends at a pause ends its last sentence; a
    // running hypothesis marks only the sentences that pauses inside it have ended, as its end is still open. With
    // `before`, only the words whose middle lies before that time, and no alternatives: those cover the words after
    // it too.
    SpeechTranscriptionResult currentResult(bool isFinal, double origin, bool endsAtPause,
                                            double before = std::numeric_limits<double>::infinity()) {
        return resultOf(searchWords(origin), isFinal, endsAtPause, before);
    }

    SpeechTranscriptionResult resultOf(std::vector<DecodedWord> decoded, bool isFinal, bool endsAtPause,
                                       double before) {
        SpeechTranscriptionResult result;
        result.isFinal = isFinal;
        std::vector<RecognisedSentenceMarks::Word> words;
        std::vector<std::optional<double>> posteriors;
        for (auto& decodedWord : decoded) {
            std::string word = withoutPronunciationSuffix(std::move(decodedWord.text));
            if (isFiller(word)) continue;
            const double start = decodedWord.start;
            const double end = std::max(start, decodedWord.end);
            const double middle = (start + end) / 2;
            if (end <= cancelledBefore || middle >= before || middle < finalBefore) continue;
            // A word laid over music or noise with no voice in it: nobody said it.
            if (pauses.holdsOnlySteadySound(start, end)) continue;
            words.push_back({std::move(word), start, end});
            posteriors.push_back(decodedWord.posterior);
        }
        std::string spoken;  // as the decoder's other hypotheses write it
        for (const auto& word : words) spoken += (spoken.empty() ? "" : " ") + word.text;
        const bool endsSentence =
            RecognisedSentenceMarks::write(words, {.startsSentence = !sentenceOpen,
                                                   .endsAtPause = endsAtPause,
                                                   .framesPerSecond = frameRate,
                                                   .sentencePauseBetween = [this](double from, double to) {
                                                       return pauses.holdsSentencePauseCentredIn(from, to);
                                                   }});
        if (isFinal && !words.empty()) sentenceOpen = !endsSentence;
        for (std::size_t i = 0; i < words.size(); ++i) {
            SpeechTranscriptionRun run;
            run.text = result.runs.empty() ? words[i].text : " " + words[i].text;
            if (configuration.audioTimeRange) run.audioTimeRange = SpeechAudioTimeRange{words[i].start, words[i].end};
            if (isFinal && configuration.transcriptionConfidence && posteriors[i]) {
                run.confidence = calibratedConfidence(*posteriors[i]);
            }
            result.runs.push_back(std::move(run));
        }
        // The decoder's other hypotheses cover the whole utterance, words given in an earlier final too.
        const bool wholeUtterance = std::isinf(before) && finalBefore == -std::numeric_limits<double>::infinity();
        if (isFinal && configuration.alternativeTranscriptions && !result.runs.empty() && wholeUtterance) {
            result.alternatives = alternatives(spoken);
        }
        return result;
    }

    std::vector<std::string> alternatives(const std::string& best) {
        constexpr std::size_t maxAlternatives = 3;
        constexpr int maxExamined = 20;
        std::vector<std::string> found;
        std::set<std::string> seen{best};
        // The search for paths through the whole lattice of a long running decode took 50 MB more than the rest
        // of a file transcription; paths through links this unlikely never make the few alternatives kept.
        if (ps_lattice_t* lattice = ps_get_lattice(ps)) {
            ps_lattice_posterior_prune(lattice, logmath_log(ps_get_logmath(ps), alternativeLinkPosteriorFloor));
        }
        ps_nbest_t* nbest = ps_nbest(ps);
        for (int examined = 0; nbest && examined < maxExamined && found.size() < maxAlternatives; ++examined) {
            std::int32_t score = 0;
            const std::string text = spokenWords(ps_nbest_hyp(nbest, &score));
            if (!text.empty() && seen.insert(text).second) found.push_back(text);
            nbest = ps_nbest_next(nbest);  // frees the iterator when it runs out
        }
        if (nbest) ps_nbest_free(nbest);
        return found;
    }
};

double PocketSphinxSpeechAnalyzer::calibratedConfidence(double posterior) {
    if (!(posterior > 0)) return 0;  // also NaN
    constexpr double intercept = 0.735;
    constexpr double slope = 1.412;
    const double logit = intercept + slope * std::log10(std::min(posterior, 1.0));
    return 1.0 / (1.0 + std::exp(-logit));
}

PocketSphinxSpeechAnalyzer::PocketSphinxSpeechAnalyzer(SpeechTranscriberConfiguration configuration,
                                                       SpeechModelFiles model, PocketSphinxDecoderPool& pool)
    : configuration_(std::move(configuration)),
      model_(std::move(model)),
      pool_(pool),
      mailbox_(std::make_shared<Mailbox>()) {
    auto decoding = std::make_shared<Decoding>(Decoding{configuration_, model_, pool_, results_, mailbox_});
    worker_ = std::thread([decoding] {
        // A name of its own: it would otherwise carry its creator's, and a per-thread profile could not tell the
        // recogniser from the GUI thread.
        pthread_setname_np(pthread_self(), "Lumenvale.Recog");
        decoding->run();
    });
}

PocketSphinxSpeechAnalyzer::~PocketSphinxSpeechAnalyzer() {
    mailbox_->dropInput = true;
    post(Command{});  // quit
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();  // released from one of our own completions; the worker winds down by itself
    } else {
        worker_.join();
    }
}

void PocketSphinxSpeechAnalyzer::post(Command command) { mailbox_->post(std::move(command)); }

void PocketSphinxSpeechAnalyzer::prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) {
    Command command;
    command.kind = Command::Kind::prepare;
    command.format = format;
    command.done = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::start(std::shared_ptr<AnalyzerInputStream> input, Completion done) {
    Command command;
    command.kind = Command::Kind::start;
    command.stream = std::move(input);
    command.done = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::finalize(double audioTime, Completion done) {
    Command command;
    command.kind = Command::Kind::finalize;
    command.audioTime = audioTime;
    command.done = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::cancelAnalysis(double audioTime, std::function<void()> done) {
    Command command;
    command.kind = Command::Kind::cancel;
    command.audioTime = audioTime;
    command.plainDone = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::finalizeAndFinishThroughEndOfInput(Completion done) {
    Command command;
    command.kind = Command::Kind::finish;
    command.done = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::cancelAndFinishNow(std::function<void()> done) {
    mailbox_->dropInput = true;
    Command command;
    command.kind = Command::Kind::cancelNow;
    command.plainDone = std::move(done);
    post(std::move(command));
}

void PocketSphinxSpeechAnalyzer::setSearchEffort(SpeechSearchEffort effort) { mailbox_->searchEffort = effort; }

}  // namespace lumenvale
