#pragma once
#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Diagnostics/DiagnosticsLogWriter.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

namespace lumenvale {

// The writer of one event log of a diagnostics run: one compact JSON object per record and line, keys in the
// record's own order (its toJSON()). The file is emptied at open; the record is built on the caller's thread and
// encoded on the writer's own queue, and a record that cannot be encoded (a non-finite number) is dropped. Each log
// names its record type and its queue's label, and how its strings are spelled.
template <class Record, const char* QueueLabel, JsonOptions Options = JsonOptions{}>
class NdjsonLogWriter : public DiagnosticsLogWriter {
public:
    // Empties or creates the file and opens it; nullptr when it cannot be opened (its folder is not created).
    static std::unique_ptr<NdjsonLogWriter> open(const std::filesystem::path& path) {
        auto writer = DiagnosticsNDJSONWriter::open(path, QueueLabel, DiagnosticsNDJSONWriter::KeyOrder::insertion,
                                                    Options);
        if (!writer) return nullptr;
        return std::unique_ptr<NdjsonLogWriter>(new NdjsonLogWriter(std::move(writer)));
    }

    // Builds the record from `sources` (a record, or what its constructor takes) and returns at once; lines appear
    // in the order of the calls.
    template <class... Sources>
        requires std::constructible_from<Record, Sources&&...>
    void append(Sources&&... sources) {
        writer().appendEncoded([writer = &writer(), record = Record(std::forward<Sources>(sources)...)](
                                   std::string& line) { return writer->encode(line, record.toJSON()); });
    }

private:
    using DiagnosticsLogWriter::DiagnosticsLogWriter;
};

}  // namespace lumenvale
