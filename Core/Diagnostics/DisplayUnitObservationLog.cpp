#include "Core/Diagnostics/DisplayUnitObservationLog.hpp"

#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::DisplayUnitObservationLog {

std::string fnv1a64Hex(std::string_view text) { return RecogniserText::fnv1a64Hex(text); }

std::string preview(std::string_view text) {
    const auto cut = RecogniserText::cutAfterCharacters(text, previewCharacterLimit);
    if (cut.cutCount == 0) return std::string(text);
    return std::string(cut.kept) + "\u2026";
}

std::string translationRole(const CaptionSegment& segment) {
    if (!segment.translationUnitID) return "none";
    if (segment.translationResultSegmentID == segment.id) return "result";
    return "member";
}

DisplayUnitObservation::Unit unit(int index, const CaptionSegment& segment) {
    const std::string_view source = UnicodeText::trimmed(segment.sourceText);
    const std::string_view translation =
        segment.translatedText ? UnicodeText::trimmed(*segment.translatedText) : std::string_view();

    DisplayUnitObservation::Unit unit;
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
    unit.sourceCharacters = static_cast<int>(UnicodeText::characterCount(source));
    unit.sourceWords = static_cast<int>(RecogniserText::wordCount(source));
    unit.sourceHash = fnv1a64Hex(source);
    unit.sourcePreview = preview(source);
    unit.translationCharacters = static_cast<int>(UnicodeText::characterCount(translation));
    unit.hasTranslation = !translation.empty();
    if (unit.hasTranslation) {
        unit.translationHash = fnv1a64Hex(translation);
        unit.translationPreview = preview(translation);
    }
    unit.hasTranslationError = segment.translationError && !segment.translationError->empty();
    return unit;
}

std::vector<DisplayUnitObservation::Unit> tailUnits(const std::vector<CaptionSegment>& sourceTail, std::size_t limit) {
    const std::size_t first = sourceTail.size() > limit ? sourceTail.size() - limit : 0;
    std::vector<DisplayUnitObservation::Unit> units;
    units.reserve(sourceTail.size() - first);
    for (std::size_t index = first; index < sourceTail.size(); ++index) {
        units.push_back(unit(static_cast<int>(index), sourceTail[index]));
    }
    return units;
}

namespace {

template <class T>
void putIfPresent(DiagnosticsFieldMap& map, const char* key, const std::optional<T>& value) {
    if (value) map.emplace(key, DiagnosticsFieldValue(*value));
}

DiagnosticsFieldMap unitFields(const DisplayUnitObservation::Unit& unit) {
    DiagnosticsFieldMap map{
        {"index", unit.index},
        {"id", unit.id},
        {"state", unit.state},
        {"freezeKind", unit.freezeKind},
        {"revision", unit.revision},
        {"revisionCount", unit.revisionCount},
        {"translationRole", unit.translationRole},
        {"startedAt", unit.startedAt},
        {"sourceCharacters", unit.sourceCharacters},
        {"sourceWords", unit.sourceWords},
        {"sourceHash", unit.sourceHash},
        {"sourcePreview", unit.sourcePreview},
        {"hasTranslation", unit.hasTranslation},
        {"translationCharacters", unit.translationCharacters},
        {"hasTranslationError", unit.hasTranslationError},
    };
    putIfPresent(map, "endedAt", unit.endedAt);
    putIfPresent(map, "committedAt", unit.committedAt);
    putIfPresent(map, "firstSeenAt", unit.firstSeenAt);
    putIfPresent(map, "translationUnitID", unit.translationUnitID);
    putIfPresent(map, "translationResultSegmentID", unit.translationResultSegmentID);
    putIfPresent(map, "translationUnitIndex", unit.translationUnitIndex);
    putIfPresent(map, "translationUnitCount", unit.translationUnitCount);
    putIfPresent(map, "translationHash", unit.translationHash);
    putIfPresent(map, "translationPreview", unit.translationPreview);
    return map;
}

}  // namespace

DiagnosticsFieldMap fields(const DisplayUnitObservation& observation) {
    DiagnosticsFieldValue::MapList units;
    units.reserve(observation.units.size());
    for (const auto& unit : observation.units) units.push_back(unitFields(unit));
    return DiagnosticsFieldMap{
        {"t", observation.t},
        {"event", "frame.publish"},
        {"reason", observation.reason},
        {"sessionPhase", observation.sessionPhase},
        {"configuredLayoutMode", observation.configuredLayoutMode},
        {"effectiveLayoutMode", observation.effectiveLayoutMode},
        {"publishedFrameIndex", observation.publishedFrameIndex},
        {"updateRequestIndex", observation.updateRequestIndex},
        {"sourceTailCount", observation.sourceTailCount},
        {"translationTailCount", observation.translationTailCount},
        {"committedCount", observation.committedCount},
        {"liveLeadingCount", observation.liveLeadingCount},
        {"softCaptionCount", observation.softCaptionCount},
        {"currentPartialRevision", observation.currentPartialRevision},
        {"sampledUnitLimit", observation.sampledUnitLimit},
        {"units", std::move(units)},
    };
}

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    auto writer = DiagnosticsNDJSONWriter::openFieldLog(path, writerQueueLabel);
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(DisplayUnitObservation observation) {
    // std::function needs a copyable callable; the shared pointer keeps the move to one allocation.
    auto held = std::make_shared<DisplayUnitObservation>(std::move(observation));
    writer_->appendFieldsDeferred([held] { return fields(*held); });
}

}  // namespace lumenvale::DisplayUnitObservationLog
