#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "App/Recordings/RecordingMetadata.hpp"

namespace lumenvale {

// Makes the recording index again from what is on disk when the stored one cannot be trusted whole: every audio
// file of the Recordings folder comes back as an entry. Only reads; the caller saves.
namespace RecordingIndexRebuild {

struct Sources {
    std::filesystem::path recordingsDirectory;
    std::filesystem::path transcriptsDirectory;
    // Entries that decoded from the index: kept as they are.
    std::vector<RecordingMetadata> readable;
    // What damaged bytes and kept-aside copies still tell of entries that did not decode (identifier, start, note),
    // matched to the files by their names.
    std::vector<RecordingMetadata> remembered;
    // Told after each file of the Recordings folder was looked at: how many, of how many.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct Result {
    std::vector<RecordingMetadata> entries;  // newest first
    std::size_t recovered = 0;               // entries the readable ones did not hold
};

Result rebuild(const Sources& sources);

// Every object in `bytes` with an identifier and a file path that is whole where it stands, wherever the damage
// lies; read field by field where the whole does not decode, so a field of the wrong type costs only itself.
std::vector<RecordingMetadata> remembered(std::string_view bytes);

// Renames each file of the Recordings folder whose name is not valid UTF-8, which no index can name: every byte
// that is not part of a valid character becomes the Latin-1 character of that value (most such names were
// written in Latin-1), the rest stays. A file of that new name already there keeps the old one. Returns how many
// were renamed.
std::size_t giveFilesNamesTheIndexCanHold(const std::filesystem::path& recordingsDirectory);

// Completes the header of every session WAV of the Recordings folder that a crash left shorter than the audio it
// holds, so the audio plays to its last sample whatever the index knows of it.
void completeSessionWavHeaders(const std::filesystem::path& recordingsDirectory);

// Whether a file of the Recordings folder belongs to the recording `id`: an import is named by the whole
// identifier, a session by its start and the identifier's first eight digits.
bool fileNameBelongsTo(std::string_view fileName, const Uuid& id);

}  // namespace RecordingIndexRebuild

}  // namespace lumenvale
