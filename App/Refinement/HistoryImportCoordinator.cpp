#include "App/Refinement/HistoryImportCoordinator.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <any>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "App/Recordings/RecordingAudioProbe.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Files/WriteAll.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string withDetail(std::string_view key, const std::string& detail) {
    std::string text = localized(key);
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

// The file's bytes into the open file `to`, with the system's own error of the step that failed: a full disk reads
// as one (the standard library's copy reports a write cut short as an I/O error). `writing` says whether the copy's
// side failed rather than the file's.
std::error_code copyContents(const fs::path& source, int to, bool& writing) {
    const auto lastError = [] { return std::error_code(errno, std::generic_category()); };
    writing = false;
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (from < 0) return lastError();
    std::error_code error;
    std::vector<char> buffer(1 << 20);
    while (!error) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) error = lastError();
        if (count <= 0) break;
        if (const int failed = writeAll(to, {buffer.data(), static_cast<std::size_t>(count)}); failed != 0) {
            error = std::error_code(failed, std::generic_category());
            writing = true;
        }
    }
    ::close(from);
    return error;
}

HistoryImportCoordinator::Notice incompleteNotice(const RecordingAudioProbe::Measure& measured) {
    using DurationTextFormatter::compact;
    using DurationTextFormatter::spoken;
    // Lengths said in whole seconds: the part missing is the difference of the two said, so the figures add up.
    const double stated = std::round(measured.statedDuration);
    const double held = std::round(measured.duration);
    if (measured.firstGapAt) {
        // The stated length, where there is one, tells the loss better than the skipped bytes' bit rate.
        const double missing = stated - held;
        const double lost = missing > 1.0 ? missing : measured.skippedSeconds;
        const std::string where = compact(*measured.firstGapAt);
        return {localized("音频已导入，但有一段损坏"),
                lost >= 1.0
                    ? localizedFormat(localized("这个文件在 %@ 处有损坏，约 %@的音频读不出来，已跳过。其余部分都已导入。"),
                                      {where, spoken(lost)})
                    : localizedFormat(localized("这个文件在 %@ 处有损坏，读不出来的一小段已跳过。其余部分都已导入。"),
                                      {where})};
    }
    return {localized("音频已导入，但不完整"),
            localizedFormat(localized("这个文件标明长 %@，实际只有 %@，缺少最后的 %@，可能没有下载或复制完整。已导入现有的部分。"),
                            {spoken(stated), spoken(held), spoken(stated - held)})};
}

// Copies the file's bytes into `copy`; the refusal to show when that fails.
std::optional<std::string> copyRefusal(AtomicFile& copy, RecordingCatalog& catalog,
                                       const RuntimeEventSink& runtimeEvent, const fs::path& source) {
    std::error_code error;
    bool writing = true;
    if (auto opened = copy.open()) {
        error = opened->code;
    } else {
        error = copyContents(source, copy.descriptor(), writing);
    }
    if (!error) return std::nullopt;
    const std::string reason = StorageRefusal::cause(error);
    if (runtimeEvent) {
        runtimeEvent("history.import.copyFailed", {{"source", source.string()}, {"error", reason}}, true,
                     std::source_location::current());
    }
    copy.discard();
    // A disk that refuses the copy is told as a session's recording tells it: the folder and what to do. The
    // file itself, or a copy too large for that disk, keeps the short cause.
    if (writing && error != std::errc::file_too_large) {
        return StorageRefusal::explain(catalog.paths().appSupportBase(), catalog.paths().recordingsDirectory(), error);
    }
    return withDetail("复制文件失败（%@）。", reason);
}

// The refusal to show when the copy does not decode to its end.
std::optional<std::string> decodeRefusal(const std::optional<RecordingAudioProbe::Measure>& measured,
                                         const std::string& decodeFailure, const RuntimeEventSink& runtimeEvent,
                                         const fs::path& source) {
    if (measured && measured->duration > 0 && decodeFailure.empty()) return std::nullopt;
    if (runtimeEvent && !decodeFailure.empty()) {
        runtimeEvent("history.import.decodeFailed",
                     {{"source", source.string()},
                      {"decodedSeconds", measured ? measured->duration : 0.0},
                      {"error", decodeFailure}},
                     true, std::source_location::current());
    }
    if (!measured || measured->duration <= 0) return localized("无法读取这个文件中的音频。");
    return withDetail("这个文件从 %@ 处起无法解码，可能已损坏，或中途改变了声道数等格式。请转换成完整的音频文件后再导入。",
                      DurationTextFormatter::compact(measured->duration));
}

// A file cut short (a download or copy that stopped) states more than it holds, and one damaged part-way has
// stretches the decoder skipped: what decodes is imported, and the person learns what is missing and where. A
// second's slack, as an encoder's count may differ a little.
void noteIfIncomplete(const RecordingAudioProbe::Measure& measured, const RuntimeEventSink& runtimeEvent,
                      const fs::path& source, std::optional<HistoryImportCoordinator::Notice>* incomplete) {
    const double missing = measured.statedDuration - measured.duration;
    if (!measured.firstGapAt && !(missing > 1.0)) return;
    if (runtimeEvent) {
        runtimeEvent("history.import.incomplete",
                     {{"source", source.string()},
                      {"decodedSeconds", measured.duration},
                      {"statedSeconds", measured.statedDuration},
                      {"firstGapSeconds", measured.firstGapAt.value_or(-1.0)},
                      {"skippedSeconds", measured.skippedSeconds}},
                     true, std::source_location::current());
    }
    if (incomplete != nullptr) *incomplete = incompleteNotice(measured);
}

}  // namespace

HistoryImportCoordinator::HistoryImportCoordinator(Environment environment)
    : environment_(std::move(environment)) {
    // The first saved transcript ends the transcribing state (and a failed one's failure); so does a refinement that
    // fails, which saves none.
    const auto markDone = [this](const std::any& payload) {
        if (const auto* id = std::any_cast<Uuid>(&payload)) markTranscribed(*id);
    };
    NotificationCenter& notifications = environment_.notifications;
    Executor& main = environment_.mainExecutor;
    transcriptObserver_ =
        notifications.addObserver(std::string(recordingTranscriptDidUpdate), main, [this](const std::any& payload) {
            const auto* id = std::any_cast<Uuid>(&payload);
            if (id == nullptr) return;
            markTranscribed(*id);
            auto failed = failedTranscriptionIDs_.get();
            if (failed.erase(*id) > 0) failedTranscriptionIDs_.set(std::move(failed));
        });
    refinementFailureObserver_ = notifications.addObserver(std::string(recordingRefinementDidFail), main, markDone);
    transcriptionFailureObserver_ =
        notifications.addObserver(std::string(recordingTranscriptionDidFail), main, [this](const std::any& payload) {
            const auto* id = std::any_cast<Uuid>(&payload);
            if (id == nullptr) return;
            auto failed = failedTranscriptionIDs_.get();
            if (failed.insert(*id).second) failedTranscriptionIDs_.set(std::move(failed));
        });
}

void HistoryImportCoordinator::importAudio() {
    const auto source =
        environment_.panel.runOpenPanel({localized("导入音频"), localized("导入"), FilePanel::ContentType::audio});
    if (!source) return;
    const double now = environment_.clock.wallNow();
    const Settings settings = currentSettings();
    // In the entry from its first save: an import a quit or a crash cuts short is transcribed by the next run.
    const RecordingTranscription owed{RecordingTranscription::State::pending, settings.selectedRecognitionOptionID,
                                      settings.translationBackend, settings.translationTargetLanguage};
    spawn(environment_.mainExecutor,
          [this, alive = liveness_.token(), source = *source, now, owed, &worker = environment_.worker,
           &catalog = environment_.catalog, runtimeEvent = environment_.runtimeEvent,
           report = environment_.report]() -> Task<> {
              std::optional<Notice> incomplete;
              auto outcome = co_await offload(
                  worker, [&] { return makeRecording(catalog, runtimeEvent, source, now, &incomplete); });
              if (auto* refused = std::get_if<std::string>(&outcome)) {
                  if (report) report({localized("无法导入音频"), *refused});
                  co_return;
              }
              std::get<RecordingMetadata>(outcome).transcription = owed;
              co_await catalog.upsert(std::get<RecordingMetadata>(outcome));
              if (incomplete && report) report(*incomplete);
              if (const WeakToken::Lock lock = alive.lock()) finishImport(std::get<RecordingMetadata>(outcome));
          });
}

HistoryImportCoordinator::ImportOutcome HistoryImportCoordinator::makeRecording(RecordingCatalog& catalog,
                                                                                const RuntimeEventSink& runtimeEvent,
                                                                                const fs::path& source, double now,
                                                                                std::optional<Notice>* incomplete) {
    const Uuid id = Uuid::random();
    if (catalog.prepareDirectoriesBlocking()) return localized("无法创建录音文件夹。");
    std::string extension = source.extension().string();
    extension = extension.empty() ? "m4a" : extension.substr(1);
    const fs::path destination = catalog.paths().recordingsDirectory() / (id.uuidString() + "." + extension);

    // Copied under a temporary name the start's sweep removes, and given the recording's name only once whole:
    // a kill during a long copy or its decoding leaves nothing behind.
    AtomicFile copy(destination);
    if (auto refused = copyRefusal(copy, catalog, runtimeEvent, source)) return std::move(*refused);

    // Decoded to the end: a file that breaks off part-way would be listed with the length before the break and
    // leave a transcription that cannot finish.
    std::string decodeFailure;
    const auto measured =
        RecordingAudioProbe::measure(copy.temporary(), RecordingAudioProbe::Decode::always, &decodeFailure);
    if (auto refused = decodeRefusal(measured, decodeFailure, runtimeEvent, source)) {
        copy.discard();
        return std::move(*refused);
    }
    const double rate = static_cast<double>(measured->sampleRate);
    const double duration = measured->duration;
    noteIfIncomplete(*measured, runtimeEvent, source, incomplete);
    if (const auto failed = copy.commit()) {
        if (runtimeEvent) {
            runtimeEvent("history.import.copyFailed", {{"source", source.string()}, {"error", failed->message}}, true,
                         std::source_location::current());
        }
        return StorageRefusal::explain(catalog.paths().appSupportBase(), catalog.paths().recordingsDirectory(),
                                       failed->code);
    }

    RecordingMetadata recording;
    recording.id = id;
    recording.startedAt = now;
    recording.endedAt = now + duration;
    recording.filePath = destination.string();
    recording.duration = duration;
    recording.byteCount = measured->byteCount;
    recording.audioFormat = lowercased(extension);
    recording.sampleRate = static_cast<std::int64_t>(rate);
    recording.channelCount = measured->channelCount;
    recording.note = source.stem().string();
    return recording;
}

void HistoryImportCoordinator::event(std::string_view name, const nlohmann::json& fields,
                                     std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, false, site);
}

// Runs once the entry is in the index.
void HistoryImportCoordinator::finishImport(const RecordingMetadata& recording) {
    if (!startTranscription(recording.id, recording.filePath, currentSettings())) {
        spawn(environment_.mainExecutor, environment_.catalog.setTranscription(recording.id, std::nullopt));
    }
    event("history.import.created", {{"recordingID", recording.id.uuidString()},
                                     {"durationSeconds", static_cast<std::int64_t>(recording.duration)},
                                     {"format", recording.audioFormat.value_or("")}});
    environment_.notifications.post(std::string(historyImportSelectRecording), recording.id);
}

HistoryImportCoordinator::Settings HistoryImportCoordinator::currentSettings() const {
    return environment_.settings ? environment_.settings() : Settings{};
}

bool HistoryImportCoordinator::startTranscription(const Uuid& recordingID, const std::string& audioPath,
                                                  const Settings& settings) {
    const auto option = ModelCatalog::recognitionOption(settings.selectedRecognitionOptionID);
    std::error_code error;
    if (audioPath.empty() || !option || !fs::exists(audioPath, error) || !environment_.scheduleRefinement) {
        event("history.import.transcribeUnavailable", {{"recordingID", recordingID.uuidString()}});
        return false;
    }
    const HistoryRefinementService::Request request{recordingID,
                                                    audioPath,
                                                    option->id,
                                                    option->engine.localeIdentifier,
                                                    settings.translationBackend,
                                                    settings.translationTargetLanguage};
    auto ids = transcribingIDs_.get();
    ids.insert(recordingID);
    transcribingIDs_.set(std::move(ids));
    auto failed = failedTranscriptionIDs_.get();
    if (failed.erase(recordingID) > 0) failedTranscriptionIDs_.set(std::move(failed));
    environment_.scheduleRefinement(request);
    return true;
}

bool HistoryImportCoordinator::transcribeAgain(const Uuid& recordingID, const std::string& audioPath) {
    if (transcribingIDs_.get().contains(recordingID)) return false;
    if (!startTranscription(recordingID, audioPath, currentSettings())) return false;
    event("history.transcribeAgain", {{"recordingID", recordingID.uuidString()}});
    return true;
}

Task<void> HistoryImportCoordinator::resumeOwedTranscriptions() {
    const WeakToken alive = liveness_.token();
    RecordingCatalog& catalog = environment_.catalog;
    const auto entries = co_await catalog.load();
    RecordingCatalog::TranscriptionChanges settled;
    if (const WeakToken::Lock lock = alive.lock()) {
        settled = resume(entries);
    } else {
        co_return;
    }
    // Nothing can be done for these: the next start need not look again. One save for them all.
    co_await catalog.setTranscriptions(std::move(settled));
}

RecordingCatalog::TranscriptionChanges HistoryImportCoordinator::resume(const std::vector<RecordingMetadata>& entries) {
    const Settings current = currentSettings();
    RecordingCatalog::TranscriptionChanges settled;
    const auto drop = [&](const Uuid& id) { settled.emplace_back(id, std::nullopt); };
    // Published once for the whole index: one change per failed entry would copy the set each time.
    std::vector<Uuid> failedNow;
    for (const auto& entry : entries) {
        if (!entry.transcription) continue;
        const RecordingTranscription& owed = *entry.transcription;
        switch (owed.state) {
            case RecordingTranscription::State::cancelled:
                if (environment_.progress != nullptr) environment_.progress->markCancelled(entry.id);
                break;
            case RecordingTranscription::State::failed:
                failedNow.push_back(entry.id);
                break;
            case RecordingTranscription::State::pending: {
                // A session a crash ended carries no choices of its own: it is refined as a stopped one is now.
                Settings settings = current;
                if (!owed.recognitionOptionID.empty()) {
                    settings.selectedRecognitionOptionID = owed.recognitionOptionID;
                    settings.translationBackend = owed.translationBackend;
                    settings.translationTargetLanguage = owed.translationTargetLanguage;
                } else if (!current.refinesStoppedSessions) {
                    drop(entry.id);
                    break;
                }
                // An option gone since falls back to the one chosen now.
                if (!ModelCatalog::recognitionOption(settings.selectedRecognitionOptionID)) {
                    settings.selectedRecognitionOptionID = current.selectedRecognitionOptionID;
                }
                std::error_code error;
                if (!fs::exists(entry.filePath, error)) {
                    // Never done now: said, in the log and on its row, so the person asking where it went finds why.
                    if (environment_.runtimeEvent) {
                        environment_.runtimeEvent(transcriptionAudioMissingEvent,
                                                  {{"recordingID", entry.id.uuidString()}, {"path", entry.filePath}},
                                                  true, std::source_location::current());
                    }
                    RecordingTranscription failed = owed;
                    failed.state = RecordingTranscription::State::failed;
                    failed.audioMissing = true;
                    settled.emplace_back(entry.id, failed);
                    failedNow.push_back(entry.id);
                    break;
                }
                event("history.transcription.resume", {{"recordingID", entry.id.uuidString()}});
                if (!startTranscription(entry.id, entry.filePath, settings)) drop(entry.id);
                break;
            }
        }
    }
    auto failed = failedTranscriptionIDs_.get();
    const std::size_t failedBefore = failed.size();
    failed.insert(failedNow.begin(), failedNow.end());
    if (failed.size() != failedBefore) failedTranscriptionIDs_.set(std::move(failed));
    return settled;
}

bool HistoryImportCoordinator::cancelTranscription(const Uuid& recordingID) {
    if (!transcribingIDs_.get().contains(recordingID) || !environment_.cancelRefinement) return false;
    if (!environment_.cancelRefinement(recordingID)) return false;
    event("history.import.cancelled", {{"recordingID", recordingID.uuidString()}});
    return true;
}

void HistoryImportCoordinator::markTranscribed(const Uuid& recordingID) {
    auto ids = transcribingIDs_.get();
    if (ids.erase(recordingID) == 0) return;
    transcribingIDs_.set(std::move(ids));
}

}  // namespace lumenvale
