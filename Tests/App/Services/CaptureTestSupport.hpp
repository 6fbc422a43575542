#pragma once
// Signals and a task runner shared by the capture tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/TaskHandle.hpp"

namespace lumenvale::testing {

inline AudioPCMBuffer sineBuffer(double amplitude, AudioFormat format = {48000, 1}, std::size_t frames = 2048,
                                 double frequency = 1000) {
    AudioPCMBuffer buffer(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            buffer.channel(c)[i] = static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / format.sampleRate));
    return buffer;
}

// Full scale, alternating every 24 samples.
inline AudioPCMBuffer squareBuffer(AudioFormat format = {48000, 1}, std::size_t frames = 2048) {
    AudioPCMBuffer buffer(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        for (std::size_t i = 0; i < frames; ++i) buffer.channel(c)[i] = (i / 24) % 2 ? -1.0f : 1.0f;
    return buffer;
}

// Runs the main executor until the task is done; offloaded work finishes on its worker meanwhile.
template <class T>
T runToEnd(ManualExecutor& main, const TaskHandle<T>& handle,
           std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!handle.isDone()) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("task did not finish in time");
    }
    return handle.result();
}

}  // namespace lumenvale::testing
