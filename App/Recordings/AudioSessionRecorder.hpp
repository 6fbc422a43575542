#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Files/FileError.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/Audio/MonoResampler.hpp"

namespace lumenvale {

// Writes the audio of one captioning session into Recordings/<yyyyMMdd-HHmmss>-<id8>.wav (mono, signed 16-bit,
// at the rate of the first buffer), enters the recording in the index when the file is created and completes the
// entry when it is closed. The file, its header and its index entry are made, and buffers converted and written, on
// the writer queue "Lumenvale.AudioSessionRecorder.writerQueue"; the header is re-patched every
// `headerFlushIntervalBytes`, so a file left by a crash is a valid WAV up to its last patch. Appended buffers reach
// the writer queue a second's worth at a time: a capture hands over about a hundred buffers a second, and waking the
// writer for each cost more than writing them.
class AudioSessionRecorder {
public:
    // The file system calls of the writer, replaceable in tests to inject failures. Each returns the failure's
    // description, or nothing on success.
    class FileOperations {
    public:
        virtual ~FileOperations() = default;
        // Writes all of `bytes` at `offset`; a partial write is undone.
        virtual std::optional<std::error_code> writeAt(int fd, std::span<const std::uint8_t> bytes,
                                                       std::uint64_t offset);
        virtual std::optional<std::error_code> synchronize(int fd);
        virtual std::optional<std::error_code> close(int fd);
    };

    struct Options {
        // A second or two of audio at the rates a capture gives (0.7 s at 48 kHz, 2 s at 16 kHz): a crash leaves a
        // header that misses little, even where the start-up cannot heal it. A 44-byte write, no sync.
        std::int64_t headerFlushIntervalBytes = 64 * 1024;
        // Writing stops (and the outcome is "degraded") before the data would pass what the header can describe.
        std::uint64_t maxDataBytes = WavHeader::maxDataSize - WavHeader::maxDataSize % 2;
        std::shared_ptr<FileOperations> fileOperations;  // null: the real file system
    };

    static constexpr int maxConsecutiveWriteFailures = 3;

    // `catalog` gets the recording's index entry; `runtimeEvent` receives the recorder's own reports.
    AudioSessionRecorder(const Clock& clock, RecordingCatalog& catalog, RuntimeEventSink runtimeEvent, Options options);
    // Writes what was queued; a recording still open keeps the header of what was written (no index update).
    ~AudioSessionRecorder();
    AudioSessionRecorder(const AudioSessionRecorder&) = delete;
    AudioSessionRecorder& operator=(const AudioSessionRecorder&) = delete;

    // Set before start(). onStarted runs on the executor of the task that awaited start(); onFinished, onDiscarded,
    // onError and onWriteFailed on the writer queue. onError receives a user-facing text.
    std::function<void(const RecordingMetadata&)> onStarted;
    std::function<void(const RecordingMetadata&)> onFinished;
    // A recording stopped before any audio reached it: its file and entry are deleted, and it is not finished.
    std::function<void(const RecordingMetadata&)> onDiscarded;
    std::function<void(const std::string&)> onError;
    // Writing stopped for good because the file system refused it (a full disk): once per recording, after onError,
    // with a user-facing text that names the cause. What was written stays a valid recording.
    std::function<void(const std::string&)> onWriteFailed;

    // Creates the file and the index entry on the writer queue; the awaiting task resumes on its own executor. A
    // recording still open is finished first. Gives the directory or file error; then no recording is active.
    // Buffers appended after the call (not only after the task is first awaited) go into the new file.
    // `startedAt` is the wall-clock moment of the file's first sample; by default, the moment of the call.
    Task<std::optional<FileError>> start(std::optional<double> startedAt = std::nullopt);

    // Keeps the buffer for the writer queue and returns at once. Between a stop and the next start it is dropped.
    void append(AudioPCMBuffer buffer);

    // The capture lost `seconds` of audio (it hands zeros of that length instead). The open recording notes the
    // loss in its entry at once, so that History tells it even after a crash; from any thread.
    void noteLostAudio(double seconds);

    // Closes the file later on the writer queue; returns at once.
    void stop();

    // What a finish does with a recording whose every sample is digital silence.
    enum class Silence { keep, discard };

    // Closes the file on the writer queue, after every buffer appended before, and gives the completed record
    // (nothing when no recording was active, or when it held no audio, or only silence that `silence` discards, and
    // was discarded); the awaiting task resumes on its own executor.
    Task<std::optional<RecordingMetadata>> finishAndStop(Silence silence = Silence::keep);

    // Waits for the writer queue to run everything appended and queued so far. Not from the writer queue.
    void waitUntilIdle();

    // Mono signed 16-bit samples of the buffer: channels mixed with gain 1/sqrt(n), clamped to [-1, 1], scaled by
    // 32767 and truncated toward zero (NaN becomes full scale). Little-endian bytes.
    static std::vector<std::uint8_t> pcm16MonoBytes(const AudioPCMBuffer& buffer);

private:
    std::variant<RecordingMetadata, FileError> begin(const Uuid& id, double now);
    Task<std::optional<FileError>> awaitBegun(std::shared_ptr<std::variant<RecordingMetadata, FileError>> made);
    void write(const AudioPCMBuffer& buffer);
    void writeSamples(std::span<const float> samples);
    bool writePCM(std::span<const std::uint8_t> bytes);
    void handleWriteFailure(std::error_code error);
    void patchHeader(const char* failureContext);
    void handleFinalizeFailure(const char* context, std::error_code error);
    std::optional<RecordingMetadata> finish(Silence silence = Silence::keep);
    void handOnHeld();
    std::optional<RecordingMetadata> discardEmpty(const RecordingMetadata& record, std::string_view reason);
    void notifyError(const std::string& text);
    void event(std::string_view name, const nlohmann::json& fields = nlohmann::json::object(), bool important = false,
               std::source_location site = std::source_location::current()) const;

    const Clock& clock_;
    RecordingCatalog& catalog_;
    const RuntimeEventSink runtimeEvent_;
    Options options_;
    std::shared_ptr<FileOperations> files_;

    // Everything below is touched on the writer queue only.
    int fd_ = -1;
    std::optional<RecordingMetadata> item_;
    double accumulatedDuration_ = 0;
    std::int64_t dataByteCount_ = 0;
    // Whether any sample written was other than digital silence.
    bool heardSound_ = false;
    double observedSampleRate_ = 0;
    int writeFailureCount_ = 0;
    int consecutiveWriteFailures_ = 0;
    bool didNotifyFirstWriteFailure_ = false;
    bool didNotifyWriteDegraded_ = false;
    bool recordingWriteDisabled_ = false;
    bool sizeLimitReached_ = false;
    int finalizeFailureCount_ = 0;
    std::int64_t lastHeaderFlushBytes_ = 0;
    std::unique_ptr<MonoResampler> resampler_;
    // Whether start() entered the recording in the index. Only then can a missing entry at the stop mean that the
    // recording was deleted meanwhile.
    std::atomic<bool> enteredInIndex_ = false;

    static constexpr double handOffSeconds = 1.0;
    // Appended audio not yet handed to the writer queue, in order. Each hand-off, and every start and stop, is
    // posted under this lock, so the writer sees audio and file changes in the order they were asked for.
    std::mutex heldLock_;
    std::vector<AudioPCMBuffer> held_;
    double heldSeconds_ = 0;
    bool accepting_ = false;  // from start() to the next stop

    SerialQueue queue_{"Lumenvale.AudioSessionRecorder.writerQueue"};
};

}  // namespace lumenvale
