// Records a 440 Hz tone through AudioSessionRecorder in real time until it is killed.
// Usage: RecordingCrashHelper <application-support base> <sample rate>
// Prints "started <wav path>" once the recording exists, then "appended <seconds>" about every 0.1 s. A second in,
// it notes 1.5 s of audio lost by the capture.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>

#include "App/Recordings/AudioSessionRecorder.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Log/RuntimeEventLogSink.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

int main(int argc, char** argv) {
    using namespace lumenvale;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <base> <rate>\n", argv[0]);
        return 64;
    }
    LumenvalePaths::setAppSupportBaseOverride(std::filesystem::path(argv[1]));
    const double rate = std::stod(argv[2]);
    const auto frames = static_cast<std::size_t>(rate / 100);  // 10 ms buffers

    AudioSessionRecorder recorder(SystemClock::shared(), RecordingCatalog::shared(),
                                  runtimeEventLogSink(LumenvaleFileLogger::shared()), AudioSessionRecorder::Options{});
    std::string path;
    recorder.onStarted = [&path](const RecordingMetadata& record) { path = record.filePath; };
    ManualExecutor main;
    const auto started = spawn(main, recorder.start());
    while (!started.isDone()) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (auto error = started.result()) {
        std::fprintf(stderr, "start failed: %s\n", error->message.c_str());
        return 1;
    }
    std::printf("started %s\n", path.c_str());
    std::fflush(stdout);

    const auto begin = std::chrono::steady_clock::now();
    std::size_t written = 0;
    for (int buffer = 1;; ++buffer) {
        AudioPCMBuffer pcm({rate, 2}, frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto value = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * double(written + i) / rate));
            pcm.channel(0)[i] = value;
            pcm.channel(1)[i] = value;
        }
        written += frames;
        recorder.append(std::move(pcm));
        if (buffer == 100) {
            // A capture overrun a second in: the entry holds it before the kill.
            recorder.noteLostAudio(1.5);
            recorder.waitUntilIdle();
        }
        if (buffer % 10 == 0) {
            std::printf("appended %.3f\n", static_cast<double>(written) / rate);
            std::fflush(stdout);
        }
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * buffer));
    }
}
