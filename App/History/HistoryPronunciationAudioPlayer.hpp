#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "App/Words/AlertSound.hpp"
#include "App/Words/SoundClip.hpp"
#include "App/Words/VocabularyPronunciationSource.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Audio/AudioOutput.hpp"
#include "Platform/Network/HttpsFetcher.hpp"

namespace lumenvale {

// Fetches and plays the spoken pronunciation of one word from the chosen dictionary. One clip at a time: a new
// request stops the clip that plays and abandons the fetch that runs, without a sound for the abandoned one. When
// no clip can be had, the alert sounds; nothing else is shown.
//
// Lives on the main executor. The fetch and the first decode run on the worker; their result, and a clip's end,
// hop back to the main executor and are dropped when the player is gone or the request was superseded.
class HistoryPronunciationAudioPlayer {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        HttpsFetcher& fetcher;
        AudioOutputFactory makeOutput;
        AlertSound& alert;
    };

    // The process's fetcher for dictionary pages and clips: 4 s for a whole fetch, 4 MiB at most, and a bounded
    // memory of successful answers that serves a repeated request whatever its age.
    static HttpsFetcher& sharedFetcher();

    explicit HistoryPronunciationAudioPlayer(Environment environment);
    // Abandons the fetch and stops the clip.
    ~HistoryPronunciationAudioPlayer();
    HistoryPronunciationAudioPlayer(const HistoryPronunciationAudioPlayer&) = delete;
    HistoryPronunciationAudioPlayer& operator=(const HistoryPronunciationAudioPlayer&) = delete;

    // A blank word does nothing (a clip that plays goes on); any other word is fetched and played anew.
    void play(VocabularyPronunciationSource source, std::string_view word);

    bool isLoading() const { return playTask_.isValid() && !playTask_.isDone(); }
    bool isPlaying() const { return clip_ != nullptr; }

    // The clip of the (trimmed) word: each direct address in turn, then each lookup page and the clip it names.
    // None when nothing gives audio or `stop` was requested before a request. Blocking: on a worker.
    static std::optional<std::string> fetchAudioData(HttpsFetcher& fetcher, VocabularyPronunciationSource source,
                                                     std::string_view word, std::stop_token stop);
    // The body of a 2xx answer that is not empty and is audio by its Content-Type or an ".mp3" address.
    static std::optional<std::string> fetchAudioData(HttpsFetcher& fetcher, const std::string& url,
                                                     std::stop_token stop);
    // The body of a 2xx answer that is not empty and is valid UTF-8.
    static std::optional<std::string> fetchText(HttpsFetcher& fetcher, const std::string& url, std::stop_token stop);

private:
    void startPlayback(std::unique_ptr<AudioFileReader> clip);
    void stopClip();

    Environment environment_;
    SequenceChecker sequence_;
    TaskHandle<> playTask_;
    std::unique_ptr<SoundClip> clip_;
    std::uint64_t clipGeneration_ = 0;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
