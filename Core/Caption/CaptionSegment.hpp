#pragma once
#include <optional>
#include <string>

#include "Core/Caption/CaptionSegmentState.hpp"
#include "Core/Caption/FreezeKind.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One caption sentence, carried from the caption engine to everything that shows, translates, saves or diagnoses it.
// Identity is `id` alone; equality compares every field.
struct CaptionSegment {
    Uuid id = Uuid::random();
    std::string sourceText;
    std::optional<std::string> translatedText;
    std::optional<std::string> translationError;
    std::optional<Uuid> translationUnitID;
    std::optional<Uuid> translationResultSegmentID;
    std::optional<int> translationUnitIndex;
    std::optional<int> translationUnitCount;
    int revision = 0;
    CaptionSegmentState state = CaptionSegmentState::partial;
    FreezeKind freezeKind = FreezeKind::none;
    double startedAt = 0;  // seconds on the caption engine's clock
    std::optional<double> endedAt;
    std::optional<double> committedAt;  // seconds since 1970
    std::optional<double> firstSeenAt;
    int revisionCount = 0;

    friend bool operator==(const CaptionSegment&, const CaptionSegment&) = default;
};

}  // namespace lumenvale
