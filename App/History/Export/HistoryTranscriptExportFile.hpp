#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "App/History/Export/HistoryTranscriptExportError.hpp"

namespace lumenvale {

// Writing an exported transcript where the user chose.
namespace HistoryTranscriptExportFile {

// Whether `destination` is one of the history's own files under `appSupportBase`: the index recordings.json or
// anything below Recordings, Transcripts or Diagnostics. Symbolic links are resolved on both sides, so a link to
// a library file, or a path through a linked folder, is recognised.
bool isLibraryFile(const std::filesystem::path& destination, const std::filesystem::path& appSupportBase);

// Refuses a library file; otherwise writes `bytes` beside the destination and renames them over it, so a failure
// leaves the user's old file as it was. Nothing on success.
std::optional<HistoryTranscriptExportError> write(const std::filesystem::path& destination, std::string_view bytes,
                                                  const std::filesystem::path& appSupportBase);

}  // namespace HistoryTranscriptExportFile

}  // namespace lumenvale
