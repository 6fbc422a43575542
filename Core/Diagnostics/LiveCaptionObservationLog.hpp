#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Diagnostics/DiagnosticsLogWriter.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

namespace lumenvale {

// The live caption log of a full diagnostics run, "events/live_caption.ndjson": one named display event per line,
// keys sorted, its time unrounded and its loose fields cleaned.
namespace LiveCaptionObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.LiveCaptionObservationLog.Writer";

// The cleaned copy of a field map: texts, booleans and integers as they are, doubles rounded to three decimals and
// left out when not finite, UUIDs and paths as text, lists of texts or integers as they are, lists of doubles without
// their non-finite elements and rounded, anything else (maps, other lists, dates) as its description.
nlohmann::json cleaned(const DiagnosticsFieldMap& fields);

class Writer : public DiagnosticsLogWriter {
public:
    // Creates or empties the file (its folder is not created); nullptr when it cannot be opened.
    static std::unique_ptr<Writer> open(const std::filesystem::path& path);

    // Writes {"event": name, "t": t, …cleaned fields}; the name and time replace fields of those keys. An event whose
    // time is not finite is not written. Cleaning and encoding run on the writer's queue.
    void append(std::string name, double t, DiagnosticsFieldMap fields);

private:
    using DiagnosticsLogWriter::DiagnosticsLogWriter;
};

}  // namespace LiveCaptionObservationLog

}  // namespace lumenvale
