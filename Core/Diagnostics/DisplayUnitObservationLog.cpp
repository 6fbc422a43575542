/*
 * Turns the tail of a live caption session into sampled units, and each observation into one JSON
 * line of a field log. tailUnits() picks the last segments and unit() reduces each one to plain
 * values, with its texts held as counts, hashes and previews. Writer::append() moves a finished
 * observation to the log's queue, where line() builds the JSON, so the caller does not pay for
 * that step. Numbers with a fraction follow the sanitiser's rounding rule because deferred records
 * do not pass through sanitized().
 */
#include "Core/Diagnostics/DisplayUnitObservationLog.hpp"

#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::DisplayUnitObservationLog {

std::string fnv1a64Hex(std::string_view text) { return RecogniserText::fnv1a64Hex(text); }

std::string preview(std::string_view text, std::size_t limit) {
    const auto cut = RecogniserText::cutAfterCharacters(text, limit);
    // Text that fits comes back whole and unmarked; the ellipsis is added on top of the kept part
    // and shows that something was cut.
    if (cut.cutCount == 0) return std::string(text);
    return std::string(cut.kept) + "\u2026";
}

std::string translationRole(const CaptionSegment& segment) {
    if (!segment.translationUnitID) return "none";
    // An empty result ID never equals a segment's ID, so a unit still without a result has members
    // only. With segments A, B and C and the result on B, the roles are member, result, member.
    if (segment.translationResultSegmentID == segment.id) return "result";
    return "member";
}

DisplayUnitObservation::Unit unit(int index, const CaptionSegment& segment) {
    // Trimmed once up front so the counts, hash and preview all describe the same text, and outer
    // white space does not change the hash. The view points into the segment, which must outlive
    // this call.
    const std::string_view source = UnicodeText::trimmed(segment.sourceText);
    // A missing translation becomes an empty view, so it is treated like one made only of white
    // space: hasTranslation is false for both.
    const std::string_view translation =
        segment.translatedText ? UnicodeText::trimmed(*segment.translatedText) : std::string_view();

    DisplayUnitObservation::Unit unit;
    unit.index = index;
    unit.id = segment.id;
    // Every state other than final is logged as partial.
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
    unit.sourceCharacters = static_cast<int>(UnicodeText::characterCount(source));
    unit.sourceWords = static_cast<int>(RecogniserText::wordCount(source));
    unit.sourceHash = fnv1a64Hex(source);
    unit.sourcePreview = preview(source);
    unit.translationCharacters = static_cast<int>(UnicodeText::characterCount(translation));
    unit.hasTranslation = !translation.empty();
    // Without a translation both fields stay empty and unitLine() leaves their keys out, so a
    // reader never meets the hash of an empty text.
    if (unit.hasTranslation) {
        unit.translationHash = fnv1a64Hex(translation);
        unit.translationPreview = preview(translation);
    }
    // An error that is present but has an empty text does not count.
    unit.hasTranslationError = segment.translationError && !segment.translationError->empty();
    return unit;
}

std::vector<DisplayUnitObservation::Unit> tailUnits(const std::vector<CaptionSegment>& sourceTail, std::size_t limit) {
    // The comparison guards the unsigned subtraction, which would wrap for a tail shorter than the
    // limit. With 10 segments and a limit of 4, first is 6 and the units carry indexes 6 to 9.
    const std::size_t first = sourceTail.size() > limit ? sourceTail.size() - limit : 0;
    std::vector<DisplayUnitObservation::Unit> units;
    units.reserve(sourceTail.size() - first);
    for (std::size_t index = first; index < sourceTail.size(); ++index) {
        units.push_back(unit(static_cast<int>(index), sourceTail[index]));
    }
    return units;
}

namespace {

using Json = nlohmann::ordered_json;

// The sanitiser's number rule: three decimals, non-finite values left out.
void putNumber(Json& object, const char* key, double value) {
    // A value that is not finite leaves its key out, so even "t" or "startedAt" can be missing
    // from a line.
    if (auto rounded = DiagnosticsNDJSONWriter::roundedToThreeDecimals(value)) object[key] = *rounded;
}

Json unitLine(const DisplayUnitObservation::Unit& unit) {
    Json object = Json::object();
    // ordered_json keeps its members in a vector, so one reservation covers all 24 possible keys:
    // 15 from the fixed part and 9 optional. A new key should raise the number to avoid a
    // reallocation.
    object.get_ref<Json::object_t&>().reserve(24);
    object["index"] = unit.index;
    object["id"] = unit.id.uuidString();
    object["state"] = unit.state;
    object["freezeKind"] = unit.freezeKind;
    object["revision"] = unit.revision;
    object["revisionCount"] = unit.revisionCount;
    object["translationRole"] = unit.translationRole;
    putNumber(object, "startedAt", unit.startedAt);
    object["sourceCharacters"] = unit.sourceCharacters;
    object["sourceWords"] = unit.sourceWords;
    object["sourceHash"] = unit.sourceHash;
    object["sourcePreview"] = unit.sourcePreview;
    object["hasTranslation"] = unit.hasTranslation;
    object["translationCharacters"] = unit.translationCharacters;
    object["hasTranslationError"] = unit.hasTranslationError;
    // From here on a key appears only when its value exists; absence, not null, means unknown.
    if (unit.endedAt) putNumber(object, "endedAt", *unit.endedAt);
    if (unit.committedAt) putNumber(object, "committedAt", *unit.committedAt);
    if (unit.firstSeenAt) putNumber(object, "firstSeenAt", *unit.firstSeenAt);
    if (unit.translationUnitID) object["translationUnitID"] = unit.translationUnitID->uuidString();
    if (unit.translationResultSegmentID) {
        object["translationResultSegmentID"] = unit.translationResultSegmentID->uuidString();
    }
    if (unit.translationUnitIndex) object["translationUnitIndex"] = *unit.translationUnitIndex;
    if (unit.translationUnitCount) object["translationUnitCount"] = *unit.translationUnitCount;
    if (unit.translationHash) object["translationHash"] = *unit.translationHash;
    if (unit.translationPreview) object["translationPreview"] = *unit.translationPreview;
    return object;
}

}  // namespace

nlohmann::ordered_json line(const DisplayUnitObservation& observation) {
    Json units = Json::array();
    // Reserves one slot for each unit, so the array does not reallocate and move the objects
    // already built.
    units.get_ref<Json::array_t&>().reserve(observation.units.size());
    for (const auto& unit : observation.units) units.push_back(unitLine(unit));
    Json object = Json::object();
    putNumber(object, "t", observation.t);
    object["event"] = "frame.publish";
    object["reason"] = observation.reason;
    object["sessionPhase"] = observation.sessionPhase;
    object["configuredLayoutMode"] = observation.configuredLayoutMode;
    object["effectiveLayoutMode"] = observation.effectiveLayoutMode;
    // Both indexes are held as doubles, so they need the same finite check as the times.
    putNumber(object, "publishedFrameIndex", observation.publishedFrameIndex);
    putNumber(object, "updateRequestIndex", observation.updateRequestIndex);
    object["sourceTailCount"] = observation.sourceTailCount;
    object["translationTailCount"] = observation.translationTailCount;
    object["committedCount"] = observation.committedCount;
    object["liveLeadingCount"] = observation.liveLeadingCount;
    object["softCaptionCount"] = observation.softCaptionCount;
    object["currentPartialRevision"] = observation.currentPartialRevision;
    object["sampledUnitLimit"] = observation.sampledUnitLimit;
    // Moved, since copying would duplicate every unit object.
    object["units"] = std::move(units);
    return object;
}

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    // A field log sorts its keys, so the order in which line() and unitLine() set them does not
    // show in the file.
    auto writer = DiagnosticsNDJSONWriter::openFieldLog(path, writerQueueLabel);
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(DisplayUnitObservation observation) {
    // std::function needs a copyable callable; the shared pointer keeps the move to one allocation.
    auto held = std::make_shared<DisplayUnitObservation>(std::move(observation));
    // The task shares ownership of the observation and keeps it alive until it has run. The local
    // pointer ends with this call, so nothing else changes the value while line() reads it.
    writer_->appendDeferred([held]() -> std::optional<nlohmann::ordered_json> { return line(*held); });
}

}  // namespace lumenvale::DisplayUnitObservationLog
