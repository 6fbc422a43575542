#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// A long recording is transcribed in pieces, each on a decoder of its own, and the pieces' results are joined on the
// recording's clock. Pieces meet in a pause the speaker makes, found by the pause measure the live road uses, where
// an utterance would end anyway. Where no pause lies near enough, the seam is forced: both pieces then hear a few
// seconds past it, and the join takes each word from the piece that heard it whole, at a boundary between words
// both pieces agree on, so no word is lost or said twice.
namespace FileTranscriptionPieces {

struct Options {
    // The length a piece aims at; nothing shorter than twice minPieceSeconds is cut.
    double pieceSeconds = 0;  // 0: chosen from the length and the decoders
    double minPieceSeconds = 30;
    double maxPieceSeconds = 240;
    // A seam is looked for this far either side of where a piece would end.
    double pauseSearchSeconds = 8;
    // The shortest quiet a seam may lie in: longer than the quiet that ends an utterance, so a decoder would have
    // ended one there too.
    double minSeamPauseSeconds = 0.5;
    // How far the two pieces of a forced seam each hear past it.
    double seamOverlapSeconds = 3;
};

struct Seam {
    double time = 0;  // seconds from the start of the recording
    bool forced = false;
};

struct Piece {
    double start = 0;  // the piece's own audio
    double end = 0;
    double decodeStart = 0;  // with what it hears past forced seams
    double decodeEnd = 0;
};

// The length of piece to aim at for a recording of `seconds` heard by `decoders` at once: a few pieces a decoder,
// so one that meets dense speech does not keep the others waiting, within the options' bounds.
double pieceSecondsFor(double seconds, std::size_t decoders, const Options& options);

// Where the pieces of `path` meet: seams near every multiple of `pieceSeconds` before `seconds`. Reads only the audio
// around each. Throws when the file cannot be read.
std::vector<Seam> findSeams(const std::filesystem::path& path, double seconds, double pieceSeconds,
                            const Options& options);

// The pieces between the seams, from 0 to `seconds`.
std::vector<Piece> pieces(const std::vector<Seam>& seams, double seconds, const Options& options);

// Results of one piece, in the order it gave them, timed on the recording's clock.
struct TimedResult {
    SpeechTranscriptionResult result;
    double receivedAt = 0;
    friend bool operator==(const TimedResult&, const TimedResult&) = default;
};

// The pieces' results as one decoder's, in order: at a forced seam each side keeps the words of its own side of a
// boundary between words both heard (or of the seam itself, a word said twice across it kept once).
std::vector<TimedResult> join(std::vector<std::vector<TimedResult>> pieceResults, const std::vector<Seam>& seams,
                              const Options& options);

}  // namespace FileTranscriptionPieces

}  // namespace lumenvale
