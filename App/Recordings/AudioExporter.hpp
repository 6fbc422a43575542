#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "App/Desktop/FilePanel.hpp"
#include "App/Recordings/AudioExportError.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Turns a recording into an M4A file: AAC, 16 kHz, mono, 32 kbit/s.
namespace AudioExporter {

using ExportError = AudioExportError;

// What a transcode in flight tells and is told: `advanced` with the fraction of the source done (0…1, on the
// transcode's thread, each whole percent once), and `cancelled`, read between chunks: set, the transcode stops
// and fails with `cancelled`, leaving the destination as it was.
struct Progress {
    std::function<void(double fraction)> advanced;
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// Re-encodes any audio file FFmpeg reads into the M4A format above, blocking the calling thread. The file is
// written beside the destination under a temporary name and renamed over it only when complete, so a failure
// leaves an existing destination as it was and nothing half-written behind; the source is only read. A
// destination that is the source itself is refused. Nothing on success.
std::optional<ExportError> transcodeToM4ANow(const std::filesystem::path& source,
                                             const std::filesystem::path& destination, const Progress& progress = {});

// The same on the transcode's own serial queue "Lumenvale.audio.m4aWriter"; the awaiting task resumes on its
// executor when the file is complete or the transcode failed.
Task<std::optional<ExportError>> transcodeToM4A(std::filesystem::path source, std::filesystem::path destination,
                                                Progress progress = {});

using ExportResult = std::variant<std::filesystem::path, ExportError>;

// Asks for a destination with the save panel and transcodes the recording into it. Called on the main thread;
// returns once the panel closed. A missing source reports `missingSource` at once and shows no panel; a cancelled
// panel calls neither callback. `onExportStarted` runs when a destination was chosen and answers how the transcode
// reports and is cancelled; its `advanced` and `completion` run on `mainExecutor`, the latter with the destination
// or the error (`cancelled` when the person stopped it).
void exportAudio(FilePanel& panel, Executor& mainExecutor, const std::string& sourcePath, double startedAt,
                 const std::optional<std::string>& note, std::function<Progress()> onExportStarted,
                 std::function<void(const ExportResult&)> completion);

// The note trimmed, its runs of white space made one space and / \ ? % * | " < > : removed; when nothing is left,
// the start time as "2025年3月4日09时05分07秒" in local time. Followed by "." and `ext`.
std::string suggestedFilename(double startedAt, const std::optional<std::string>& note, std::string_view ext);

}  // namespace AudioExporter

}  // namespace lumenvale
