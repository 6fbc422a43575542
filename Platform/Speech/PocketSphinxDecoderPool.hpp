#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Speech/PocketSphinxFeatureState.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelFiles.hpp"

struct ps_decoder_s;

namespace lumenvale {

// Loaded pocketsphinx decoders kept for the life of the process, so a new session does not wait for the model to
// load again. A decoder serves one session at a time, and each loan starts from the decoder's state right after
// loading: the same audio gives the same words whatever the decoder heard before.
// A decoder holds ~80 MB. Work that can wait (a recording transcribed again, in pieces on several decoders) takes
// background loans (acquireYielding): at most `Background::alone` of them while no live loan is out and
// `Background::besideLive` while one is, so memory stays bounded and the live road keeps its cores; a loan past the
// limit is refused as busy. A live loan that finds no idle decoder asks one background loan of its model back and
// takes its decoder. Only `maxIdle` decoders stay once every loan is back; while background loans are out, the
// decoders given back wait for the next piece of their work.
class PocketSphinxDecoderPool {
public:
    class Lease;

    // Why acquireYielding gave no decoder.
    enum class Refusal { none, busy, loadFailed };

    // How the decoders search; other than the program's only to measure a choice (SpeechAnalyzerBench) or test one.
    struct Search {
        // Frames (10 ms each) of non-speech after which the library's detector leaves speech. Under noise 20 dB
        // below the speech its verdict misses soft sounds: with a hold of 35 it ended utterances mid-sentence, with
        // its own 50 not. It is the fallback for audio too noisy for the pause meter.
        int speechHoldFrames = 50;
        // Frames of quiet the audio holds after speech (judged by the pause meter against the speech and the noise
        // floor around it) that end an utterance sooner than the detector would: finals come as soon as with a
        // hold of 35, and the quiet inside a sentence, even under noise, stays well short of it. A sentence pause
        // shorter than this ends its sentence inside the running hypothesis instead, where the low-latency preset
        // can preview it.
        int quietEndFrames = 35;
        // An ended utterance's words are the best path through its word lattice, whose posteriors are the words'
        // confidences. The search's own words (no) erred less on the clips heard whole but more with a finalisation
        // every 2 s, and have no posteriors.
        bool bestPath = true;
    };

    // How many background loans may be out at once.
    struct Background {
        std::size_t alone = 1;       // while no live loan is out
        std::size_t besideLive = 0;  // while one is
        // The program's: a decoder per core but one (the live road and the windows keep one), within
        // memoryBudgetBytes of decoders; beside a live session half of that.
        static Background forThisMachine();
    };
    // What background decoders may hold together, and what one costs the process while it decodes: the model, its
    // search and the dictionary cut to the language model's words, with the buffers of the piece it hears (a
    // transcription's peak rose by about 110 MB a decoder up to four, 467 MB in all, on Debian's US-English model).
    static constexpr std::size_t memoryBudgetBytes = 460u << 20;
    static constexpr std::size_t decoderBytes = 110u << 20;
    // The name of the decoders' language-model search.
    static constexpr const char* searchName = "_default";
    // The name of the cheaper search a session that fell behind asks for (SpeechSearchEffort::reduced).
    static constexpr const char* reducedSearchName = "_reduced";
    // What the cheaper search changes of the full one's settings. On the clips (SearchSettingsBench) a word-exit
    // beam of 1e-10 (the library's 7e-29) with at most 5 word exits a frame (no limit) searched about a quarter
    // less and lost no word; a narrower beam (1e-40) or fewer HMMs a frame (1500) cut a third but cost 5 to 16 WER
    // points, and a wider phone look-ahead lost most words.
    struct ReducedSearch {
        double wbeam;
        int maxwpf;
    };
    static constexpr ReducedSearch reducedSearch{1e-10, 5};

    // Selects the decoder's full search or its cheaper one, between utterances. The cheaper one is a second search
    // over the same models and language model, made the first time a loan asks for it and kept with the decoder:
    // nothing is loaded again. False when the search could not be made or selected (the decoder keeps its own).
    static bool selectSearch(ps_decoder_s* decoder, SpeechSearchEffort effort);

    static PocketSphinxDecoderPool& shared();

    explicit PocketSphinxDecoderPool(std::size_t maxIdle = 1);
    PocketSphinxDecoderPool(std::size_t maxIdle, Search search);
    PocketSphinxDecoderPool(std::size_t maxIdle, Search search, Background background);
    ~PocketSphinxDecoderPool();
    PocketSphinxDecoderPool(const PocketSphinxDecoderPool&) = delete;
    PocketSphinxDecoderPool& operator=(const PocketSphinxDecoderPool&) = delete;

    // A live loan: an idle decoder of the model reset to its loaded state, the decoder of a background loan asked
    // back (waiting up to `askBackWait` for it), or a newly loaded one; null when the model cannot be loaded.
    // Blocking.
    std::unique_ptr<Lease> acquire(const SpeechModelFiles& model);
    // A background loan, refused (busy) while the background limit is reached. `askBack` may be called once, on any
    // thread, when a live loan needs the decoder: the holder then ends its work and lets the lease go. The calling
    // thread runs below the program's priority from then on
    // (lowerCurrentThreadToBackground): the live road's decoder, the capture and the windows go first.
    std::unique_ptr<Lease> acquireYielding(const SpeechModelFiles& model, std::function<void()> askBack,
                                           Refusal* refusal = nullptr);
    // Runs `then` at once when a background loan would be granted, else once a loan is back and one would be (on the
    // thread that returns it): when a refused background loan may be asked for again.
    void whenFree(std::function<void()> then);
    // How many background loans may be out now.
    std::size_t backgroundLimit();
    const Background& backgroundLimits() const { return limits_; }
    // Loads one decoder of the model into the idle list unless one is there. Blocking; false when loading failed.
    bool warm(const SpeechModelFiles& model);
    // How many loaded decoders wait for a loan.
    std::size_t idleCount();
    // Frees every decoder waiting for a loan (an idle program does not keep ~80 MB for a session that may never
    // come); loans out keep theirs. The next loan loads again. Returns how many were freed.
    std::size_t releaseIdle();

    const Search& search() const { return search_; }

    // How long a live loan waits for a background loan asked back before it loads a decoder of its own.
    std::chrono::milliseconds askBackWait{10000};

private:
    struct Idle {
        SpeechModelFiles model;
        ps_decoder_s* decoder;
        PocketSphinxFeatureState loaded;
    };
    struct BackgroundLoan {
        int id;
        SpeechModelFiles model;
        std::function<void()> askBack;
        bool asked = false;
    };
    ps_decoder_s* load(const SpeechModelFiles& model);
    std::unique_ptr<Lease> takeIdle(const SpeechModelFiles& model, bool live, int backgroundID);
    std::unique_ptr<Lease> loadLease(const SpeechModelFiles& model, bool live, int backgroundID);
    void giveBack(const SpeechModelFiles& model, ps_decoder_s* decoder, PocketSphinxFeatureState loaded, bool live,
                  int backgroundID);
    void endLoan(bool live, int backgroundID);
    bool backgroundRoomLocked() const;

    std::mutex mutex_;
    std::mutex loadMutex_;  // the library's logging set-up is process-wide
    std::condition_variable returned_;
    std::vector<Idle> idle_;
    std::size_t maxIdle_;
    Search search_;
    int liveLoans_ = 0;
    int liveWaiting_ = 0;  // live loans waiting for a background loan's decoder
    int nextBackgroundID_ = 1;
    std::vector<BackgroundLoan> background_;  // loans out or loading
    Background limits_;
    std::vector<std::function<void()>> freeWaiters_;
};

// One decoder on loan; going out of scope returns it to its pool.
class PocketSphinxDecoderPool::Lease {
public:
    Lease(PocketSphinxDecoderPool& pool, SpeechModelFiles model, ps_decoder_s* decoder, PocketSphinxFeatureState loaded,
          bool live = true, int backgroundID = 0)
        : pool_(pool),
          model_(std::move(model)),
          decoder_(decoder),
          loaded_(std::move(loaded)),
          live_(live),
          backgroundID_(backgroundID) {}
    ~Lease() { pool_.giveBack(model_, decoder_, std::move(loaded_), live_, backgroundID_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    ps_decoder_s* decoder() const { return decoder_; }
    // The decoder's feature state right after loading.
    const PocketSphinxFeatureState& loadedState() const { return loaded_; }

private:
    PocketSphinxDecoderPool& pool_;
    SpeechModelFiles model_;
    ps_decoder_s* decoder_;
    PocketSphinxFeatureState loaded_;
    bool live_;
    int backgroundID_;
};

}  // namespace lumenvale
