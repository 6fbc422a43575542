#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Speech/PocketSphinxFeatureState.hpp"
#include "Platform/Speech/SpeechModelFiles.hpp"

struct ps_decoder_s;

namespace lumenvale {

// Loaded pocketsphinx decoders kept for the life of the process, so a new session does not wait for the model to
// load again. A decoder serves one session at a time, and each loan starts from the decoder's state right after
// loading: the same audio gives the same words whatever the decoder heard before.
// A decoder holds ~75 MB. Loans that overlap (a session started while the last one's recording is transcribed
// again, an import while listening) each load their own; only `maxIdle` stay once they are back, the rest are freed.
class PocketSphinxDecoderPool {
public:
    class Lease;

    // How the decoders search; other than the program's only to measure a choice (SpeechAnalyzerBench).
    struct Search {
        // Frames (10 ms each) of non-speech after which the detector leaves speech: the library's 50. With 30 it
        // left 0.2 s sooner after the librivox clips for the same words, but the low-latency preset's preview of a
        // sentence then no longer showed before the sentence was committed (LiveTranscriptStoreEndToEnd).
        int speechHoldFrames = 50;
        // An ended utterance's words are the best path through its word lattice, whose posteriors are the words'
        // confidences. The search's own words (no) erred less on the clips heard whole but more with a finalisation
        // every 2 s, and have no posteriors.
        bool bestPath = true;
    };

    // The name of the decoders' language-model search.
    static constexpr const char* searchName = "_default";

    static PocketSphinxDecoderPool& shared();

    explicit PocketSphinxDecoderPool(std::size_t maxIdle = 1);
    PocketSphinxDecoderPool(std::size_t maxIdle, Search search);
    ~PocketSphinxDecoderPool();
    PocketSphinxDecoderPool(const PocketSphinxDecoderPool&) = delete;
    PocketSphinxDecoderPool& operator=(const PocketSphinxDecoderPool&) = delete;

    // An idle decoder of the model reset to its loaded state, or a newly loaded one; null when the model cannot be
    // loaded. Blocking.
    std::unique_ptr<Lease> acquire(const SpeechModelFiles& model);
    // Loads one decoder of the model into the idle list unless one is there. Blocking; false when loading failed.
    bool warm(const SpeechModelFiles& model);
    // How many loaded decoders wait for a loan.
    std::size_t idleCount();

private:
    struct Idle {
        SpeechModelFiles model;
        ps_decoder_s* decoder;
        PocketSphinxFeatureState loaded;
    };
    ps_decoder_s* load(const SpeechModelFiles& model) const;
    void giveBack(const SpeechModelFiles& model, ps_decoder_s* decoder, PocketSphinxFeatureState loaded);

    std::mutex mutex_;
    std::mutex loadMutex_;  // the library's logging set-up is process-wide
    std::vector<Idle> idle_;
    std::size_t maxIdle_;
    Search search_;
};

// One decoder on loan; going out of scope returns it to its pool.
class PocketSphinxDecoderPool::Lease {
public:
    Lease(PocketSphinxDecoderPool& pool, SpeechModelFiles model, ps_decoder_s* decoder, PocketSphinxFeatureState loaded)
        : pool_(pool), model_(std::move(model)), decoder_(decoder), loaded_(std::move(loaded)) {}
    ~Lease() { pool_.giveBack(model_, decoder_, std::move(loaded_)); }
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
};

}  // namespace lumenvale
