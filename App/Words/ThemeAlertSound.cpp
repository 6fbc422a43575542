/*
 * Plays an alert by reading and test-decoding the sound file on the worker, then passing the
 * reader to the main executor, where playOpened starts it. A failure at any step leaves clip_
 * empty, which is what triggers the fallback. Both hops to the main executor carry the liveness
 * token, which the destructor invalidates before it drops the clip.
 */
#include "App/Words/ThemeAlertSound.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

// A theme's alert is a second or two; anything much larger at that name is not one.
constexpr std::uint64_t maximumSoundBytes = 4 * 1024 * 1024;

}  // namespace

std::filesystem::path ThemeAlertSound::themeBellFile() {
    const std::filesystem::path relative = "sounds/freedesktop/stereo/bell.oga";
    const char* variable = std::getenv("XDG_DATA_DIRS");
    const std::string folders = variable && *variable ? variable : "/usr/local/share:/usr/share";
    std::filesystem::path candidate;
    std::size_t start = 0;
    while (start <= folders.size()) {
        // Without a further colon find gives npos, which min cuts to the length, so the last entry
        // is still read: "/a:/b" gives ends 2 and 5, and start 6 then stops the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = std::string_view(folders).substr(start, end - start);
        start = end + 1;
        // Relative entries are invalid in $XDG_DATA_DIRS and skipped.
        if (folder.empty() || folder.front() != '/') continue;
        candidate = std::filesystem::path(folder) / relative;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return candidate.empty() ? std::filesystem::path("/usr/share") / relative : candidate;
}

ThemeAlertSound::ThemeAlertSound(Environment environment)
    : environment_(std::move(environment)), sequence_(environment_.mainExecutor) {}

ThemeAlertSound::~ThemeAlertSound() {
    liveness_.invalidate();
    clip_.reset();
}

void ThemeAlertSound::play() {
    sequence_.check();
    // The file and the main executor are captured on their own because environment_ may be gone by
    // the time the worker runs this.
    environment_.worker.post([file = environment_.soundFile, alive = liveness_.token(), this,
                              &main = environment_.mainExecutor] {
        std::unique_ptr<AudioFileReader> reader;
        if (auto bytes = readWholeFile(file, maximumSoundBytes)) {
            reader = SoundClip::openPlayable(std::make_shared<const std::string>(std::move(*bytes)));
        }
        // A reader is used by one thread at a time: it moves to the main executor whole.
        auto opened = std::make_shared<std::unique_ptr<AudioFileReader>>(std::move(reader));
        postIfAlive(main, alive, [this, opened] { playOpened(std::move(*opened)); });
    });
}

void ThemeAlertSound::playOpened(std::unique_ptr<AudioFileReader> reader) {
    const std::uint64_t generation = ++clipGeneration_;
    clip_.reset();
    if (reader) {
        clip_ = SoundClip::play(std::move(reader), environment_.makeOutput(),
                                [this, generation, alive = liveness_.token(), &main = environment_.mainExecutor] {
                                    postIfAlive(main, alive, [this, generation] {
                                        // The end of a replaced clip may arrive after its
                                        // successor has started; the older generation then no
                                        // longer matches and the new clip keeps playing.
                                        if (generation == clipGeneration_) clip_.reset();
                                    });
                                });
    }
    if (!clip_ && environment_.fallback) environment_.fallback();
}

}  // namespace lumenvale
