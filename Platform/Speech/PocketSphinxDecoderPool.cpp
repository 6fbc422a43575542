#include "Platform/Speech/PocketSphinxDecoderPool.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace lumenvale {

namespace {

// The dictionary's lines for the words the language model knows. The search never enters a word the model does
// not know, and the full dictionary holds nearly twice as many: its other words cost 12 MB per decoder for nothing.
std::optional<std::string> knownWordsDictionary(const std::string& path, ngram_model_t* lm) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string text, line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        if (!(fields >> word)) continue;
        // "read(2)" is the second pronunciation of "read".
        if (const auto open = word.find('('); open != std::string::npos && open > 0) word.erase(open);
        if (ngram_wid(lm, word.c_str()) == ngram_unknown_wid(lm)) continue;
        text += line;
        text += '\n';
    }
    return text;
}

// Loads the dictionary text through an anonymous file: the library reads dictionaries only by path.
bool loadDictionary(ps_decoder_t* decoder, const std::string& text) {
    const int file = ::memfd_create("lumenvale-dictionary", MFD_CLOEXEC);
    if (file < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const auto count = ::write(file, text.data() + written, text.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    const bool loaded = written == text.size() && ps_load_dict(decoder, path.c_str(), nullptr, nullptr) == 0;
    ::close(file);
    return loaded;
}

// What `-lm` and `-dict` would load, with the dictionary cut to the language model's words.
bool loadWordsAndLanguageModel(ps_decoder_t* decoder, const SpeechModelFiles& model) {
    ngram_model_t* lm =
        ngram_model_read(ps_get_config(decoder), model.languageModel.c_str(), NGRAM_AUTO, ps_get_logmath(decoder));
    if (!lm) return false;
    const auto words = knownWordsDictionary(model.dictionary, lm);
    const bool loaded = words && loadDictionary(decoder, *words) &&
                        ps_set_lm(decoder, PocketSphinxDecoderPool::searchName, lm) == 0 &&
                        ps_set_search(decoder, PocketSphinxDecoderPool::searchName) == 0;
    ngram_model_free(lm);  // the search holds its own reference
    return loaded;
}

}  // namespace

PocketSphinxDecoderPool& PocketSphinxDecoderPool::shared() {
    static PocketSphinxDecoderPool pool;
    return pool;
}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle) : PocketSphinxDecoderPool(maxIdle, Search{}) {}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle, Search search)
    : maxIdle_(maxIdle), search_(search) {}

PocketSphinxDecoderPool::~PocketSphinxDecoderPool() {
    for (auto& idle : idle_) ps_free(idle.decoder);
}

ps_decoder_s* PocketSphinxDecoderPool::load(const SpeechModelFiles& model) const {
    // The library writes its progress to stderr unless told otherwise.
    err_set_logfp(nullptr);
    // The search keeps at most 3000 HMMs a frame and skips the flat-lexicon second pass: on the librivox clips of
    // Debian's test data that halves the CPU per second of audio and loses no word (RecognitionAccuracyBench).
    // The phone lookahead looks 3 frames ahead, not 5, and its penalties weigh 4, not 3, so fewer words are entered:
    // a quarter fewer HMMs searched and a seventh less decoding CPU, the same words on the clips on every road and
    // fewer errors on espeak-ng speech. A weight of 4.5, a narrower word beam (1e-20 or 1e-25) or at most 2000 HMMs a
    // frame each lost words of the clips.
    const std::string speechHold = std::to_string(search_.speechHoldFrames);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE,                      //
                                   "-hmm", model.acousticModel.c_str(),           //
                                   "-vad_postspeech", speechHold.c_str(),         //
                                   "-bestpath", search_.bestPath ? "yes" : "no",  //
                                   "-maxhmmpf", "3000",                           //
                                   "-fwdflat", "no",                              //
                                   "-pl_window", "3",                             //
                                   "-pl_weight", "4",                             //
                                   "-logfn", "/dev/null", nullptr);
    if (!config) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (decoder && !loadWordsAndLanguageModel(decoder, model)) {
        ps_free(decoder);
        return nullptr;
    }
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
