#pragma once
#include <optional>

#include "Core/Caption/CaptionSegment.hpp"
#include "Core/Runtime/ChunkedList.hpp"
#include "Core/Translation/CommittedTranslationUnit.hpp"

namespace lumenvale {

// Groups committed caption segments into the units that are translated together. Pure; callable from any thread.
namespace CommittedTranslationUnitPlanner {

inline constexpr int maxWords = 28;
inline constexpr int maxCharacters = 180;
inline constexpr double maxSeconds = 10.0;
// A pause this long between two committed pieces ends the unit before the second, with or without a sentence end.
inline constexpr double pauseClosesSeconds = 2.0;

// The first run of consecutive untranslated segments, closed at a sentence end, before a long pause or once it grows
// past a limit;
// an unclosed run with text waits for more commits unless `forceTail` is set. Every unit gets a fresh identifier.
std::optional<CommittedTranslationUnit> nextPendingUnit(const ChunkedList<CaptionSegment>& segments, bool forceTail);

}  // namespace CommittedTranslationUnitPlanner

}  // namespace lumenvale
