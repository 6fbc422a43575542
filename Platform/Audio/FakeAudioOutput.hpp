#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Platform/Audio/AudioOutput.hpp"

namespace lumenvale {

// An output for tests that plays on the timer service's time: while started it pulls one block every
// `blockSeconds`, and every frame pulled counts as heard at once. It keeps what it pulled and can be told to fail.
class FakeAudioOutput final : public AudioOutput {
public:
    // What the test sees of an output, also after the player dropped it.
    struct Record {
        AudioFormat format;
        int openCount = 0;
        int startCount = 0;
        int pauseCount = 0;
        int closeCount = 0;
        int failOpen = 0;   // error code open() answers; 0 lets it succeed
        int failStart = 0;  // likewise for start()
        bool running = false;
        std::vector<float> played;  // every frame pulled, interleaved
    };

    FakeAudioOutput(TimerService& timers, std::shared_ptr<Record> record, double blockSeconds = 0.01);
    ~FakeAudioOutput() override;

    // A factory whose outputs all report to `record`.
    static AudioOutputFactory factory(TimerService& timers, std::shared_ptr<Record> record, double blockSeconds = 0.01);

    int open(const AudioFormat& format, RenderCallback render) override;
    int start() override;
    void pause() override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::int64_t framesPlayed() const override { return played_; }

private:
    void pull();

    TimerService& timers_;
    std::shared_ptr<Record> record_;
    const double blockSeconds_;
    RenderCallback render_;
    TimerHandle timer_;
    bool open_ = false;
    std::int64_t played_ = 0;
    double owedFrames_ = 0;
};

}  // namespace lumenvale
