/*
 * Writes boundary decisions to a diagnostics file whose lines keep their keys in insertion order;
 * opening gives null when the underlying writer cannot be opened.
 */
#include "Core/Caption/BoundaryObservationLog.hpp"

#include "Core/Caption/BoundaryObservationRecord.hpp"

namespace lumenvale {
namespace BoundaryObservationLog {

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    auto writer = DiagnosticsNDJSONWriter::open(path, std::string(writerQueueLabel),
                                                DiagnosticsNDJSONWriter::KeyOrder::insertion);
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(const BoundaryObservation& observation) {
    // The capture builds the record before appendDeferred() runs, so the closure holds no
    // reference to the observation.
    writer_->appendDeferred([record = BoundaryObservationRecord(
                                 observation)]() -> std::optional<nlohmann::ordered_json> { return record.toJSON(); });
}

void Writer::close() { writer_->close(); }

}  // namespace BoundaryObservationLog
}  // namespace lumenvale
