/*
 * Keeps the transcription results of one audio file's pieces on disk, so that a later run can take
 * them up again. The file holds one JSON value per line: first the subject (path, size and
 * language), then one line per piece. Opening loads the pieces into memory if the subject matches,
 * lookups are answered from memory, and keeping a piece appends to the file before memory. Open
 * comes first: without it, the first piece kept replaces an existing file. One mutex guards the
 * loaded pieces, the count and the header flag, and keeps file operations of this object from
 * overlapping.
 */
#include "App/Refinement/FileTranscriptionPieceStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <utility>

#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Files/WriteAll.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using TimedResult = FileTranscriptionPieces::TimedResult;

// Hours of speech in pieces of a few minutes: far below this.
constexpr std::uint64_t maxFileBytes = 256ull * 1024 * 1024;
// A piece is the same piece when it starts and ends within this of the other.
constexpr double sameTime = 1e-6;

nlohmann::json encodeResult(const TimedResult& timed) {
    nlohmann::json runs = nlohmann::json::array();
    for (const auto& run : timed.result.runs) {
        nlohmann::json encoded = {{"text", run.text}};
        // Range and confidence are left out when unset rather than written as null; decodeResult
        // takes a missing key as unset.
        if (run.audioTimeRange) encoded["range"] = {run.audioTimeRange->start, run.audioTimeRange->end};
        if (run.confidence) encoded["confidence"] = *run.confidence;
        runs.push_back(std::move(encoded));
    }
    return {{"at", timed.receivedAt},
            {"final", timed.result.isFinal},
            {"alternatives", timed.result.alternatives},
            {"runs", std::move(runs)}};
}

// Throws on anything but what encodeResult wrote.
TimedResult decodeResult(const nlohmann::json& encoded) {
    TimedResult timed;
    timed.receivedAt = encoded.at("at").get<double>();
    timed.result.isFinal = encoded.at("final").get<bool>();
    timed.result.alternatives = encoded.at("alternatives").get<std::vector<std::string>>();
    for (const auto& run : encoded.at("runs")) {
        SpeechTranscriptionRun decoded;
        decoded.text = run.at("text").get<std::string>();
        // Looked up with find because absence is allowed here; at() would throw and cost the whole
        // piece.
        if (const auto range = run.find("range"); range != run.end()) {
            decoded.audioTimeRange = SpeechAudioTimeRange{range->at(0).get<double>(), range->at(1).get<double>()};
        }
        if (const auto confidence = run.find("confidence"); confidence != run.end()) {
            decoded.confidence = confidence->get<double>();
        }
        timed.result.runs.push_back(std::move(decoded));
    }
    return timed;
}

bool appendFlushed(const fs::path& file, const std::string& line) {
    // O_APPEND puts each write at the end of the file, and O_NOFOLLOW makes the open fail if the
    // file's name is a link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) return false;
    bool written = writeAll(fd, line) == 0 && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after a failed write; its own failure counts
    // as well.
    written = ::close(fd) == 0 && written;
    return written;
}

}  // namespace

FileTranscriptionPieceStore::FileTranscriptionPieceStore(fs::path file, Subject subject)
    : file_(std::move(file)), subject_(std::move(subject)) {}

// Compared byte for byte in open, which works because nlohmann::json sorts object keys: the same
// subject gives the same text.
std::string FileTranscriptionPieceStore::subjectLine() const {
    return nlohmann::json{{"audioPath", subject_.audioPath},
                          {"audioBytes", subject_.audioBytes},
                          {"locale", subject_.localeIdentifier}}
        .dump();
}

void FileTranscriptionPieceStore::open() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    earlier_ = 0;
    headerWritten_ = false;
    // Behind a folder that is not real the store starts empty and the file is left untouched.
    if (!DataFolder::isReal(file_.parent_path())) return;
    const auto bytes = readWholeFile(file_, maxFileBytes, FinalLink::refuse);
    if (!bytes) return;
    std::istringstream lines(*bytes);
    std::string line;
    // Reaching the end of the file while reading the header means its newline is missing, so a
    // header cut short is discarded like a foreign one.
    if (!std::getline(lines, line) || lines.eof() || line != subjectLine()) {
        // Another file, another length, another language: nothing of it applies.
        std::error_code ignored;
        fs::remove(file_, ignored);
        return;
    }
    headerWritten_ = true;
    // A line is whole only with its newline: the last one a crash cut short has none.
    while (std::getline(lines, line) && !lines.eof()) {
        const auto parsed = Json::parse(line);
        // A damaged line costs only its own piece; the lines after it are still read.
        if (!parsed || !parsed->is_object()) continue;
        try {
            Kept piece{parsed->at("decodeStart").get<double>(), parsed->at("decodeEnd").get<double>(), {}};
            for (const auto& result : parsed->at("results")) piece.results.push_back(decodeResult(result));
            // Added only after every result has decoded, so a piece is never loaded in part.
            kept_.push_back(std::move(piece));
        } catch (const nlohmann::json::exception&) {
            continue;
        }
    }
    // Counts what this open found; pieces kept later do not raise it, and remove leaves it as it
    // is.
    earlier_ = kept_.size();
}

std::optional<std::vector<TimedResult>> FileTranscriptionPieceStore::heard(
    const FileTranscriptionPieces::Piece& piece) const {
    std::lock_guard lock(mutex_);
    for (const auto& kept : kept_) {
        // Times are compared with a tolerance: 12.0 and 12.0000005 match, 12.0 and 12.00001 do
        // not. If a piece was kept twice, the earlier one is returned.
        if (std::abs(kept.decodeStart - piece.decodeStart) < sameTime &&
            std::abs(kept.decodeEnd - piece.decodeEnd) < sameTime) {
            return kept.results;
        }
    }
    return std::nullopt;
}

bool FileTranscriptionPieceStore::keep(const FileTranscriptionPieces::Piece& piece,
                                       const std::vector<TimedResult>& results) {
    nlohmann::json encoded = {{"decodeStart", piece.decodeStart},
                              {"decodeEnd", piece.decodeEnd},
                              {"results", nlohmann::json::array()}};
    // Encoding the results touches no shared state, so it is done before the lock is taken.
    for (const auto& result : results) encoded["results"].push_back(encodeResult(result));
    std::lock_guard lock(mutex_);
    std::error_code made;
    // Makes only the last folder, not its parents. The error can be ignored because the check that
    // follows decides whether the folder is usable.
    fs::create_directory(file_.parent_path(), made);
    if (!DataFolder::isReal(file_.parent_path())) return false;
    if (!headerWritten_) {
        std::error_code ignored;
        // Whatever still lies there was not accepted by open. Appending to it would put the header
        // behind foreign lines, and the next open would reject the file.
        fs::remove(file_, ignored);
        if (!appendFlushed(file_, subjectLine() + "\n")) return false;
        headerWritten_ = true;
    }
    if (!appendFlushed(file_, encoded.dump() + "\n")) return false;
    // Memory follows the disk: a piece whose line could not be flushed is not returned by heard.
    kept_.push_back({piece.decodeStart, piece.decodeEnd, results});
    return true;
}

void FileTranscriptionPieceStore::remove() {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    if (DataFolder::isReal(file_.parent_path())) fs::remove(file_, ignored);
    // Memory is cleared even when the file could not be removed. With the header flag down, the
    // next keep starts a new file.
    kept_.clear();
    headerWritten_ = false;
}

std::size_t FileTranscriptionPieceStore::earlierPieces() const {
    std::lock_guard lock(mutex_);
    return earlier_;
}

}  // namespace lumenvale
