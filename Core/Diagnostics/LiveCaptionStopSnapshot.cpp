#include "Core/Diagnostics/LiveCaptionStopSnapshot.hpp"

namespace lumenvale {
namespace {

template <class T>
void putIfPresent(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

void putIfPresent(nlohmann::json& object, const char* key, const std::optional<Uuid>& value) {
    if (value) object[key] = value->uuidString();
}

}  // namespace

nlohmann::json LiveCaptionStopSnapshot::Unit::toJSON() const {
    nlohmann::json object = {
        {"index", index},
        {"id", id.uuidString()},
        {"state", state},
        {"freezeKind", freezeKind},
        {"revision", revision},
        {"revisionCount", revisionCount},
        {"translationRole", translationRole},
        {"startedAt", startedAt},
        {"sourceText", sourceText},
        {"sourceCharacters", sourceCharacters},
        {"sourceWords", sourceWords},
        {"sourceHash", sourceHash},
        {"translationCharacters", translationCharacters},
    };
    putIfPresent(object, "translationUnitID", translationUnitID);
    putIfPresent(object, "translationResultSegmentID", translationResultSegmentID);
    putIfPresent(object, "translationUnitIndex", translationUnitIndex);
    putIfPresent(object, "translationUnitCount", translationUnitCount);
    putIfPresent(object, "endedAt", endedAt);
    putIfPresent(object, "committedAt", committedAt);
    putIfPresent(object, "firstSeenAt", firstSeenAt);
    putIfPresent(object, "translationText", translationText);
    putIfPresent(object, "translationHash", translationHash);
    putIfPresent(object, "translationError", translationError);
    return object;
}

nlohmann::json LiveCaptionStopSnapshot::toJSON() const {
    nlohmann::json unitArray = nlohmann::json::array();
    for (const auto& unit : units) unitArray.push_back(unit.toJSON());
    return {
        {"schemaVersion", schemaVersion},
        {"kind", kind},
        {"capturedAt", capturedAt},
        {"reason", reason},
        {"completedTranslations", completedTranslations},
        {"pendingTranslations", pendingTranslations},
        {"isCommittedTranslating", isCommittedTranslating},
        {"sessionPhase", sessionPhase},
        {"configuredLayoutMode", configuredLayoutMode},
        {"effectiveLayoutMode", effectiveLayoutMode},
        {"translationEnabled", translationEnabled},
        {"translationBackend", translationBackend},
        {"translationTargetLanguage", translationTargetLanguage},
        {"swapCaptionOrder", swapCaptionOrder},
        {"sourceTailCount", sourceTailCount},
        {"translationTailCount", translationTailCount},
        {"committedCount", committedCount},
        {"liveLeadingCount", liveLeadingCount},
        {"softCaptionCount", softCaptionCount},
        {"hasCurrentPartial", hasCurrentPartial},
        {"currentPartialID", currentPartialID},
        {"currentPartialRevision", currentPartialRevision},
        {"captionFrameUpdateRequests", captionFrameUpdateRequests},
        {"captionFramePublishes", captionFramePublishes},
        {"statusMessage", statusMessage},
        {"translationStatusText", translationStatusText},
        {"translationStatusIncomplete", translationStatusIncomplete},
        {"translationRetryAvailable", translationRetryAvailable},
        {"sourceText", sourceText},
        {"translationText", translationText},
        {"bilingualText", bilingualText},
        {"units", std::move(unitArray)},
    };
}

}  // namespace lumenvale
