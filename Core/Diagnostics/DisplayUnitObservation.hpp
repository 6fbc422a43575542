#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One published display frame of the live session with its sampled tail sentences, as the display-unit log
// records it. Texts are carried only as hashes and previews.
struct DisplayUnitObservation {
    struct Unit {
        int index = 0;  // position in the whole source tail
        Uuid id;
        std::string state;       // "final" or "partial"
        std::string freezeKind;  // "none", "soft", "ours" or "engine"
        int revision = 0;
        int revisionCount = 0;
        std::optional<Uuid> translationUnitID;
        std::optional<Uuid> translationResultSegmentID;
        std::optional<int> translationUnitIndex;
        std::optional<int> translationUnitCount;
        std::string translationRole;  // "none", "result" or "member"
        double startedAt = 0;
        std::optional<double> endedAt;
        std::optional<double> committedAt;
        std::optional<double> firstSeenAt;
        int sourceCharacters = 0;
        int sourceWords = 0;
        std::string sourceHash;
        std::string sourcePreview;
        bool hasTranslation = false;
        int translationCharacters = 0;
        std::optional<std::string> translationHash;
        std::optional<std::string> translationPreview;
        bool hasTranslationError = false;

        friend bool operator==(const Unit&, const Unit&) = default;
    };

    double t = 0;
    std::string reason;
    std::string sessionPhase;
    std::string configuredLayoutMode;
    std::string effectiveLayoutMode;
    double publishedFrameIndex = 0;
    double updateRequestIndex = 0;
    int sourceTailCount = 0;
    int translationTailCount = 0;
    int committedCount = 0;
    int liveLeadingCount = 0;
    int softCaptionCount = 0;
    int currentPartialRevision = 0;
    int sampledUnitLimit = 0;
    std::vector<Unit> units;

    friend bool operator==(const DisplayUnitObservation&, const DisplayUnitObservation&) = default;
};

}  // namespace lumenvale
