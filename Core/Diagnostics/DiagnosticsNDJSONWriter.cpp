/*
 * Turns records into compact JSON lines and adds them to one file from a serial queue. The append
 * calls only queue work; on the queue each record is encoded into a shared batch, pending_, and
 * flush() writes that batch at length_, the file size the writer tracks itself. When a batch fails
 * part-way, the whole lines that arrived stay and the rest is retried a line at a time. After
 * construction the batch, the descriptor and the failure flags are used on the queue alone, so
 * they need no lock. Closing goes through the same queue and therefore follows everything queued
 * before it.
 */
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "Core/Runtime/Executors/BackgroundPriority.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {

std::unique_ptr<DiagnosticsNDJSONWriter> DiagnosticsNDJSONWriter::open(const std::filesystem::path& path,
                                                                       std::string queueLabel, KeyOrder keyOrder,
                                                                       JsonOptions options) {
    // O_CLOEXEC keeps the descriptor out of programs started with exec, and O_NOCTTY stops a
    // terminal path from becoming the controlling terminal. The umask may narrow 0644.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (descriptor < 0) return nullptr;
    // The constructor is private, which std::make_unique cannot reach. The writer owns the
    // descriptor from here on.
    return std::unique_ptr<DiagnosticsNDJSONWriter>(
        new DiagnosticsNDJSONWriter(descriptor, path, std::move(queueLabel), keyOrder, options));
}

std::unique_ptr<DiagnosticsNDJSONWriter> DiagnosticsNDJSONWriter::openFieldLog(const std::filesystem::path& path,
                                                                               std::string queueLabel) {
    std::error_code ignored;  // an existing folder, or one that cannot be made: opening decides
    std::filesystem::create_directories(path.parent_path(), ignored);
    return open(path, std::move(queueLabel), KeyOrder::sorted, JsonOptions{.escapeSlashes = true});
}

namespace {

// Declared ahead because maps and values sanitise each other recursively.
std::optional<nlohmann::json> sanitizedValue(const DiagnosticsFieldValue& value);

nlohmann::json sanitizedMap(const DiagnosticsFieldMap& record) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : record) {
        // A dropped value takes its key with it instead of leaving a null: {a: NaN, b: 1} becomes
        // {"b": 1}.
        if (auto clean = sanitizedValue(value)) out[key] = std::move(*clean);
    }
    return out;
}

std::optional<nlohmann::json> roundedNumber(double value) {
    if (auto rounded = DiagnosticsNDJSONWriter::roundedToThreeDecimals(value)) return nlohmann::json(*rounded);
    return std::nullopt;
}

std::optional<nlohmann::json> sanitizedValue(const DiagnosticsFieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<nlohmann::json> {
            using T = std::decay_t<decltype(v)>;
            using Value = DiagnosticsFieldValue;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                          std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                return nlohmann::json(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return roundedNumber(v);
            } else if constexpr (std::is_same_v<T, float>) {
                // Widening is exact and exposes the float's tail, which the rounding removes: 0.1f
                // widens to about 0.1000000015 and ends as 0.1.
                return roundedNumber(static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, Uuid>) {
                return nlohmann::json(v.uuidString());
            } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
                return nlohmann::json(v.string());
            } else if constexpr (std::is_same_v<T, Value::Date>) {
                return std::isfinite(v.secondsSince1970) ? std::optional<nlohmann::json>(v.secondsSince1970)
                                                         : std::nullopt;
            } else if constexpr (std::is_same_v<T, Value::Map>) {
                return sanitizedMap(v);
            } else if constexpr (std::is_same_v<T, Value::MapList>) {
                nlohmann::json list = nlohmann::json::array();
                // An emptied map still adds {}, so positions in this list match the input.
                for (const auto& map : v) list.push_back(sanitizedMap(map));
                return list;
            } else if constexpr (std::is_same_v<T, Value::List>) {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& element : v) {
                    // Dropped elements close up here: [1.5, NaN, 2.5] becomes [1.5, 2.5], so later
                    // positions shift.
                    if (auto clean = sanitizedValue(element)) list.push_back(std::move(*clean));
                }
                return list;
            } else {
                return nlohmann::json(v.text);
            }
        },
        value.storage());
}

}  // namespace

nlohmann::json DiagnosticsNDJSONWriter::sanitized(const DiagnosticsFieldMap& record) { return sanitizedMap(record); }

std::optional<double> DiagnosticsNDJSONWriter::roundedToThreeDecimals(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // For example 2.0625 becomes 2062.5, rounds to 2063 and gives 2.063; -2.0625 gives -2.063.
    return std::round(value * 1000.0) / 1000.0;
}

void DiagnosticsNDJSONWriter::appendFields(DiagnosticsFieldMap record) {
    queue_.async([this, record = std::move(record)] { writeFields(record); });
}

void DiagnosticsNDJSONWriter::writeFields(const DiagnosticsFieldMap& record) {
    if (descriptor_ < 0) return;
    // This path sorts keys whatever keyOrder_ says; nlohmann::json has already ordered them by
    // name.
    if (const auto line = Json::encodeCompactSorted(sanitized(record), options_)) writeLine(*line);
}

void DiagnosticsNDJSONWriter::setWriteFailureHandler(WriteFailureHandler handler) {
    // Installed as a queued task, so it needs no lock against reportWriteFailure() and covers the
    // writes that run after it.
    queue_.async([this, handler = std::move(handler)] { writeFailureHandler_ = handler; });
}

// Members are initialised in declaration order with queue_ last, so all the state its tasks use
// exists before the first task can run.
DiagnosticsNDJSONWriter::DiagnosticsNDJSONWriter(int descriptor, std::filesystem::path path, std::string queueLabel,
                                                 KeyOrder keyOrder, JsonOptions options)
    : path_(std::move(path)),
      keyOrder_(keyOrder),
      options_(options),
      descriptor_(descriptor),
      queue_(std::move(queueLabel)) {
    // Diagnostics lines are background work: the writer's thread yields to capture and the interface.
    queue_.async([] { lowerCurrentThreadToBackground(); });
}

DiagnosticsNDJSONWriter::~DiagnosticsNDJSONWriter() { close(); }

void DiagnosticsNDJSONWriter::append(nlohmann::ordered_json record) {
    queue_.async([this, record = std::move(record)] { writeRecord(record); });
}

void DiagnosticsNDJSONWriter::appendDeferred(std::function<std::optional<nlohmann::ordered_json>()> makeRecord) {
    queue_.async([this, makeRecord = std::move(makeRecord)] {
        // Writes out earlier lines before makeRecord runs. Consecutive deferred records therefore
        // do not share a write: each one flushes the line before it.
        flush();
        if (auto record = makeRecord()) writeRecord(*record);
    });
}

void DiagnosticsNDJSONWriter::appendEncoded(std::function<bool(std::string& line)> encode) {
    queue_.async([this, encode = std::move(encode)] {
        if (descriptor_ < 0) return;
        // The encoder may have added part of a line before it fails. With 120 bytes pending and 30
        // added, a failure cuts the batch back to 120, so it still holds whole lines only.
        const std::size_t mark = pending_.size();
        if (!encode(pending_)) {
            pending_.resize(mark);
            return;
        }
        pending_ += '\n';
        lineAdded();
    });
}

void DiagnosticsNDJSONWriter::close() {
    queue_.sync([this] { closeFile(); });
    queue_.close();
}

void DiagnosticsNDJSONWriter::waitUntilWritten() {
    queue_.sync([this] { flush(); });
}

void DiagnosticsNDJSONWriter::beginClose() {
    queue_.async([this] { closeFile(); });
}

void DiagnosticsNDJSONWriter::closeFile() {
    // Makes a second close harmless, as when close() follows beginClose().
    if (descriptor_ < 0) return;
    // Must come before descriptor_ becomes -1, because flush() discards the batch once the
    // descriptor is negative.
    flush();
    ::close(descriptor_);  // a failed close loses nothing more than a failed write would
    descriptor_ = -1;
}

bool DiagnosticsNDJSONWriter::encode(std::string& line, const nlohmann::ordered_json& record) const {
    const std::optional<std::string> encoded = keyOrder_ == KeyOrder::sorted
                                                   ? Json::encodeCompactSorted(record, options_)
                                                   : Json::encodeCompact(record, options_);
    if (!encoded) return false;
    // The text is encoded apart and added only on success, so writeRecord() has nothing to roll
    // back.
    line += *encoded;
    return true;
}

void DiagnosticsNDJSONWriter::writeRecord(const nlohmann::ordered_json& record) {
    if (descriptor_ < 0) return;
    if (!encode(pending_, record)) return;
    pending_ += '\n';
    lineAdded();
}

void DiagnosticsNDJSONWriter::writeLine(std::string_view encoded) {
    pending_.append(encoded);
    pending_ += '\n';
    lineAdded();
}

void DiagnosticsNDJSONWriter::lineAdded() {
    // A batch this large goes out now, so a long backlog does not pile up in memory.
    constexpr std::size_t batchBytes = 256 * 1024;
    if (pending_.size() >= batchBytes) {
        // A flush queued earlier may still be waiting. It then finds the batch empty, or writes
        // what has gathered since.
        flush();
    } else if (!flushQueued_) {
        // Queued behind the work already waiting: one write for everything that arrived in the meantime.
        flushQueued_ = true;
        queue_.async([this] { flush(); });
    }
}

void DiagnosticsNDJSONWriter::flush() {
    // Reset first, so the next line added can queue a flush of its own.
    flushQueued_ = false;
    if (pending_.empty() || descriptor_ < 0) {
        pending_.clear();
        return;
    }
    // This view points into pending_, which must stay unchanged until the last line below has been
    // handed on.
    const std::string_view batch = pending_;
    std::size_t written = 0;
    // 0 means no failure and a positive value is an errno. -1 only skips the joint write: nothing
    // is written, kept stays 0, and each line goes through writeSingleLine().
    int failure = 0;
    // After a line that could not be cut back, each line goes on its own to start on a fresh line.
    if (endsInBrokenLine_) failure = -1;
    while (failure == 0 && written < batch.size()) {
        // The explicit offset keeps writes at the tracked end of the file even after a truncation,
        // and a short write resumes where it stopped.
        const ssize_t result = ::pwrite(descriptor_, batch.data() + written, batch.size() - written,
                                        static_cast<off_t>(length_ + written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            // A result of 0 sets no errno; treating it as a full disk also keeps the loop from
            // spinning.
            failure = result < 0 ? errno : ENOSPC;
        } else {
            written += static_cast<std::size_t>(result);
        }
    }
    if (failure == 0) {
        length_ += written;
        pending_.clear();
        return;
    }
    // Keep the whole lines that reached the file, then write the rest a line at a time as before: the line that did
    // not fit is cut back and reported, a later shorter one may still fit.
    const std::size_t kept = written == 0 ? 0 : batch.rfind('\n', written - 1) + 1;
    // With the batch "aa\nbbbb\ncc\n" and 5 bytes written, the last newline that arrived is at
    // index 2, so kept is 3 and the retry starts at "bbbb".
    std::size_t next = kept;
    // If the cut fails in that example, length_ grows by all 5 bytes and next jumps to 8: "bbbb"
    // is given up and "cc" follows. When written equals kept there is nothing to cut.
    if (written > kept && ::ftruncate(descriptor_, static_cast<off_t>(length_ + kept)) != 0) {
        length_ += written;
        endsInBrokenLine_ = true;
        reportWriteFailure(failure);
        next = batch.find('\n', kept) + 1;
    } else {
        length_ += kept;
    }
    while (next < batch.size()) {
        // Finds a newline each time, because every line in the batch ends in one.
        const std::size_t end = batch.find('\n', next);
        writeSingleLine(batch.substr(next, end - next));
        next = end + 1;
    }
    pending_.clear();
}

void DiagnosticsNDJSONWriter::reportWriteFailure(int failure) {
    // The flag is set only when a handler exists, so a failure before one is installed does not
    // use up the single report.
    if (!reportedWriteFailure_ && writeFailureHandler_) {
        reportedWriteFailure_ = true;
        writeFailureHandler_(path_, std::error_code(failure, std::generic_category()));
    }
}

void DiagnosticsNDJSONWriter::writeSingleLine(std::string_view encoded) {
    std::string line;
    line.reserve(encoded.size() + 2);
    // Ends the broken line left in the file, so this record starts on a line of its own.
    if (endsInBrokenLine_) line.push_back('\n');
    line.append(encoded);
    line.push_back('\n');

    size_t written = 0;
    while (written < line.size()) {
        const ssize_t result = ::pwrite(descriptor_, line.data() + written, line.size() - written,
                                        static_cast<off_t>(length_ + written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            const int failure = result < 0 ? errno : ENOSPC;
            // Disk full or an I/O error: take back the partial line so the file stays whole lines.
            if (written > 0 && ::ftruncate(descriptor_, static_cast<off_t>(length_)) != 0) {
                // Could not cut it back: the next line starts after it, on a line of its own.
                length_ += written;
                endsInBrokenLine_ = true;
            }
            // After a successful cut, or when nothing was written, length_ and endsInBrokenLine_
            // are unchanged, so the next line is tried at the same offset.
            reportWriteFailure(failure);
            return;
        }
        written += static_cast<size_t>(result);
    }
    length_ += written;
    // The file ends in a newline again, which lets flush() return to joint writes.
    endsInBrokenLine_ = false;
}

}  // namespace lumenvale
