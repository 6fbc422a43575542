/*
 * Records captured audio to a mono 16-bit WAV file and keeps its catalog entry in step. Calling
 * threads collect buffers under heldLock_ and post work; the descriptor, counters and metadata
 * belong to tasks on queue_, and to the destructor once that queue is closed. A start posts begin,
 * audio travels through handOnHeld, write, writeSamples and writePCM, and a stop runs finish,
 * which completes or discards the recording. Since audio and file changes share one queue, posting
 * order decides which file a buffer lands in. Write failures are counted, and they mark the
 * recording degraded when it closes.
 */
#include "App/Recordings/AudioSessionRecorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The rate a new file and its metadata carry until the first usable buffer sets
// observedSampleRate_; patchHeader and finish fall back to it while that is still 0.
constexpr std::uint32_t initialSampleRate = 16000;

std::error_code lastError() { return {errno, std::generic_category()}; }

// Puts the value in place of the first "%@" of a localized text; a text without that mark comes
// back unchanged.
std::string filled(std::string text, const std::string& value) {
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined. The cast drops the fraction, so 0.5 gives 16383.5 and then 16383, and -1 gives
// -32767; -32768 is never produced.
std::int16_t quantize(float sample) {
    if (!(sample < 1.0f)) sample = 1.0f;  // NaN included
    if (sample <= -1.0f) sample = -1.0f;
    return static_cast<std::int16_t>(sample * 32767.0f);
}

// Sums the channels frame by frame and scales the sum once. Two channels at 0.5 give 1.0 * 0.707 =
// 0.707, but two at 0.8 give 1.13, so the mix can pass full scale and relies on quantize to clamp
// it. No frames or no channels give an empty result, which write takes as nothing to do.
std::vector<float> monoMix(const AudioPCMBuffer& buffer) {
    const std::size_t frames = buffer.frameLength();
    const int channels = std::max(buffer.format().channelCount, 1);
    std::vector<float> mixed;
    if (frames == 0 || buffer.format().channelCount < 1) return mixed;
    const float gain = static_cast<float>(1.0 / std::sqrt(static_cast<double>(channels)));
    mixed.assign(frames, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const auto plane = buffer.channel(c);
        for (std::size_t i = 0; i < frames; ++i) mixed[i] += plane[i];
    }
    for (auto& sample : mixed) sample *= gain;
    return mixed;
}

// The bytes are split by hand, so the order in the file does not depend on the machine: 16383 is
// 0x3FFF and is stored as FF 3F. Going through uint16_t keeps the bit pattern of negative samples.
std::vector<std::uint8_t> littleEndianPCM(std::span<const float> samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<std::uint16_t>(quantize(samples[i]));
        bytes[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return bytes;
}

}  // namespace

std::optional<std::error_code> AudioSessionRecorder::FileOperations::writeAt(int fd,
                                                                             std::span<const std::uint8_t> bytes,
                                                                             std::uint64_t offset) {
    std::size_t done = 0;
    // pwrite may take fewer bytes than asked, so the loop goes on from `done` until all are
    // written; an interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t count = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) continue;
        // The error is read from errno before the ftruncate below, which could overwrite it.
        if (count <= 0) {
            // A write that takes nothing is a disk that took no more.
            const std::error_code error =
                count < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
            // Drop a partial write so the next one starts on a whole sample at the same place.
            if (done > 0) (void)::ftruncate(fd, static_cast<off_t>(offset));
            return error;
        }
        done += static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

std::optional<std::error_code> AudioSessionRecorder::FileOperations::synchronize(int fd) {
    if (::fsync(fd) != 0) return lastError();
    return std::nullopt;
}

std::optional<std::error_code> AudioSessionRecorder::FileOperations::close(int fd) {
    if (::close(fd) != 0) return lastError();
    return std::nullopt;
}

std::vector<std::uint8_t> AudioSessionRecorder::pcm16MonoBytes(const AudioPCMBuffer& buffer) {
    return littleEndianPCM(monoMix(buffer));
}

// files_ is initialized from options_, so options_ has to stay declared before it in the class.
AudioSessionRecorder::AudioSessionRecorder(const Clock& clock, RecordingCatalog& catalog, RuntimeEventSink runtimeEvent,
                                           Options options)
    : clock_(clock),
      catalog_(catalog),
      runtimeEvent_(std::move(runtimeEvent)),
      options_(std::move(options)),
      files_(options_.fileOperations ? options_.fileOperations : std::make_shared<FileOperations>()) {}

// Hands on the held audio first, since closing the queue runs only what has been posted. After the
// close no writer task is left, so this thread may use the writer's fields directly.
AudioSessionRecorder::~AudioSessionRecorder() {
    {
        std::lock_guard lock(heldLock_);
        handOnHeld();
    }
    queue_.close();  // runs every buffer queued before
    if (fd_ >= 0) {
        // Cleared only after the queue has closed, because its tasks still call them. A failing
        // header patch below then reaches the event sink but no longer the owner's callbacks.
        onError = nullptr;
        onWriteFailed = nullptr;
        patchHeader("audioRecorder.patchHeader.failed");
        (void)files_->synchronize(fd_);
        (void)files_->close(fd_);
        fd_ = -1;
    }
}

// A plain function rather than a coroutine, so that its body runs at the call; only the waiting is
// left to awaitBegun. The result sits in a shared variant, which stays alive for the posted task
// even if the returned task is dropped.
Task<std::optional<FileError>> AudioSessionRecorder::start(std::optional<double> startedAt) {
    // The moment and the identifier are the caller's, taken when it asks; so is the place in the audio where the
    // new file begins, before the task is first awaited.
    const double now = startedAt.value_or(clock_.wallNow());
    const Uuid id = Uuid::random();
    auto made = std::make_shared<std::variant<RecordingMetadata, FileError>>();
    {
        // Audio still held goes to the recording open before; audio appended from now on comes after the new file.
        std::lock_guard lock(heldLock_);
        // Hand-off, flag and post happen under one lock hold. An append in between could otherwise
        // put a buffer on the wrong side of the new file.
        handOnHeld();
        accepting_ = true;
        queue_.post([this, made, id, now] { *made = begin(id, now); });
    }
    return awaitBegun(std::move(made));
}

// Waits by queueing a second task behind begin: when that one runs, the variant has been filled,
// so it can be moved out without a lock. onStarted is called only on success, after the wait has
// resumed.
Task<std::optional<FileError>> AudioSessionRecorder::awaitBegun(
    std::shared_ptr<std::variant<RecordingMetadata, FileError>> made) {
    auto takeMade = [made] { return std::move(*made); };
    auto outcome = co_await offload(queue_, std::move(takeMade));
    if (auto* error = std::get_if<FileError>(&outcome)) co_return std::move(*error);
    if (onStarted) onStarted(std::get<RecordingMetadata>(outcome));
    co_return std::nullopt;
}

// Runs on the writer queue. The new file is created and given its header before any recorder state
// changes, so the failure returns above the state block leave the fields as they were.
std::variant<RecordingMetadata, FileError> AudioSessionRecorder::begin(const Uuid& id, double now) {
    if (auto error = catalog_.prepareDirectoriesBlocking()) {
        return FileError{error, localized("无法开始录音。") +
                                    StorageRefusal::explain(catalog_.paths().appSupportBase(),
                                                            catalog_.paths().recordingsDirectory(), error)};
    }
    const std::string idText = id.uuidString();
    const fs::path path =
        catalog_.paths().recordingsDirectory() / (DateText::localFileStamp(now) + "-" + idText.substr(0, 8) + ".wav");
    event("audioRecorder.start.request", {{"recordingID", idText},
                                          {"path", path.string()},
                                          {"targetSampleRate", initialSampleRate},
                                          {"channelCount", 1}});

    std::error_code error;
    fs::remove(path, error);
    // A file that was not there is fine; any other failure to clear the path ends the start.
    if (error && error != std::errc::no_such_file_or_directory) {
        return FileError{error, localized("无法开始录音。") +
                                    StorageRefusal::explain(catalog_.paths().appSupportBase(), path, error)};
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::error_code code(errno, std::generic_category());
        return FileError{
            code, localized("无法开始录音。") + StorageRefusal::explain(catalog_.paths().appSupportBase(), path, code)};
    }
    // A header with data size 0 makes the file a complete, empty WAV from the outset. patchHeader
    // later overwrites it in place with the real size and rate.
    const auto header = WavHeader{0, initialSampleRate, 1, 16}.bytes();
    if (auto failure = files_->writeAt(fd, header, 0)) {
        // A file without its header is no recording, and nothing would ever list or remove it.
        (void)files_->close(fd);
        fs::remove(path, error);
        return FileError{*failure, localized("无法开始录音。") +
                                       StorageRefusal::explain(catalog_.paths().appSupportBase(), path, *failure)};
    }

    RecordingMetadata record;
    record.id = id;
    record.startedAt = now;
    record.filePath = path.string();
    record.audioFormat = "wav/pcm_s16le";
    record.sampleRate = initialSampleRate;
    record.channelCount = 1;

    // An open recording is finished while fd_, item_ and the counters still describe it; assigning
    // the new descriptor first would lose the old one and mix the two recordings' numbers.
    if (fd_ >= 0) (void)finish();
    fd_ = fd;
    item_ = record;
    accumulatedDuration_ = 0;
    dataByteCount_ = 0;
    heardSound_ = false;
    observedSampleRate_ = 0;
    writeFailureCount_ = 0;
    consecutiveWriteFailures_ = 0;
    finalizeFailureCount_ = 0;
    lastHeaderFlushBytes_ = 0;
    didNotifyFirstWriteFailure_ = false;
    didNotifyWriteDegraded_ = false;
    recordingWriteDisabled_ = false;
    sizeLimitReached_ = false;
    resampler_.reset();
    // The result is remembered because finish chooses by it between updating the entry and
    // inserting it.
    enteredInIndex_ = catalog_.upsertBlocking(record);
    event("audioRecorder.start.done", {{"recordingID", idText}, {"path", path.string()}});
    return record;
}

// Cheap enough for a capture thread: it adds to a list and posts only once a second has gathered.
// With 10 ms buffers that is about one post per hundred calls.
void AudioSessionRecorder::append(AudioPCMBuffer buffer) {
    std::lock_guard lock(heldLock_);
    if (!accepting_) return;
    heldSeconds_ += buffer.duration();
    held_.push_back(std::move(buffer));
    if (heldSeconds_ >= handOffSeconds) handOnHeld();
}

// With heldLock_ held.
void AudioSessionRecorder::handOnHeld() {
    if (held_.empty()) return;
    // The exchange moves the held buffers into the task and leaves held_ empty, so each buffer is
    // posted once and in its order of arrival.
    queue_.post([this, buffers = std::exchange(held_, {})] {
        for (const auto& buffer : buffers) write(buffer);
    });
    heldSeconds_ = 0;
}

// Adds to a running total, so losses of 0.5 s and 0.25 s end as 0.75. The first test is written so
// that NaN fails it as well as zero and negative values; infinity is refused separately, since it
// would spoil the total for good.
void AudioSessionRecorder::noteLostAudio(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    std::lock_guard lock(heldLock_);
    if (!accepting_) return;
    queue_.post([this, seconds] {
        if (fd_ < 0 || !item_) return;
        item_->lostAudioSeconds = item_->lostAudioSeconds.value_or(0) + seconds;
        // Without an entry in the index the total stays in item_, and finish writes it when it
        // inserts the recording.
        if (enteredInIndex_) catalog_.updateExistingBlocking(*item_);
        event("audioRecorder.lostAudio",
              {{"recordingID", item_->id.uuidString()}, {"seconds", seconds}, {"totalSeconds", *item_->lostAudioSeconds}});
    });
}

// The last hand-off, the closed gate and the finish share one lock hold. Were finish posted after
// the lock is released, a start could slip in between and this stop would close the new file.
void AudioSessionRecorder::stop() {
    event("audioRecorder.stop.request");
    std::lock_guard lock(heldLock_);
    handOnHeld();
    accepting_ = false;
    queue_.post([this] { (void)finish(); });
}

Task<std::optional<RecordingMetadata>> AudioSessionRecorder::finishAndStop(Silence silence) {
    event("audioRecorder.stop.request", {{"mode", "await"}});
    {
        // Nothing appended after this reaches the writer, so the finish below comes after the last audio.
        std::lock_guard lock(heldLock_);
        handOnHeld();
        accepting_ = false;
    }
    // Capturing `silence` by reference holds because the parameter lives in the coroutine frame,
    // which stays until the awaited work is done.
    co_return co_await offload(queue_, [this, &silence] { return finish(silence); });
}

// Held audio has to be posted first, or the wait would miss up to a second of it. The empty task
// returns once everything queued ahead of it has run.
void AudioSessionRecorder::waitUntilIdle() {
    {
        std::lock_guard lock(heldLock_);
        handOnHeld();
    }
    queue_.sync([] {});
}

// Fixes the file's rate from the first usable buffer and brings later ones to it. If the first
// comes at 48000 and a later one at 44100, the later one goes through the resampler and the header
// stays at 48000. Buffers that reach the queue with no file open, or after writing was disabled,
// are dropped.
void AudioSessionRecorder::write(const AudioPCMBuffer& buffer) {
    if (recordingWriteDisabled_ || fd_ < 0 || !item_) return;
    auto samples = monoMix(buffer);
    if (samples.empty()) return;
    const double rate = buffer.format().sampleRate;
    if (!(rate >= 1)) return;  // a buffer without a usable rate cannot be placed in time
    if (observedSampleRate_ == 0) observedSampleRate_ = rate;
    if (rate == observedSampleRate_) {
        // Back at the file's rate: first hand out what the resampler still holds, in order.
        if (resampler_) writeSamples(resampler_->flush());
        writeSamples(samples);
        return;
    }
    // The file keeps its first rate; audio at another rate is converted to it so that it plays at its true speed.
    if (!resampler_) resampler_ = std::make_unique<MonoResampler>(static_cast<int>(observedSampleRate_));
    writeSamples(resampler_->process(samples, static_cast<int>(std::lround(rate))));
}

// Cuts the data at the size limit. With 4 bytes of room and 8 to write, 4 are written and writing
// stops; room for 5 also gives 4, so no sample is split. Data that fits exactly is no overflow,
// and the limit is then reported at the next samples.
void AudioSessionRecorder::writeSamples(std::span<const float> samples) {
    if (samples.empty() || recordingWriteDisabled_ || fd_ < 0) return;
    auto bytes = littleEndianPCM(samples);
    // The comparison guards the unsigned subtraction, which would wrap to a huge number if the
    // count ever passed the limit.
    const auto room = options_.maxDataBytes > static_cast<std::uint64_t>(dataByteCount_)
                          ? options_.maxDataBytes - static_cast<std::uint64_t>(dataByteCount_)
                          : 0;
    const bool overflows = bytes.size() > room;
    if (overflows) bytes.resize(static_cast<std::size_t>(room - room % 2));
    if (!bytes.empty() && !writePCM(bytes)) return;
    // Judged on the written bytes, not the floats: a sample too faint to reach one step of the
    // 16-bit scale becomes 0 and counts as silence. Once true it stays true for the recording,
    // which also spares the search.
    if (!heardSound_) heardSound_ = std::ranges::any_of(bytes, [](std::uint8_t byte) { return byte != 0; });
    if (overflows) {
        recordingWriteDisabled_ = true;
        sizeLimitReached_ = true;
        event("audioRecorder.write.sizeLimit", {{"recordingID", item_->id.uuidString()}, {"dataBytes", dataByteCount_}},
              true);
        notifyError(localized("录音已达到 WAV 文件的大小上限，已停止写入并保留目前已写入的录音。"));
    }
}

// The write offset comes from dataByteCount_, which grows only on success. After a failure that
// chunk is lost, and the next one is written at the same place, leaving no gap.
bool AudioSessionRecorder::writePCM(std::span<const std::uint8_t> bytes) {
    if (auto failure = files_->writeAt(fd_, bytes, WavHeader::byteSize + static_cast<std::uint64_t>(dataByteCount_))) {
        handleWriteFailure(*failure);
        return false;
    }
    dataByteCount_ += static_cast<std::int64_t>(bytes.size());
    consecutiveWriteFailures_ = 0;
    // The first data patches the header at once, which also brings in the observed rate. A failed
    // patch leaves lastHeaderFlushBytes_ as it was, so the next write tries again.
    if (lastHeaderFlushBytes_ == 0 || dataByteCount_ - lastHeaderFlushBytes_ >= options_.headerFlushIntervalBytes) {
        patchHeader("audioRecorder.patchHeader.failed");
    }
    const double fileRate = observedSampleRate_ > 0 ? observedSampleRate_ : initialSampleRate;
    // Time is counted from samples written, two bytes each: 3200 bytes at 16000 Hz add 1600 /
    // 16000 = 0.1 s.
    accumulatedDuration_ += static_cast<double>(bytes.size() / 2) / fileRate;
    item_->duration = accumulatedDuration_;
    return true;
}

// The first failure of a recording is reported, later ones only counted, so a bad disk does not
// flood the user. Writing stops after maxConsecutiveWriteFailures in a row; writePCM resets that
// run on success, so fail, success, fail, fail counts three in total but only two in a row and
// writing goes on.
void AudioSessionRecorder::handleWriteFailure(std::error_code error) {
    ++writeFailureCount_;
    ++consecutiveWriteFailures_;
    const auto fields = [&] {
        return nlohmann::json{{"recordingID", item_ ? item_->id.uuidString() : ""},
                              {"dataBytes", dataByteCount_},
                              {"writeFailureCount", writeFailureCount_},
                              {"consecutiveWriteFailures", consecutiveWriteFailures_},
                              {"error", error.message()}};
    };
    if (!didNotifyFirstWriteFailure_) {
        didNotifyFirstWriteFailure_ = true;
        event("audioRecorder.write.pcmBuffer.failed", fields(), true);
        notifyError(filled(localized("录音写入失败：%@"), StorageRefusal::cause(error)));
    }
    if (consecutiveWriteFailures_ >= maxConsecutiveWriteFailures) {
        recordingWriteDisabled_ = true;
        if (!didNotifyWriteDegraded_) {
            didNotifyWriteDegraded_ = true;
            auto degraded = fields();
            degraded["threshold"] = maxConsecutiveWriteFailures;
            event("audioRecorder.write.degraded", degraded, true);
            notifyError(localized("录音写入持续失败，已保留目前已写入的录音。"));
            if (onWriteFailed) {
                onWriteFailed(filled(localized("录音写入失败：%@。已保留目前已写入的录音。"), StorageRefusal::cause(error)));
            }
        }
    }
}

void AudioSessionRecorder::patchHeader(const char* failureContext) {
    // The narrowing of the byte count below relies on writeSamples, which keeps the data within
    // maxDataBytes.
    const auto rate = static_cast<std::uint32_t>(observedSampleRate_ > 0 ? observedSampleRate_ : initialSampleRate);
    const auto header = WavHeader{static_cast<std::uint32_t>(dataByteCount_), rate, 1, 16}.bytes();
    if (auto failure = files_->writeAt(fd_, header, 0)) {
        handleFinalizeFailure(failureContext, *failure);
        return;
    }
    lastHeaderFlushBytes_ = dataByteCount_;
}

// Shared by header patches, sync and close. None of them stops the recording, but one such failure
// is enough for finish to call the outcome degraded.
void AudioSessionRecorder::handleFinalizeFailure(const char* context, std::error_code error) {
    ++finalizeFailureCount_;
    event(context,
          {{"recordingID", item_ ? item_->id.uuidString() : ""},
           {"dataBytes", dataByteCount_},
           {"finalizeFailureCount", finalizeFailureCount_},
           {"error", error.message()}},
          true);
    notifyError(filled(localized("录音文件收尾失败：%@"), StorageRefusal::cause(error)));
}

// Closes the open recording on the writer queue. The resampler's remainder is written first, then
// the record is copied, because that write can still change the duration, the byte count and
// heardSound_.
std::optional<RecordingMetadata> AudioSessionRecorder::finish(Silence silence) {
    if (fd_ < 0 || !item_) {
        event("audioRecorder.stop.noActiveFile");
        return std::nullopt;
    }
    if (resampler_) {
        writeSamples(resampler_->flush());
        resampler_.reset();
    }
    RecordingMetadata record = *item_;
    // A file without any samples is discarded whatever `silence` says; that argument matters only
    // for a file that holds samples, all of them zero.
    if (dataByteCount_ == 0) return discardEmpty(record, "noAudio");
    if (!heardSound_ && silence == Silence::discard) return discardEmpty(record, "silenceOnly");
    record.endedAt = clock_.wallNow();
    // What the file holds, never the time the start and the stop lay apart.
    record.duration = accumulatedDuration_;

    // The final header goes in before the sync, so that the sync covers it along with the audio. A
    // failing step is reported and the remaining ones still run.
    patchHeader("audioRecorder.stop.patchHeader.failed");
    if (auto failure = files_->synchronize(fd_)) handleFinalizeFailure("audioRecorder.stop.synchronize.failed", *failure);
    if (auto failure = files_->close(fd_)) handleFinalizeFailure("audioRecorder.stop.close.failed", *failure);
    // Cleared even when close failed, so that the descriptor is not used or closed a second time.
    fd_ = -1;

    record.sampleRate =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(observedSampleRate_ > 0 ? observedSampleRate_ : initialSampleRate));
    record.channelCount = 1;
    record.audioFormat = "wav/pcm_s16le";
    std::error_code sizeError;
    // Measured after the close and including the header, so it is larger than dataByteCount_. If
    // the size cannot be read, the record keeps the value it had.
    const auto size = fs::file_size(record.filePath, sizeError);
    if (!sizeError) record.byteCount = static_cast<std::int64_t>(size);

    const bool degraded = writeFailureCount_ > 0 || finalizeFailureCount_ > 0 || sizeLimitReached_;
    // A recording deleted while it was written stays deleted; one the start could not enter is entered now.
    if (enteredInIndex_) {
        catalog_.updateExistingBlocking(record);
    } else {
        // A refusal is kept by the catalog; the stop shows it.
        catalog_.upsertBlocking(record);
    }
    const std::string idText = record.id.uuidString();
    event("audioRecorder.stop.done", {{"recordingID", idText},
                                      {"path", record.filePath},
                                      {"duration", record.duration},
                                      {"sampleRate", *record.sampleRate},
                                      {"byteCount", record.byteCount},
                                      {"dataBytes", dataByteCount_},
                                      {"outcome", degraded ? "degraded" : "complete"},
                                      {"writeFailureCount", writeFailureCount_},
                                      {"finalizeFailureCount", finalizeFailureCount_},
                                      {"writeDisabled", recordingWriteDisabled_}});
    if (degraded) {
        event("audioRecorder.stop.degraded",
              {{"recordingID", idText},
               {"path", record.filePath},
               {"writeFailureCount", writeFailureCount_},
               {"finalizeFailureCount", finalizeFailureCount_},
               {"writeDisabled", recordingWriteDisabled_},
               {"sizeLimitReached", sizeLimitReached_}},
              true);
    }
    // Called before item_ is reset, with the completed copy, which is also the value finish
    // returns.
    if (onFinished) onFinished(record);
    accumulatedDuration_ = 0;
    lastHeaderFlushBytes_ = 0;
    item_.reset();
    return record;
}

// Drops a recording that is not worth keeping. It returns nothing, so finish passes on the same
// answer as for no recording, and onDiscarded is called in place of onFinished. `record` is
// finish's own copy and stays valid when item_ is reset.
std::optional<RecordingMetadata> AudioSessionRecorder::discardEmpty(const RecordingMetadata& record,
                                                                   std::string_view reason) {
    (void)files_->close(fd_);
    fd_ = -1;
    // Its deletion also takes the log lines that named it, so the line saying why names it no more.
    (void)catalog_.deleteRecordingBlocking(record.id);
    // Also when the start could not enter it: the file is this recorder's own.
    std::error_code ignored;
    fs::remove(record.filePath, ignored);
    event("audioRecorder.stop.discarded", {{"reason", reason}});
    if (onDiscarded) onDiscarded(record);
    accumulatedDuration_ = 0;
    lastHeaderFlushBytes_ = 0;
    item_.reset();
    return std::nullopt;
}

void AudioSessionRecorder::notifyError(const std::string& text) {
    if (onError) onError(text);
}

void AudioSessionRecorder::event(std::string_view name, const nlohmann::json& fields, bool important,
                                 std::source_location site) const {
    if (runtimeEvent_) runtimeEvent_(name, fields, important, site);
}

}  // namespace lumenvale
