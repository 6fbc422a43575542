#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "App/Words/AlertSound.hpp"
#include "App/Words/SoundClip.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Audio/AudioOutput.hpp"

namespace lumenvale {

// The sound theme's alert ("bell.oga" of the freedesktop theme) played through our own audio stack; when the file
// is missing or will not play, the fallback (the windowing system's beep) sounds instead. The file is read and
// decoded on the worker; a new alert replaces one still sounding. Lives on the main executor.
class ThemeAlertSound final : public AlertSound {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;
        AudioOutputFactory makeOutput;
        std::filesystem::path soundFile;
        std::function<void()> fallback;
    };

    // "sounds/freedesktop/stereo/bell.oga" in the first folder of $XDG_DATA_DIRS (default /usr/local/share and
    // /usr/share) that holds it; the last candidate when none does.
    static std::filesystem::path themeBellFile();

    explicit ThemeAlertSound(Environment environment);
    ~ThemeAlertSound() override;

    void play() override;

private:
    void playOpened(std::unique_ptr<AudioFileReader> reader);

    Environment environment_;
    SequenceChecker sequence_;
    std::unique_ptr<SoundClip> clip_;
    std::uint64_t clipGeneration_ = 0;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
