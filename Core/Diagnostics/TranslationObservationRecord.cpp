/*
 * Flattens an in-memory translation observation into text and plain values, then lays those out as
 * one JSON object. The constructor does all the conversion: attempt fields are copied through the
 * base class, identifiers become UUID text and the enums become strings, so toJSON only has to
 * place values in order. applyAttemptDiagnostics works on the observation, not on the record, so
 * it must run before the record is constructed to have an effect on the line.
 */
#include "Core/Diagnostics/TranslationObservationRecord.hpp"

namespace lumenvale {
namespace {

std::optional<std::string> uuidText(const std::optional<Uuid>& id) {
    if (!id) return std::nullopt;
    return id->uuidString();
}

// Only presence is tested, so a present zero, false or empty string is still written.
template <class T>
void putIfPresent(nlohmann::ordered_json& line, const char* key, const std::optional<T>& value) {
    if (value) line[key] = *value;
}

}  // namespace

// segmentCount is taken from the observation's list because this record's own segmentIDs is still
// empty while the initialisers run; the body fills it afterwards.
TranslationObservationRecord::TranslationObservationRecord(const TranslationObservation& o)
    : TranslationAttemptFields(o),
      t(o.t),
      phase(toString(o.phase)),
      scope(toString(o.scope)),
      translationUnitID(uuidText(o.translationUnitID)),
      segmentID(o.segmentID.uuidString()),
      resultSegmentID(uuidText(o.resultSegmentID)),
      segmentCount(static_cast<int>(o.segmentIDs.size())) {
    segmentIDs.reserve(o.segmentIDs.size());
    for (const auto& id : o.segmentIDs) segmentIDs.push_back(id.uuidString());
}

nlohmann::ordered_json TranslationObservationRecord::toJSON() const {
    // An ordered object keeps insertion order, so the order of the statements below is the order
    // of the keys in the line.
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = t;
    line["phase"] = phase;
    line["scope"] = scope;
    putIfPresent(line, "translationUnitID", translationUnitID);
    line["segmentID"] = segmentID;
    // Written even when the list is empty, as [] beside a segmentCount of 0.
    line["segmentIDs"] = segmentIDs;
    putIfPresent(line, "resultSegmentID", resultSegmentID);
    line["segmentCount"] = segmentCount;
    line["sourceText"] = sourceText;
    line["targetLanguage"] = targetLanguage;
    putIfPresent(line, "translatedText", translatedText);
    putIfPresent(line, "error", error);
    putIfPresent(line, "durationSeconds", durationSeconds);
    putIfPresent(line, "queueDelaySeconds", queueDelaySeconds);
    putIfPresent(line, "backend", backend);
    putIfPresent(line, "sourceLanguage", sourceLanguage);
    putIfPresent(line, "sourceCharacters", sourceCharacters);
    putIfPresent(line, "translatedCharacters", translatedCharacters);
    putIfPresent(line, "availabilitySeconds", availabilitySeconds);
    putIfPresent(line, "translateCallSeconds", translateCallSeconds);
    putIfPresent(line, "applySeconds", applySeconds);
    putIfPresent(line, "preflightStatus", preflightStatus);
    putIfPresent(line, "attemptCount", attemptCount);
    putIfPresent(line, "automaticRetry", automaticRetry);
    putIfPresent(line, "failureCategory", failureCategory);
    putIfPresent(line, "failureDomain", failureDomain);
    putIfPresent(line, "failureCode", failureCode);
    putIfPresent(line, "failureReason", failureReason);
    putIfPresent(line, "sessionGeneration", sessionGeneration);
    putIfPresent(line, "recoveryAction", recoveryAction);
    return line;
}

// Every assignment is unconditional: a value left unset in `d` replaces what `o` held instead of
// being merged with it. translatedText, error, translatedCharacters, durationSeconds and
// queueDelaySeconds are not touched and stay as the caller set them.
void applyAttemptDiagnostics(TranslationObservation& o, const TranslationAttemptDiagnostics& d) {
    o.backend = d.backend;
    o.sourceLanguage = d.sourceLanguage;
    o.sourceCharacters = d.sourceCharacters;
    o.availabilitySeconds = d.availabilitySeconds;
    o.translateCallSeconds = d.translateCallSeconds;
    o.applySeconds = d.applySeconds;
    o.preflightStatus = d.preflightStatus;
    o.attemptCount = d.attemptCount;
    o.automaticRetry = d.automaticRetry;
    o.failureCategory = d.failureCategory;
    o.failureDomain = d.failureDomain;
    o.failureCode = d.failureCode;
    o.failureReason = d.failureReason;
    o.sessionGeneration = d.sessionGeneration;
    o.recoveryAction = d.recoveryAction;
}

}  // namespace lumenvale
