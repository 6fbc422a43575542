#include "Platform/Speech/PocketSphinxDecoderPool.hpp"

#include <malloc.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "Core/Runtime/Executors/BackgroundPriority.hpp"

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

PocketSphinxDecoderPool::Background PocketSphinxDecoderPool::Background::forThisMachine() {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t alone = std::max<std::size_t>(1, std::min(cores > 1 ? cores - 1 : 1, memoryBudgetBytes / decoderBytes));
    return {alone, std::max<std::size_t>(1, alone / 2)};
}

PocketSphinxDecoderPool& PocketSphinxDecoderPool::shared() {
    static PocketSphinxDecoderPool pool(1, Search{}, Background::forThisMachine());
    return pool;
}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle) : PocketSphinxDecoderPool(maxIdle, Search{}) {}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle, Search search)
    : PocketSphinxDecoderPool(maxIdle, search, Background{}) {}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(std::size_t maxIdle, Search search, Background background)
    : maxIdle_(maxIdle), search_(search), limits_(background) {}

PocketSphinxDecoderPool::~PocketSphinxDecoderPool() {
    for (auto& idle : idle_) ps_free(idle.decoder);
}

ps_decoder_s* PocketSphinxDecoderPool::load(const SpeechModelFiles& model) {
    std::lock_guard lock(loadMutex_);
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

bool PocketSphinxDecoderPool::selectSearch(ps_decoder_s* decoder, SpeechSearchEffort effort) {
    // Selecting is a lookup by name; the library's own ps_get_search leaks an iterator each call, so it is not asked.
    const char* wanted = effort == SpeechSearchEffort::reduced ? reducedSearchName : searchName;
    if (effort == SpeechSearchEffort::reduced && ps_get_lm(decoder, reducedSearchName) == nullptr) {
        ngram_model_t* lm = ps_get_lm(decoder, searchName);
        if (lm == nullptr) return false;
        // A new search reads its settings from the decoder's configuration as it is made: changed for the making
        // and put back, so the full search and the word lattices' scoring read the program's own.
        cmd_ln_t* config = ps_get_config(decoder);
        const double wbeam = cmd_ln_float64_r(config, "-wbeam");
        const long maxwpf = cmd_ln_int32_r(config, "-maxwpf");
        cmd_ln_set_float64_r(config, "-wbeam", reducedSearch.wbeam);
        cmd_ln_set_int32_r(config, "-maxwpf", reducedSearch.maxwpf);
        const bool made = ps_set_lm(decoder, reducedSearchName, lm) == 0;
        cmd_ln_set_float64_r(config, "-wbeam", wbeam);
        cmd_ln_set_int32_r(config, "-maxwpf", maxwpf);
        if (!made) return false;
    }
    return ps_set_search(decoder, wanted) == 0;
}

std::unique_ptr<PocketSphinxDecoderPool::Lease> PocketSphinxDecoderPool::takeIdle(const SpeechModelFiles& model,
                                                                                  bool live, int backgroundID) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->model == model) {
            Idle found = std::move(*it);
            idle_.erase(it);
            found.loaded.restore(found.decoder);
            return std::make_unique<Lease>(*this, model, found.decoder, std::move(found.loaded), live, backgroundID);
        }
    }
    return nullptr;
}

std::unique_ptr<PocketSphinxDecoderPool::Lease> PocketSphinxDecoderPool::loadLease(const SpeechModelFiles& model,
                                                                                   bool live, int backgroundID) {
    ps_decoder_s* decoder = load(model);
    if (!decoder) return nullptr;
    return std::make_unique<Lease>(*this, model, decoder, PocketSphinxFeatureState::capture(decoder), live,
                                   backgroundID);
}

std::unique_ptr<PocketSphinxDecoderPool::Lease> PocketSphinxDecoderPool::acquire(const SpeechModelFiles& model) {
    std::vector<std::function<void()>> askBacks;
    bool backgroundOut = false;
    {
        std::lock_guard lock(mutex_);
        // Counted from the request on, so no background loan starts meanwhile.
        ++liveLoans_;
        if (auto lease = takeIdle(model, true, 0)) return lease;
        // One decoder is needed: the newest background loan gives up the least work.
        for (auto loan = background_.rbegin(); loan != background_.rend(); ++loan) {
            if (!(loan->model == model)) continue;
            backgroundOut = true;
            if (loan->asked) break;  // one already on its way back
            loan->asked = true;
            if (loan->askBack) askBacks.push_back(loan->askBack);
            break;
        }
        // Before anyone is asked: a decoder given back from now on is kept for this loan.
        if (backgroundOut) ++liveWaiting_;
    }
    for (auto& askBack : askBacks) askBack();
    if (backgroundOut) {
        std::unique_lock lock(mutex_);
        const auto backOrGone = [&] {
            const auto modelIs = [&](const auto& entry) { return entry.model == model; };
            const auto askedOfModel = [&](const BackgroundLoan& loan) { return loan.asked && loan.model == model; };
            return std::any_of(idle_.begin(), idle_.end(), modelIs) ||
                   std::none_of(background_.begin(), background_.end(), askedOfModel);
        };
        returned_.wait_for(lock, askBackWait, backOrGone);
        --liveWaiting_;
        if (auto lease = takeIdle(model, true, 0)) return lease;
    }
    auto lease = loadLease(model, true, 0);
    if (!lease) endLoan(true, 0);
    return lease;
}

std::unique_ptr<PocketSphinxDecoderPool::Lease> PocketSphinxDecoderPool::acquireYielding(
    const SpeechModelFiles& model, std::function<void()> askBack, Refusal* refusal) {
    if (refusal) *refusal = Refusal::none;
    int id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!backgroundRoomLocked()) {
            if (refusal) *refusal = Refusal::busy;
            return nullptr;
        }
        id = nextBackgroundID_++;
        // Listed while it loads too, so a live loan asked meanwhile waits for it rather than loading another.
        background_.push_back(BackgroundLoan{id, model, std::move(askBack)});
    }
    lowerCurrentThreadToBackground();
    {
        std::lock_guard lock(mutex_);
        if (auto lease = takeIdle(model, false, id)) return lease;
    }
    auto lease = loadLease(model, false, id);
    if (!lease) {
        endLoan(false, id);
        if (refusal) *refusal = Refusal::loadFailed;
    }
    return lease;
}

bool PocketSphinxDecoderPool::backgroundRoomLocked() const {
    return background_.size() < (liveLoans_ > 0 ? limits_.besideLive : limits_.alone);
}

std::size_t PocketSphinxDecoderPool::backgroundLimit() {
    std::lock_guard lock(mutex_);
    return liveLoans_ > 0 ? limits_.besideLive : limits_.alone;
}

void PocketSphinxDecoderPool::whenFree(std::function<void()> then) {
    {
        std::lock_guard lock(mutex_);
        if (!backgroundRoomLocked()) {
            freeWaiters_.push_back(std::move(then));
            return;
        }
    }
    then();
}

void PocketSphinxDecoderPool::endLoan(bool live, int backgroundID) {
    std::vector<std::function<void()>> waiters;
    {
        std::lock_guard lock(mutex_);
        if (live) {
            --liveLoans_;
        } else {
            std::erase_if(background_, [backgroundID](const BackgroundLoan& loan) { return loan.id == backgroundID; });
        }
        if (backgroundRoomLocked()) waiters = std::exchange(freeWaiters_, {});
    }
    returned_.notify_all();
    for (auto& waiter : waiters) waiter();
}

bool PocketSphinxDecoderPool::warm(const SpeechModelFiles& model) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& idle : idle_) {
            if (idle.model == model) return true;
        }
    }
    // Neither a live nor a background loan: warming asks no one back.
    ps_decoder_s* decoder = load(model);
    if (!decoder) return false;
    {
        std::lock_guard lock(mutex_);
        if (idle_.size() < maxIdle_) {
            idle_.push_back(Idle{model, decoder, PocketSphinxFeatureState::capture(decoder)});
            return true;
        }
    }
    ps_free(decoder);
    return true;
}

std::size_t PocketSphinxDecoderPool::idleCount() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::size_t PocketSphinxDecoderPool::releaseIdle() {
    std::vector<Idle> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(idle_);
    }
    for (const auto& idle : released) ps_free(idle.decoder);
    return released.size();
}

void PocketSphinxDecoderPool::giveBack(const SpeechModelFiles& model, ps_decoder_s* decoder,
                                       PocketSphinxFeatureState loaded, bool live, int backgroundID) {
    bool kept = false;
    std::vector<ps_decoder_s*> freed;
    // The next loan starts with the full search, whichever this one ended with.
    if (decoder) selectSearch(decoder, SpeechSearchEffort::full);
    {
        std::lock_guard lock(mutex_);
        // A background loan's decoder asked back waits for its live loan even past the idle limit, and one given back
        // while other loans are out waits for the next piece of their work: a decoder loaded for each piece and
        // freed again left the allocator holding several decoders' worth of freed memory.
        const bool othersOut = liveLoans_ > (live ? 1 : 0) ||
                               std::any_of(background_.begin(), background_.end(), [&](const BackgroundLoan& loan) {
                                   return live || loan.id != backgroundID;
                               });
        const std::size_t keep = othersOut ? idle_.size() + 1 : maxIdle_;
        if (decoder && (idle_.size() < keep || (!live && liveWaiting_ > 0))) {
            idle_.push_back(Idle{model, decoder, std::move(loaded)});
            kept = true;
        }
        // The last loan back: what waited for the next piece goes.
        if (!othersOut && liveWaiting_ == 0) {
            while (idle_.size() > maxIdle_) {
                freed.push_back(idle_.front().decoder);
                idle_.erase(idle_.begin());
            }
        }
    }
    if (decoder && !kept) ps_free(decoder);
    for (auto* extra : freed) ps_free(extra);
    // A freed decoder's memory stays in the allocator's arena of the thread that loaded it, where the threads of
    // later work may never look: the next transcription's decoders then grew the process by as much again.
    if ((decoder && !kept) || !freed.empty()) ::malloc_trim(0);
    endLoan(live, backgroundID);
}

}  // namespace lumenvale
