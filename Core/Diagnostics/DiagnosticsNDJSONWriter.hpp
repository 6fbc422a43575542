#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Runtime/Json/JsonOptions.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"

namespace lumenvale {

// Writes one compact JSON object per line to a file it truncates when it opens, on a serial queue of its own.
// Every event log of a diagnostics run uses one. Diagnostics never disturb the caller: a file that cannot be opened
// gives no writer, and a line that cannot be encoded (a NaN or infinite number) or written is dropped. A line that
// fails half-way is cut back off the file, so the next line still starts on a line of its own. Lines are gathered
// and written together once the queue has drained what was queued with them.
class DiagnosticsNDJSONWriter {
public:
    enum class KeyOrder { insertion, sorted };

    // Creates or empties the file (its folder is not created) and opens it; nullptr when that fails.
    static std::unique_ptr<DiagnosticsNDJSONWriter> open(const std::filesystem::path& path, std::string queueLabel,
                                                         KeyOrder keyOrder, JsonOptions options = {});

    // A log of loose field maps: creates the file's folders, then opens it with sorted keys and "/" written as
    // "\/"; each record passes through sanitized().
    static std::unique_ptr<DiagnosticsNDJSONWriter> openFieldLog(const std::filesystem::path& path,
                                                                 std::string queueLabel);

    // Lets every queued line reach the file, then closes it.
    ~DiagnosticsNDJSONWriter();
    DiagnosticsNDJSONWriter(const DiagnosticsNDJSONWriter&) = delete;
    DiagnosticsNDJSONWriter& operator=(const DiagnosticsNDJSONWriter&) = delete;

    // Queues a record already in JSON form; returns at once.
    void append(nlohmann::ordered_json record);
    // Queues a function that makes the record on the writer's queue, so the caller pays only for copying its
    // captured value; nullopt drops the line. Every line queued before it is in the file when it runs.
    void appendDeferred(std::function<std::optional<nlohmann::ordered_json>()> makeRecord);

    // Queues a function that appends one encoded line (no newline) to the writer's batch on its queue, for logs
    // that make their lines there; false drops what it appended. It must only encode: earlier lines may still be
    // waiting in the batch.
    void appendEncoded(std::function<bool(std::string& line)> encode);
    // Appends the record's line as this writer spells it (key order, slashes), no newline; false, appending
    // nothing, when it does not encode. Any thread.
    bool encode(std::string& line, const nlohmann::ordered_json& record) const;

    // Queues a field map; it is sanitised and encoded on the writer's queue.
    void appendFields(DiagnosticsFieldMap record);

    // Makes a field map something JSON can hold: texts, booleans and integers as they are, doubles rounded to three
    // decimals (halves away from zero) and dropped when not finite, UUIDs as upper-case text, paths as text, dates
    // as unrounded seconds since 1970, maps and lists of maps sanitised at every depth, loose lists without their
    // dropped elements, anything else as its description.
    static nlohmann::json sanitized(const DiagnosticsFieldMap& record);
    // The sanitiser's rule for one double.
    static std::optional<double> roundedToThreeDecimals(double value);

    // Called once, on the writer's queue, the first time a line cannot be written (a full disk, an I/O error), so a
    // lost log is not silent. Set it before the first append.
    using WriteFailureHandler = std::function<void(const std::filesystem::path& path, std::error_code error)>;
    void setWriteFailureHandler(WriteFailureHandler handler);

    // Waits until every line queued before it is in the file; the file stays open. Never call it from the writer's
    // own queue.
    void waitUntilWritten();
    // Waits until every line queued before it is written, then closes the file. Later appends write nothing.
    // Never call it from the writer's own queue.
    void close();
    // Queues the close behind the lines queued so far and returns at once; close() then only waits for it. Lets
    // several writers finish their backlogs side by side.
    void beginClose();

    const std::string& queueLabel() const { return queue_.label(); }
    const std::filesystem::path& path() const { return path_; }

private:
    DiagnosticsNDJSONWriter(int descriptor, std::filesystem::path path, std::string queueLabel, KeyOrder keyOrder,
                            JsonOptions options);

    // On the queue.
    void writeRecord(const nlohmann::ordered_json& record);
    void writeLine(std::string_view encoded);
    void writeFields(const DiagnosticsFieldMap& record);
    void lineAdded();
    void flush();
    void writeSingleLine(std::string_view encoded);
    void reportWriteFailure(int failure);
    void closeFile();

    const std::filesystem::path path_;
    const KeyOrder keyOrder_;
    const JsonOptions options_;
    int descriptor_;            // owned by the queue once open
    std::uint64_t length_ = 0;  // bytes in the file
    bool endsInBrokenLine_ = false;
    WriteFailureHandler writeFailureHandler_;  // on the queue
    bool reportedWriteFailure_ = false;
    std::string pending_;  // whole lines, each ending in "\n", not yet written
    bool flushQueued_ = false;
    SerialQueue queue_;  // last, so it stops before the members its work uses go away
};

}  // namespace lumenvale
