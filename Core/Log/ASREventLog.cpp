/*
 * Writes recogniser events as JSON lines through a deferred writer, and reads such a file back as
 * records sorted by time. Appending copies the event into a closure that produces the JSON when
 * the writer calls it. Reading loads the whole file under a size limit, splits it at line feeds
 * and decodes each piece on its own. Failing to get the bytes ends the read with one localised
 * error, while a piece that does not decode is passed over.
 */
#include "Core/Log/ASREventLog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Core/Text/CoreLocalizationBundle.hpp"
#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/SystemClock.hpp"

namespace lumenvale {
namespace ASREventLog {
namespace {

ReadResult failure(std::string message) { return ReadResult{{}, std::move(message)}; }

// ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either and
// gets the same message.
std::string openFailure(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return coreLocalized("文件不存在。");
        case EACCES:
        case EPERM:
            return coreLocalized("没有读取该文件的权限。");
        default:
            return coreLocalized("无法打开文件。");
    }
}

// Reads the whole file, refusing anything that is not a regular file of bounded size (a FIFO would never end).
// Returns the error, or nothing when `contents` holds the file.
std::optional<std::string> readBounded(const std::filesystem::path& path, std::string& contents) {
    // O_NONBLOCK lets the open of a FIFO without a writer return, so that the type check below is
    // reached; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return openFailure(errno);
    // Closes the descriptor on every return path below.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the name is replaced meanwhile.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return coreLocalized("无法读取文件。");
    }
    if (S_ISDIR(status.st_mode)) {
        return coreLocalized("这是一个文件夹，不是日志文件。");
    }
    if (!S_ISREG(status.st_mode)) {
        return coreLocalized("不是普通文件。");
    }
    // Exactly 268,435,456 bytes are still accepted; one more is refused.
    if (static_cast<std::uint64_t>(status.st_size) > maxReadableBytes) {
        return coreLocalized("文件过大（超过 256 MB），已拒绝读取。");
    }

    contents.clear();
    contents.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // A signal arrived before any byte was read, so the read is simply repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            return coreLocalized("无法读取文件。");
        }
        if (count == 0) break;
        contents.append(buffer, static_cast<size_t>(count));
        // The file may grow while it is read.
        if (contents.size() > maxReadableBytes) {
            return coreLocalized("文件过大（超过 256 MB），已拒绝读取。");
        }
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    // Insertion order keeps the keys as ASREventRecord::toJSON places them.
    auto writer = DiagnosticsNDJSONWriter::open(path, std::string(writerQueueLabel),
                                                DiagnosticsNDJSONWriter::KeyOrder::insertion);
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(const ASREvent& event, double t) {
    // The record is built before the call returns, so the caller's event need not outlive it; only
    // toJSON is left to the closure.
    writer_->appendDeferred(
        [record = ASREventRecord(t, event)]() -> std::optional<nlohmann::ordered_json> { return record.toJSON(); });
}

void Writer::append(const ASREvent& event) { append(event, SystemClock::shared().wallNow()); }

void Writer::close() { writer_->close(); }

ReadResult read(const std::filesystem::path& path) {
    std::string text;
    if (auto error = readBounded(path, text)) return failure(std::move(*error));

    ReadResult result;
    size_t lineStart = 0;
    // For "a\n\nb" the pieces are "a", an empty one that is skipped, and "b". The last has no line
    // feed, so it ends at size 4 and lineStart becomes 5, which ends the loop.
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty()) continue;
        // A line with bad bytes or cut short does not parse; only that line is lost.
        auto object = Json::parse(line);
        if (!object) continue;
        if (auto record = ASREventRecord::fromJSON(*object)) result.records.push_back(std::move(*record));
    }
    // The comparison is a valid ordering only because fromJSON rejects a `t` that is not finite; a
    // NaN would break the sort.
    std::stable_sort(result.records.begin(), result.records.end(),
                     [](const ASREventRecord& a, const ASREventRecord& b) { return a.t < b.t; });
    return result;
}

}  // namespace ASREventLog
}  // namespace lumenvale
