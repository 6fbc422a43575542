/*
 * Opens a line log whose keys keep their insertion order, and hands it each observation as a
 * record that is turned into JSON when the writer runs the callable.
 */
#include "Core/Caption/CorrectionObservationLog.hpp"

#include "Core/Caption/CorrectionObservationRecord.hpp"

namespace lumenvale {
namespace CorrectionObservationLog {

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    auto writer = DiagnosticsNDJSONWriter::open(path, std::string(writerQueueLabel),
                                                DiagnosticsNDJSONWriter::KeyOrder::insertion);
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(const CorrectionObservation& observation) {
    // The callable owns its record, so it needs nothing of the caller's observation later.
    writer_->appendDeferred([record = CorrectionObservationRecord(
                                 observation)]() -> std::optional<nlohmann::ordered_json> { return record.toJSON(); });
}

void Writer::close() { writer_->close(); }

}  // namespace CorrectionObservationLog
}  // namespace lumenvale
