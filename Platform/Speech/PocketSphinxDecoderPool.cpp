#include "Platform/Speech/PocketSphinxDecoderPool.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace lumenvale {

PocketSphinxDecoderPool& PocketSphinxDecoderPool::shared() {
    static PocketSphinxDecoderPool pool;
    return pool;
}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle) : maxIdle_(maxIdle) {}

PocketSphinxDecoderPool::~PocketSphinxDecoderPool() {
    for (auto& idle : idle_) ps_free(idle.decoder);
}

ps_decoder_s* PocketSphinxDecoderPool::load(const SpeechModelFiles& model) {
    // The library writes its progress to stderr unless told otherwise.
    err_set_logfp(nullptr);
    // The search keeps at most 3000 HMMs a frame and skips the flat-lexicon second pass: on the librivox clips of
    // Debian's test data that halves the CPU per second of audio and loses no word (RecognitionAccuracyBench).
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE,             //
                                   "-hmm", model.acousticModel.c_str(),  //
                                   "-lm", model.languageModel.c_str(),   //
                                   "-dict", model.dictionary.c_str(),    //
                                   "-maxhmmpf", "3000",                  //
                                   "-fwdflat", "no",                     //
                                   "-logfn", "/dev/null", nullptr);
    if (!config) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    return decoder;
}

std::unique_ptr<PocketSphinxDecoderPool::Lease> PocketSphinxDecoderPool::acquire(const SpeechModelFiles& model) {
    {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (it->model == model) {
                Idle found = std::move(*it);
                idle_.erase(it);
                found.loaded.restore(found.decoder);
                return std::make_unique<Lease>(*this, model, found.decoder, std::move(found.loaded));
            }
        }
    }
    ps_decoder_s* decoder = nullptr;
    {
        std::lock_guard lock(loadMutex_);
        decoder = load(model);
    }
    if (!decoder) return nullptr;
    return std::make_unique<Lease>(*this, model, decoder, PocketSphinxFeatureState::capture(decoder));
}

bool PocketSphinxDecoderPool::warm(const SpeechModelFiles& model) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& idle : idle_) {
            if (idle.model == model) return true;
        }
    }
    return acquire(model) != nullptr;  // the lease goes straight back to the idle list
}

std::size_t PocketSphinxDecoderPool::idleCount() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

void PocketSphinxDecoderPool::giveBack(const SpeechModelFiles& model, ps_decoder_s* decoder,
                                       PocketSphinxFeatureState loaded) {
    if (!decoder) return;
    {
        std::lock_guard lock(mutex_);
        if (idle_.size() < maxIdle_) {
            idle_.push_back(Idle{model, decoder, std::move(loaded)});
            return;
        }
    }
    ps_free(decoder);
}

}  // namespace lumenvale
