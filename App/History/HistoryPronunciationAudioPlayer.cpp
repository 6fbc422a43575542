/*
 * Fetches a word's audio on a worker, decodes it there and plays it from the main executor. `play`
 * cancels the running task and stops the current clip before it spawns the next task, which passes
 * its result to `startPlayback`. Two guards keep late results out: the liveness token covers a
 * destroyed player, and `clipGeneration_` covers a clip that has been replaced. The static fetch
 * functions use no player state, which lets them run on the worker.
 */
#include "App/History/HistoryPronunciationAudioPlayer.hpp"

#include <algorithm>
#include <vector>

#include "App/Words/VocabularyPronunciationAudioSource.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Tasks/StoppableOffload.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/Network/CachingHttpsFetcher.hpp"
#include "Platform/Network/CurlHttpsFetcher.hpp"
#include "Platform/Network/WebAddress.hpp"

namespace lumenvale {
namespace {

// Changes A to Z only and leaves other bytes alone, so the result does not depend on the locale.
std::string asciiLowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The extension of the address's last path component ("mp3" for ".../apple.mp3"), lower-cased.
std::string lastPathExtension(const std::string& url) {
    const auto parts = WebAddress::components(url);
    if (!parts) return {};
    const std::string_view path = parts->path;
    // Without a slash, `rfind` gives npos, and npos + 1 wraps to 0, so the whole path is taken.
    const std::string_view last = path.substr(path.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    // A leading dot is part of the name: "/.mp3" has no extension, while "/a.MP3" gives "mp3".
    if (dot == std::string_view::npos || dot == 0) return {};
    return asciiLowercased(std::string(last.substr(dot + 1)));
}

// A request the dictionary's own host answers: redirects may not leave it.
HttpsRequest dictionaryRequest(const std::string& url) {
    HttpsRequest request{.url = url, .headers = {{"User-Agent", "Mozilla/5.0 Lumenvale"}}};
    if (const auto parts = WebAddress::components(url)) request.allowedHosts = {parts->host};
    return request;
}

// A successful answer with a body, or none.
std::optional<HttpsResponse> successWithBody(HttpsFetcher& fetcher, const std::string& url, std::stop_token stop) {
    // Checked before each request, so after a stop the loops over addresses run out without
    // starting another fetch.
    if (stop.stop_requested()) return std::nullopt;
    auto result = fetcher.fetch(dictionaryRequest(url), stop);
    auto* response = std::get_if<HttpsResponse>(&result);
    if (!response || !response->isSuccess() || response->body.empty()) return std::nullopt;
    return std::move(*response);
}

// What the worker hands back: whether any audio was fetched, and the clip when a frame of it decodes.
struct FetchedClip {
    bool hadData = false;
    std::unique_ptr<AudioFileReader> clip;
};

}  // namespace

HttpsFetcher& HistoryPronunciationAudioPlayer::sharedFetcher() {
    // Never destroyed: a fetch on a worker may still be running while the process ends.
    static auto* network = new CurlHttpsFetcher({.timeoutSeconds = 4, .maximumBytes = 4 * 1024 * 1024});
    // The cache keeps using `*network`, so both have to live equally long.
    static auto* cache = new CachingHttpsFetcher(*network, {});
    return *cache;
}

HistoryPronunciationAudioPlayer::HistoryPronunciationAudioPlayer(Environment environment)
    : environment_(std::move(environment)), sequence_(environment_.mainExecutor) {}

// The token is invalidated first, so a task or clip-end callback that reaches the main executor
// later returns before it touches the player.
HistoryPronunciationAudioPlayer::~HistoryPronunciationAudioPlayer() {
    liveness_.invalidate();
    playTask_.cancel();
    stopClip();
}

std::optional<std::string> HistoryPronunciationAudioPlayer::fetchAudioData(HttpsFetcher& fetcher,
                                                                           const std::string& url,
                                                                           std::stop_token stop) {
    auto response = successWithBody(fetcher, url, stop);
    if (!response) return std::nullopt;
    // Either sign is enough: "audio/mpeg" passes at any address, and another type passes when the
    // path ends in ".mp3". An HTML error page sent with a 2xx status at an address without that
    // extension is turned away.
    const bool audioType = asciiLowercased(response->contentType).find("audio") != std::string::npos;
    if (!audioType && lastPathExtension(url) != "mp3") return std::nullopt;
    return std::move(response->body);
}

std::optional<std::string> HistoryPronunciationAudioPlayer::fetchText(HttpsFetcher& fetcher, const std::string& url,
                                                                      std::stop_token stop) {
    auto response = successWithBody(fetcher, url, stop);
    if (!response || !UnicodeText::isValidUtf8(response->body)) return std::nullopt;
    return std::move(response->body);
}

std::optional<std::string> HistoryPronunciationAudioPlayer::fetchAudioData(HttpsFetcher& fetcher,
                                                                           VocabularyPronunciationSource source,
                                                                           std::string_view word,
                                                                           std::stop_token stop) {
    using enum VocabularyPronunciationSource;
    // Direct addresses come first, as each costs one request; a lookup needs the page and then the
    // clip. A failed address just moves on to the next.
    for (const auto& url : VocabularyPronunciationAudioSource::directURLs(source, word)) {
        if (auto data = fetchAudioData(fetcher, url, stop)) return data;
    }
    for (const auto& page : VocabularyPronunciationAudioSource::lookupURLs(source, word)) {
        const auto text = fetchText(fetcher, page, stop);
        if (!text) continue;
        if (source == youdaoUS || source == youdaoUK || source == collinsUS || source == collinsUK) continue;
        const auto audio = VocabularyPronunciationAudioSource::firstAudioURL(
            *text, page, VocabularyPronunciationAudioSource::pageDirectory(source));
        if (!audio) continue;
        if (auto data = fetchAudioData(fetcher, *audio, stop)) return data;
    }
    return std::nullopt;
}

// Main executor only. The word is copied into `trimmed` because the task outlives the caller's
// view. The old fetch and clip are given up before the new fetch starts, so there is silence while
// it loads.
void HistoryPronunciationAudioPlayer::play(VocabularyPronunciationSource source, std::string_view word) {
    sequence_.check();
    const std::string trimmed(VocabularyStore::trimmedWord(word));
    if (trimmed.empty()) return;
    playTask_.cancel();
    stopClip();
    playTask_ = spawn(environment_.mainExecutor, [this, alive = liveness_.token(), source, trimmed,
                                                  &fetcher = environment_.fetcher,
                                                  &worker = environment_.worker]() -> Task<> {
        // The player may be destroyed between the spawn and the task's first step.
        if (!alive.isAlive()) co_return;
        auto fetch = [&fetcher, source, trimmed](std::stop_token stop) {
            FetchedClip fetched;
            auto data = fetchAudioData(fetcher, source, trimmed, stop);
            if (!data) return fetched;
            fetched.hadData = true;
            // Decoding is skipped for a request that was stopped during the fetch; the check after
            // the await then drops the result.
            if (!stop.stop_requested()) {
                fetched.clip = SoundClip::openPlayable(std::make_shared<const std::string>(std::move(*data)));
            }
            return fetched;
        };
        FetchedClip fetched = co_await offloadStoppable(worker, std::move(fetch));
        // Superseded or the player gone: no sound and no change.
        if (isCancelled() || !alive.isAlive()) co_return;
        // Nothing fetched sounds the alert here; bytes that do not decode reach `startPlayback` as
        // a null clip and sound it there.
        if (!fetched.hadData) {
            environment_.alert.play();
            co_return;
        }
        startPlayback(std::move(fetched.clip));
    });
}

void HistoryPronunciationAudioPlayer::startPlayback(std::unique_ptr<AudioFileReader> clip) {
    // Names this clip for its end callback. On a new player the first `play` raises the count to 1
    // in `stopClip` and to 2 here; a second makes it 3 and then 4. A late end of clip 2 then finds
    // 4 and leaves the new clip alone.
    const std::uint64_t generation = ++clipGeneration_;
    if (clip) {
        clip_ = SoundClip::play(std::move(clip), environment_.makeOutput(),
                                [this, generation, alive = liveness_.token(), &main = environment_.mainExecutor] {
                                    // Heard to its end, or the decoder failed and it ended early: either way the
                                    // clip is done, and only the current one is dropped.
                                    postIfAlive(main, alive, [this, generation] {
                                        if (generation == clipGeneration_) clip_.reset();
                                    });
                                });
    }
    // Covers a clip that was null from the start and one that `SoundClip::play` did not start.
    if (!clip_) environment_.alert.play();
}

void HistoryPronunciationAudioPlayer::stopClip() {
    // Raised as well as dropping the clip, so an end callback already posted for it no longer
    // matches.
    ++clipGeneration_;
    clip_.reset();
}

}  // namespace lumenvale
