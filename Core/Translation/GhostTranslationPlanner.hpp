#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Core/Caption/BoundaryObservation.hpp"

namespace lumenvale {

// Picks the live text that preview translation works on and says when two texts are the same sentence.
// Pure functions, callable from any thread.
namespace GhostTranslationPlanner {

// The newest stable piece of the live text: the last non-blank of the decision's soft pieces followed by its
// leading sentences, trimmed, when it has at least `minimumWords` space-separated words; none otherwise.
std::optional<std::string> latestCandidate(const BoundaryObservation& observation, int minimumWords = 2);

// The comparison key of a text: lower-cased, every run of anything but letters, marks and numbers made one
// space, no space at either end. Case, punctuation and spacing never make two texts differ.
std::string normalizedKey(std::string_view text);

// Whether a preview request for `source` into `target` is the one recorded as current.
bool matches(std::string_view source, std::string_view target, std::string_view currentSource,
             std::string_view currentTarget);

}  // namespace GhostTranslationPlanner

}  // namespace lumenvale
