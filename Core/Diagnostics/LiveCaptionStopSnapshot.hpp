#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Runtime/Json/JsonOptions.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What the subtitle window held when a live session stopped, with the session's display and translation state and
// one unit per visible source sentence. Built once per stop, written into the run, then dropped.
struct LiveCaptionStopSnapshot {
    struct Unit {
        int index = 0;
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
        std::string sourceText;  // trimmed
        int sourceCharacters = 0;
        int sourceWords = 0;
        std::string sourceHash;
        std::optional<std::string> translationText;  // trimmed; absent when empty
        int translationCharacters = 0;
        std::optional<std::string> translationHash;
        std::optional<std::string> translationError;  // trimmed; absent when empty

        // Keyed by field name; absent optionals left out.
        nlohmann::json toJSON() const;

        friend bool operator==(const Unit&, const Unit&) = default;
    };

    int schemaVersion = 1;
    std::string kind = "liveCaptionStopSnapshot";
    double capturedAt = 0;
    std::string reason;
    bool completedTranslations = false;
    bool pendingTranslations = false;
    bool isCommittedTranslating = false;
    std::string sessionPhase;
    std::string configuredLayoutMode;
    std::string effectiveLayoutMode;
    bool translationEnabled = false;
    std::string translationBackend;
    std::string translationTargetLanguage;
    bool swapCaptionOrder = false;
    int sourceTailCount = 0;
    int translationTailCount = 0;
    int committedCount = 0;
    int liveLeadingCount = 0;
    int softCaptionCount = 0;
    bool hasCurrentPartial = false;
    std::string currentPartialID;
    int currentPartialRevision = 0;
    double captionFrameUpdateRequests = 0;
    double captionFramePublishes = 0;
    std::string statusMessage;
    std::string translationStatusText;
    bool translationStatusIncomplete = false;
    bool translationRetryAvailable = false;
    std::string sourceText;
    std::string translationText;
    std::string bilingualText;
    std::vector<Unit> units;

    // All 32 fields keyed by name; a non-finite number stays in, so the encoder refuses the document.
    nlohmann::json toJSON() const;
    // toJSON() as Json::encodePrettySorted writes it ("/" as "\/" when asked), written straight from the fields: a
    // stop of ten thousand units would otherwise build and free a document of a quarter million nodes. None when a
    // number is not finite.
    std::optional<std::string> encodedPrettySorted(JsonOptions options) const;

    friend bool operator==(const LiveCaptionStopSnapshot&, const LiveCaptionStopSnapshot&) = default;
};

}  // namespace lumenvale
