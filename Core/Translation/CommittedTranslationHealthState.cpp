/*
 * Tracks failures in two ways: a streak that decides the escalation, and a set of unsettled units.
 */
#include "Core/Translation/CommittedTranslationHealthState.hpp"

namespace lumenvale {

void CommittedTranslationHealthState::recordSuccess(const Uuid& unitID) {
    unresolvedUnitIDs_.erase(unitID);
    // Any unit's success ends the streak, though other failed units stay unresolved.
    consecutiveFailedUnits_ = 0;
}

// Settles units without touching the streak.
void CommittedTranslationHealthState::resolveFailures(const std::set<Uuid>& unitIDs) {
    for (const Uuid& unitID : unitIDs) unresolvedUnitIDs_.erase(unitID);
}

CommittedTranslationFailureAction CommittedTranslationHealthState::recordFailure(
    const Uuid& unitID, CommittedTranslationFailureSeverity severity) {
    // A unit that fails again is stored once but still lengthens the streak.
    unresolvedUnitIDs_.insert(unitID);
    if (severity == CommittedTranslationFailureSeverity::actionable) {
        // Recoverable failures after this count from one again.
        consecutiveFailedUnits_ = 0;
        return CommittedTranslationFailureAction::surfaceImmediately;
    }
    ++consecutiveFailedUnits_;
    // Only the third failure in a row asks for a rebuild; from the fifth on every failure warns.
    if (consecutiveFailedUnits_ == languagePairRebuildThreshold) return CommittedTranslationFailureAction::rebuildLanguagePair;
    // The fourth failure matches neither threshold and stays silent.
    if (consecutiveFailedUnits_ >= warningThreshold) return CommittedTranslationFailureAction::surfaceWarning;
    return CommittedTranslationFailureAction::continueSilently;
}

void CommittedTranslationHealthState::reset() {
    consecutiveFailedUnits_ = 0;
    unresolvedUnitIDs_.clear();
}

}  // namespace lumenvale
