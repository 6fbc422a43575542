#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Diagnostics/DiagnosticsLogWriter.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Core/Diagnostics/DisplayUnitObservation.hpp"

namespace lumenvale {

// The display-unit log of a full diagnostics run, "events/display_units.ndjson": one line per published frame with
// its sampled tail sentences, texts as hash and preview only.
namespace DisplayUnitObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.DisplayUnitObservationLog.Writer";
inline constexpr std::size_t previewCharacterLimit = 180;

// FNV-1a 64 of the text's UTF-8 bytes, 16 lower-case hexadecimal digits.
std::string fnv1a64Hex(std::string_view text);
// The text itself up to `limit` characters; longer, its first `limit` characters and "…".
std::string preview(std::string_view text, std::size_t limit = previewCharacterLimit);
// "none" without a translation unit, "result" when the segment carries its unit's translation, else "member".
std::string translationRole(const CaptionSegment& segment);

// The fields a display unit and a stop-snapshot unit both take from their segment, from its index to firstSeenAt.
template <class Unit>
void fillSegmentFields(Unit& unit, int index, const CaptionSegment& segment) {
    unit.index = index;
    unit.id = segment.id;
    unit.state = segment.state == CaptionSegmentState::final ? "final" : "partial";
    unit.freezeKind = std::string(toString(segment.freezeKind));
    unit.revision = segment.revision;
    unit.revisionCount = segment.revisionCount;
    unit.translationUnitID = segment.translationUnitID;
    unit.translationResultSegmentID = segment.translationResultSegmentID;
    unit.translationUnitIndex = segment.translationUnitIndex;
    unit.translationUnitCount = segment.translationUnitCount;
    unit.translationRole = translationRole(segment);
    unit.startedAt = segment.startedAt;
    unit.endedAt = segment.endedAt;
    unit.committedAt = segment.committedAt;
    unit.firstSeenAt = segment.firstSeenAt;
}
// One sampled sentence; `index` is its position in the whole source tail. Pure, any thread.
DisplayUnitObservation::Unit unit(int index, const CaptionSegment& segment);

// The last `limit` sentences of a source tail (all when there are fewer), each with its index in the whole tail.
std::vector<DisplayUnitObservation::Unit> tailUnits(const std::vector<CaptionSegment>& sourceTail, std::size_t limit);

// The line: the frame's fields, "event" "frame.publish" and the units, optional unit keys only when set, every
// number as the NDJSON writer's sanitiser writes it. Built straight from the record rather than through a field map:
// a frame a line, and this is most of the writer's work.
nlohmann::ordered_json line(const DisplayUnitObservation& observation);
// The line as the writer stores it (keys sorted, "/" as "\\/", no newline), appended to `out` straight from the
// record: the same bytes as encoding line(), without building its tree.
void appendEncodedLine(std::string& out, const DisplayUnitObservation& observation);

class Writer : public DiagnosticsLogWriter {
public:
    // Creates the folders and empties or creates the file; nullptr when it cannot be opened.
    static std::unique_ptr<Writer> open(const std::filesystem::path& path);

    // The caller pays for moving the observation; the line is encoded on the writer's queue.
    void append(DisplayUnitObservation observation);

private:
    using DiagnosticsLogWriter::DiagnosticsLogWriter;
};

}  // namespace DisplayUnitObservationLog

}  // namespace lumenvale
