#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/Audio/SystemAudioCaptureDelegate.hpp"
#include "Core/Audio/AudioFormat.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

// Captures everything the computer plays, as one mono stream: the monitor of the sound server's default output.
// A start walks six steps, each with its own error: connect to the server, read its default output, read that
// output's monitor and format, create the record stream, attach it to the monitor, start it. A failed step undoes
// what the earlier ones built, newest first. Buffers are handled on the server's thread as they are copied out: a
// hop to a thread of our own for each one cost more, in wake-ups, than all the work done with them. If nothing at
// all arrives within 10 seconds of a start, the delegate hears so on the main executor; if the server ends the
// running capture, it hears so on the server's thread.
//
// The first five steps can be taken ahead (prepare()), or a stopped stream kept (stopKeepingStream()): the stream
// then waits attached and paused, costing no wake-up, so that a start only has to check the default output and let
// the stream go, one round trip on a busy machine instead of six. A prepared stream the server dropped, or one on an output that is no longer the default,
// is released and the start walks every step.
class SystemAudioCapture {
public:
    static constexpr double silentStartTimeoutSeconds = 10.0;
    static constexpr std::size_t framesPerBuffer = 512;
    static constexpr int levelInterval = 8;

    // `mainExecutor` and `mainTimers` are the main thread's; start(), stopSync(), isRunning() and audioFormat() are
    // called there (checked in debug builds).
    SystemAudioCapture(Executor& mainExecutor, TimerService& mainTimers);
    SystemAudioCapture(Executor& mainExecutor, TimerService& mainTimers, AudioCaptureBackendFactory makeBackend);
    ~SystemAudioCapture();
    SystemAudioCapture(const SystemAudioCapture&) = delete;
    SystemAudioCapture& operator=(const SystemAudioCapture&) = delete;

    // Held weakly; may be set from any thread.
    void setDelegate(std::weak_ptr<SystemAudioCaptureDelegate> delegate);

    // Stops what a previous start left, then starts. The server round trips run on a worker. Fails with a
    // SystemAudioCaptureError, leaving nothing behind.
    Task<void> start();
    // Takes the first five steps now, while nothing runs, so that the next start only starts the stream. Does
    // nothing while running or prepared; a failure leaves the start to walk every step and report it.
    Task<void> prepare();
    // Stops and releases the running capture and waits for a buffer still being handled; a prepared stream stays.
    // Never call it from a delegate call.
    void stopSync();
    // Stops as stopSync() does, but keeps the running stream attached and paused as the prepared one: the output
    // it listens to never goes without its latency request, which a server may otherwise answer by handing its
    // monitor the next second or two in one piece, too late for a start soon after. Releases it instead when the
    // server dropped it.
    void stopKeepingStream();
    // Releases a prepared stream too (the capture goes, or its source is not wanted any more), and gives up
    // preparing one again after a server that went away.
    void releasePrepared();
    // Ends when no preparation made again after a lost server is in flight; await it before the capture goes.
    Task<void> awaitRepreparation();
    // The first wait before a prepared stream the server dropped is prepared again; each failure doubles it.
    static constexpr double firstRepreparationDelaySeconds = 0.5;
    static constexpr double longestRepreparationDelaySeconds = 30;

    bool isPrepared() const {
        sequence_.check();
        return prepared_ != nullptr;
    }

    bool isRunning() const {
        sequence_.check();
        return backend_ != nullptr;
    }
    // The format of the running capture's buffers.
    std::optional<AudioFormat> audioFormat() const {
        sequence_.check();
        return audioFormat_;
    }

    // Loudness on a decibel scale: (20·log10(RMS over every sample of every channel) + 60) / 60, limited to 0 ... 1.
    static double audioLevel(const AudioPCMBuffer& buffer);

private:
    // Shared with the server thread's handlers of one stream.
    struct StreamState {
        std::atomic<bool> started = false;
        std::atomic<bool> lost = false;
        std::atomic<std::uint64_t> generation = 0;
    };
    struct Started {
        std::unique_ptr<AudioCaptureBackend> backend;
        AudioFormat format;
        std::string sinkName;
        std::shared_ptr<StreamState> state;
    };
    // The first five steps; the stream is attached and paused.
    Started prepareBlocking();
    // The last step; on failure everything is released and thrown.
    void startStreamBlocking(Started& prepared, std::uint64_t generation);
    // A prepared stream still on the default output, started; empty (and released) when it cannot be used.
    std::optional<Started> startPreparedBlocking(Started prepared, std::uint64_t generation);
    static void releaseBlocking(AudioCaptureBackend& backend);
    void handleInput(const AudioPCMBuffer& buffer, std::uint64_t generation);
    void scheduleSilentStartCheck();
    // Main thread: a paused stream the server dropped is released and made again once a server answers.
    void preparedStreamLost(const std::shared_ptr<StreamState>& state);
    void scheduleRepreparation();
    void cancelRepreparation();
    Task<void> reprepare();
    std::shared_ptr<SystemAudioCaptureDelegate> delegate() const;

    Executor& mainExecutor_;
    SequenceChecker sequence_{mainExecutor_};
    TimerService& mainTimers_;
    const AudioCaptureBackendFactory makeBackend_;

    mutable std::mutex delegateMutex_;
    std::weak_ptr<SystemAudioCaptureDelegate> delegate_;

    // Main thread only.
    std::unique_ptr<AudioCaptureBackend> backend_;
    std::string runningSinkName_;
    std::shared_ptr<StreamState> runningState_;
    std::shared_ptr<Started> prepared_;
    bool preparing_ = false;
    std::optional<AudioFormat> audioFormat_;
    std::optional<TimerHandle> silentStartCheck_;
    std::optional<TimerHandle> repreparationTimer_;
    double repreparationDelay_ = firstRepreparationDelaySeconds;
    bool repreparationWanted_ = false;
    TaskHandle<void> repreparation_;
    std::uint64_t generation_ = 0;

    // Buffers since the last start; written on the server's thread, read by the silent-start check.
    std::atomic<long long> sampleCount_ = 0;
    // The server's thread only: whether the last level reported was 0.
    bool lastLevelWasZero_ = false;
    // Lets work posted to the main executor find out that the capture is gone.
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
