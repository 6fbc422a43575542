#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Speech/FileTranscriptionPieces.hpp"

namespace lumenvale {

// The pieces of one recording's transcription heard so far, kept on disk as each ends, so that a transcription a
// quit or a crash cut short goes on from them and loses at most the pieces in flight. One file: a first line naming
// what is transcribed (the audio's path and size, the locale), then a line for each piece heard, flushed before the
// next piece is taken. A line a crash cut short, or a file of another transcription, is not read. Its methods may be
// called from several threads; they read and write the disk.
class FileTranscriptionPieceStore {
public:
    struct Subject {
        std::string audioPath;
        std::uintmax_t audioBytes = 0;
        std::string localeIdentifier;
    };

    FileTranscriptionPieceStore(std::filesystem::path file, Subject subject);

    // Reads what an earlier transcription of the same subject kept; a file of another subject is removed.
    void open();
    // What was heard of the piece that starts and ends where `piece` does; none when it was not.
    std::optional<std::vector<FileTranscriptionPieces::TimedResult>> heard(const FileTranscriptionPieces::Piece& piece) const;
    // Appends the piece and flushes it to the disk. False when it could not be kept (the transcription goes on; only a
    // resume would hear the piece again).
    bool keep(const FileTranscriptionPieces::Piece& piece, const std::vector<FileTranscriptionPieces::TimedResult>& results);
    // The transcription ended (done, failed, or cancelled by the person): nothing is left to go on from.
    void remove();
    // Pieces read by open().
    std::size_t earlierPieces() const;

private:
    struct Kept {
        double decodeStart = 0;
        double decodeEnd = 0;
        std::vector<FileTranscriptionPieces::TimedResult> results;
    };

    std::string subjectLine() const;

    const std::filesystem::path file_;
    const Subject subject_;
    mutable std::mutex mutex_;
    std::vector<Kept> kept_;
    std::size_t earlier_ = 0;
    bool headerWritten_ = false;
};

}  // namespace lumenvale
