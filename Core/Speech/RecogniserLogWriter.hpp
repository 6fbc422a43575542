#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

namespace lumenvale {

// The writer of one recogniser log of a diagnostics run: one compact JSON object per record and line, keys in
// field order, absent values left out. The file is emptied at open; the record is encoded on the writer's own
// queue, and a record that cannot be encoded (a non-finite number) is dropped. Each log names its record type and
// its queue's label.
template <class Record, const char* QueueLabel>
class RecogniserLogWriter {
public:
    // Empties or creates the file and opens it; nullptr when it cannot be opened (its folder is not created).
    static std::unique_ptr<RecogniserLogWriter> open(const std::filesystem::path& path) {
        auto writer = DiagnosticsNDJSONWriter::open(path, QueueLabel, DiagnosticsNDJSONWriter::KeyOrder::insertion);
        if (!writer) return nullptr;
        return std::unique_ptr<RecogniserLogWriter>(new RecogniserLogWriter(std::move(writer)));
    }

    // Copies the record and returns at once; lines appear in the order of the calls.
    void append(const Record& record) {
        writer_->appendDeferred([record]() -> std::optional<nlohmann::ordered_json> { return record.toJSON(); });
    }
    // Returns once every earlier record is written and the file is closed.
    void close() { writer_->close(); }

    const std::string& queueLabel() const { return writer_->queueLabel(); }

private:
    explicit RecogniserLogWriter(std::unique_ptr<DiagnosticsNDJSONWriter> writer) : writer_(std::move(writer)) {}
    std::unique_ptr<DiagnosticsNDJSONWriter> writer_;
};

}  // namespace lumenvale
