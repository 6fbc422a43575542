/*
 * Turns an event log with one JSON object per line into records ordered by their time field. The
 * whole file is loaded first, and a failure there ends the call with a localized message and an
 * empty record list. Past that point no error is reported: a line that fails to parse or to
 * convert is skipped, so the result may hold fewer records than the file has lines.
 */
#include "Core/Caption/Logs/ASREventLog.hpp"

#include <algorithm>
#include <cerrno>

#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Text/CoreTranslationCatalog.hpp"

namespace lumenvale {
namespace ASREventLog {
namespace {

ReadResult failure(std::string message) { return ReadResult{{}, std::move(message)}; }

std::string readFailure(const ReadFileError& error) {
    switch (error.kind) {
        case ReadFileError::Kind::missing:
            return coreLocalized("文件不存在。");
        case ReadFileError::Kind::folder:
            return coreLocalized("这是一个文件夹，不是日志文件。");
        case ReadFileError::Kind::notRegular:
            return coreLocalized("不是普通文件。");
        case ReadFileError::Kind::tooLarge:
            return coreLocalized("文件过大（超过 256 MB），已拒绝读取。");
        // An I/O error says little by its kind, so it leaves this switch and is told apart by its
        // errno value below.
        case ReadFileError::Kind::io:
            break;
    }
    switch (error.code) {
        // Some parent in the path is not a folder, so the file cannot exist there.
        case ENOTDIR:
            return coreLocalized("文件不存在。");
        case EACCES:
        case EPERM:
            return coreLocalized("没有读取该文件的权限。");
        default:
            return coreLocalized("无法读取文件。");
    }
}

}  // namespace

ReadResult read(const std::filesystem::path& path) {
    std::string text;
    if (auto error = readWholeFile(path, maxReadableBytes, text)) return failure(readFailure(*error));

    ReadResult result;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        // A last line without a newline still counts; lineStart then lands past the end and stops
        // the loop.
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty()) continue;
        // A line with bad bytes or cut short does not parse; only that line is lost.
        auto object = Json::parse(line);
        if (!object) continue;
        if (auto record = ASREventRecord::fromJSON(*object)) result.records.push_back(std::move(*record));
    }
    // The sort is stable, so records with equal times keep their order in the file.
    std::stable_sort(result.records.begin(), result.records.end(),
                     [](const ASREventRecord& a, const ASREventRecord& b) { return a.t < b.t; });
    return result;
}

}  // namespace ASREventLog
}  // namespace lumenvale
