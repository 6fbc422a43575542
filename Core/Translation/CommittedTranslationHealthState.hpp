#pragma once
#include <set>

#include "Core/Runtime/Uuid.hpp"
#include "Core/Translation/CommittedTranslationFailureAction.hpp"
#include "Core/Translation/CommittedTranslationFailureSeverity.hpp"

namespace lumenvale {

// Counts consecutive recoverable failures of committed units for one language pair and escalates them; keeps
// the units that failed and were not settled since, so the interface can offer a retry.
class CommittedTranslationHealthState {
public:
    static constexpr int languagePairRebuildThreshold = 3;
    static constexpr int warningThreshold = 5;

    int consecutiveFailedUnits() const { return consecutiveFailedUnits_; }
    const std::set<Uuid>& unresolvedUnitIDs() const { return unresolvedUnitIDs_; }
    bool hasUnresolvedUnits() const { return !unresolvedUnitIDs_.empty(); }

    void recordSuccess(const Uuid& unitID);
    void resolveFailures(const std::set<Uuid>& unitIDs);
    CommittedTranslationFailureAction recordFailure(const Uuid& unitID, CommittedTranslationFailureSeverity severity);
    void reset();

    friend bool operator==(const CommittedTranslationHealthState&, const CommittedTranslationHealthState&) = default;

private:
    int consecutiveFailedUnits_ = 0;
    std::set<Uuid> unresolvedUnitIDs_;
};

}  // namespace lumenvale
