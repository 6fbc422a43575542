#include "Platform/Audio/FakeAudioOutput.hpp"

#include <cmath>

namespace lumenvale {

FakeAudioOutput::FakeAudioOutput(TimerService& timers, std::shared_ptr<Record> record, double blockSeconds)
    : timers_(timers), record_(std::move(record)), blockSeconds_(blockSeconds) {}

FakeAudioOutput::~FakeAudioOutput() { timer_.cancel(); }

AudioOutputFactory FakeAudioOutput::factory(TimerService& timers, std::shared_ptr<Record> record, double blockSeconds) {
    return [&timers, record, blockSeconds]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<FakeAudioOutput>(timers, record, blockSeconds);
    };
}

int FakeAudioOutput::open(const AudioFormat& format, RenderCallback render) {
    ++record_->openCount;
    if (record_->failOpen != 0) return record_->failOpen;
    record_->format = format;
    render_ = std::move(render);
    open_ = true;
    played_ = 0;
    return 0;
}

int FakeAudioOutput::start() {
    ++record_->startCount;
    if (!open_) return -1;
    if (record_->failStart != 0) return record_->failStart;
    if (!record_->running) {
        timer_ = timers_.every(blockSeconds_, [this] { pull(); });
        record_->running = true;
    }
    return 0;
}

void FakeAudioOutput::pause() {
    ++record_->pauseCount;
    timer_.cancel();
    record_->running = false;
}

void FakeAudioOutput::close() {
    ++record_->closeCount;
    timer_.cancel();
    record_->running = false;
    open_ = false;
    render_ = nullptr;
}

void FakeAudioOutput::pull() {
    if (!render_) return;
    // Whole frames per block; the fractions add up so that time and frames never drift apart.
    owedFrames_ += blockSeconds_ * record_->format.sampleRate;
    const auto frames = static_cast<std::int64_t>(std::floor(owedFrames_ + 1e-9));
    owedFrames_ -= static_cast<double>(frames);
    if (frames <= 0) return;
    const auto channels = static_cast<std::size_t>(record_->format.channelCount);
    std::vector<float> block(static_cast<std::size_t>(frames) * channels);
    render_(block, played_);
    played_ += frames;
    record_->played.insert(record_->played.end(), block.begin(), block.end());
}

}  // namespace lumenvale
