#pragma once
#include <memory>
#include <string>
#include <utility>

#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

namespace lumenvale {

// What every typed event log of a diagnostics run does with its NDJSON writer besides appending: wait, close and
// report a lost file. A log adds its own append, which encodes its records on the writer's queue.
class DiagnosticsLogWriter {
public:
    // Returns once every earlier line is in the file; the file stays open.
    void waitUntilWritten() { writer_->waitUntilWritten(); }
    // Returns once every earlier line is written and the file is closed.
    void close() { writer_->close(); }
    // Queues the close and returns at once; close() then waits for it.
    void beginClose() { writer_->beginClose(); }

    void setWriteFailureHandler(DiagnosticsNDJSONWriter::WriteFailureHandler handler) {
        writer_->setWriteFailureHandler(std::move(handler));
    }

    const std::string& queueLabel() const { return writer_->queueLabel(); }

protected:
    explicit DiagnosticsLogWriter(std::unique_ptr<DiagnosticsNDJSONWriter> writer) : writer_(std::move(writer)) {}
    DiagnosticsNDJSONWriter& writer() { return *writer_; }

private:
    std::unique_ptr<DiagnosticsNDJSONWriter> writer_;
};

}  // namespace lumenvale
