/*
 * Transcodes a recording chunk by chunk and runs the save-panel flow around it. exportAudio checks
 * the source, asks for a destination and spawns a task, which awaits transcodeToM4A; that runs the
 * blocking transcodeToM4ANow on its own queue. There the reader delivers samples already in the
 * export format, the writer encodes them into the descriptor of an AtomicFile, and the commit at
 * the end puts the result in place. Failures travel back as values, an empty optional meaning
 * success.
 */
#include "App/Recordings/AudioExporter.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "App/Recordings/HistoryDateFormatter.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/M4AFileWriter.hpp"

namespace lumenvale::AudioExporter {
namespace {

using Kind = AudioExportError::Kind;

constexpr int exportSampleRate = 16000;
constexpr int exportChannels = 1;
constexpr std::int64_t exportBitRate = 32000;
constexpr std::size_t chunkFrames = 8192;

// std::filesystem::equivalent compares the files themselves, so it also sees through links.
// Comparing the resolved paths is the fallback when it reports no match or an error.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error) && !error;
}

// What a person reads of a writer's failure: the system's cause in Chinese (a full disk), else the library's words.
std::string writerFailure(const M4AFileWriter& writer) {
    if (writer.systemError()) return StorageRefusal::cause(writer.systemError());
    return writer.errorMessage().empty() ? localized("写入失败") : writer.errorMessage();
}

std::optional<ExportError> encode(AudioFileReader& reader, M4AFileWriter& writer, const Progress& progress) {
    std::vector<float> chunk(chunkFrames * exportChannels);
    std::int64_t decoded = 0;
    const std::int64_t total = reader.frameCount();
    // Starts below zero so that 0 percent is reported too. With 1,600,000 frames in total, the
    // first chunk of 8192 gives 0.5 percent and reports, the second gives 1.02 and reports, and
    // the third gives 1.5, still 1 as a whole number, and stays silent.
    int reported = -1;
    // A read of zero frames ends the loop at the end of the source and on a failure alike; the
    // check of reader.failed() after the loop tells them apart.
    while (const std::size_t frames = reader.read(chunk)) {
        if (progress.cancelled && progress.cancelled->load()) return ExportError{Kind::cancelled, {}};
        decoded += static_cast<std::int64_t>(frames);
        if (!writer.write(std::span(chunk.data(), frames * exportChannels))) {
            return ExportError{Kind::cannotCreateWriter, writerFailure(writer)};
        }
        if (progress.advanced && total > 0) {
            // Capped at 1 in case more frames arrive than frameCount announced.
            const double fraction = std::min(1.0, static_cast<double>(decoded) / static_cast<double>(total));
            if (const int percent = static_cast<int>(fraction * 100); percent != reported) {
                reported = percent;
                progress.advanced(fraction);
            }
        }
    }
    // Catches a cancel set after the last check inside the loop. The flag is not read again after
    // this, so a cancel during finish or commit comes too late.
    if (progress.cancelled && progress.cancelled->load()) return ExportError{Kind::cancelled, {}};
    // A track that claims audio but yields none is a read failure, not an empty recording.
    if (reader.failed() || (decoded == 0 && reader.frameCount() > 0)) {
        return ExportError{Kind::cannotCreateReader,
                           reader.errorMessage().empty() ? localized("读取失败") : reader.errorMessage()};
    }
    if (!writer.finish()) {
        return ExportError{Kind::cannotCreateWriter, writerFailure(writer)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ExportError> transcodeToM4ANow(const std::filesystem::path& source,
                                             const std::filesystem::path& destination, const Progress& progress) {
    // Tested before anything is opened, because the commit would replace the recording with its
    // own transcode.
    if (sameFile(source, destination)) return ExportError{Kind::exportFailed, localized("目标文件就是录音本身。")};

    AudioFileReader::OpenError openError{};
    auto reader = AudioFileReader::open(source, AudioFormat{exportSampleRate, exportChannels}, &openError);
    if (!reader) {
        if (openError.kind == AudioFileReader::OpenError::Kind::noAudioTrack)
            return ExportError{Kind::noAudioTrack, {}};
        return ExportError{Kind::cannotCreateReader, openError.message};
    }

    AtomicFile file(destination);
    if (auto error = file.open()) return ExportError{Kind::cannotCreateWriter, StorageRefusal::cause(error->code)};
    std::string writerError;
    auto writer = M4AFileWriter::create(file.descriptor(), {exportSampleRate, exportChannels, exportBitRate},
                                        &writerError);
    if (!writer) return ExportError{Kind::cannotCreateWriter, writerError};
    if (auto failure = encode(*reader, *writer, progress)) return failure;
    // The writer works on the descriptor that `file` owns, so it is destroyed before the commit.
    // On the early returns the declaration order does the same: the writer goes first.
    writer.reset();
    if (auto error = file.commit()) return ExportError{Kind::exportFailed, StorageRefusal::cause(error->code)};
    return std::nullopt;
}

Task<std::optional<ExportError>> transcodeToM4A(std::filesystem::path source, std::filesystem::path destination,
                                                Progress progress) {
    SerialQueue queue("Lumenvale.audio.m4aWriter");
    // Capturing by reference works because the queue and the parameters live in this coroutine's
    // frame, which stays until the offloaded call has finished.
    co_return co_await offload(queue, [&] { return transcodeToM4ANow(source, destination, progress); });
}

void exportAudio(FilePanel& panel, Executor& mainExecutor, const std::string& sourcePath, double startedAt,
                 const std::optional<std::string>& note, std::function<Progress()> onExportStarted,
                 std::function<void(const ExportResult&)> completion) {
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(sourcePath, error)) {
        if (completion) completion(ExportError{Kind::missingSource, {}});
        return;
    }
    const auto destination = panel.runSavePanel(
        {localized("导出录音"), suggestedFilename(startedAt, note, "m4a"), FilePanel::ContentType::mpeg4Audio, true});
    if (!destination) return;
    // Without onExportStarted the empty Progress neither reports nor can be cancelled.
    Progress progress = onExportStarted ? onExportStarted() : Progress{};
    if (progress.advanced) {
        // Told on the main executor, as the caller's other callbacks are.
        progress.advanced = [&mainExecutor, advanced = std::move(progress.advanced)](double fraction) {
            // The callback is copied into each posted call, which may run after the transcode has
            // dropped its Progress. The executor is held by reference and must outlive the export.
            mainExecutor.post([advanced, fraction] { advanced(fraction); });
        };
    }
    spawn(mainExecutor,
          [source = std::filesystem::path(sourcePath), destination = *destination, progress = std::move(progress),
           completion = std::move(completion)]() -> Task<> {
              auto failure = co_await transcodeToM4A(source, destination, progress);
              if (!completion) co_return;
              if (failure)
                  completion(*failure);
              else
                  completion(destination);
          });
}

// The note " a/b  c " with "m4a" gives "ab c.m4a". The stem is trimmed again after the loop
// because a removal can leave a space at the edge: "? a" first becomes " a".
std::string suggestedFilename(double startedAt, const std::optional<std::string>& note, std::string_view ext) {
    std::string stem;
    if (note) {
        bool inWhiteSpace = false;
        for (const auto& character : UnicodeText::characters(UnicodeText::trimmed(*note))) {
            if (character.whiteSpace) {
                if (!inWhiteSpace) stem += ' ';
                inWhiteSpace = true;
                continue;
            }
            inWhiteSpace = false;
            static constexpr std::string_view unsafe = "/\\?%*|\"<>:";
            // The removed characters are all single bytes, so a longer character is kept whole
            // without a search.
            if (character.text.size() != 1 || unsafe.find(character.text[0]) == std::string_view::npos)
                stem += character.text;
        }
    }
    // A note of nothing but removed characters names no file: never a bare ".m4a", which would be hidden.
    stem = std::string(UnicodeText::trimmed(stem));
    if (stem.empty()) stem = HistoryDateFormatter(localized("yyyy年M月d日HH时mm分ss秒")).text(startedAt);
    return stem + "." + std::string(ext);
}

}  // namespace lumenvale::AudioExporter
