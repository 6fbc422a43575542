/*
 * Chooses which piece of live speech is worth a preview translation and tells whether a preview
 * still belongs to the text on screen. latestCandidate reduces an observation to one trimmed
 * piece, and matches compares a request with the current one through normalizedKey. Small edits by
 * the recogniser to case or punctuation therefore leave a request current, while a changed word
 * does not.
 */
#include "Core/Translation/GhostTranslationPlanner.hpp"

#include <cstddef>
#include <vector>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::GhostTranslationPlanner {

namespace {

// Only the ASCII space separates words; repeated spaces add none, and a tab counts as part of a
// word.
std::size_t spaceSeparatedWordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char byte : text) {
        const bool space = byte == ' ';
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace

std::optional<std::string> latestCandidate(const BoundaryObservation& observation, int minimumWords) {
    // Leading sentences come last, so a finished sentence wins over the clause still being spoken.
    std::string_view latest;
    // Each non-blank piece overwrites the one before, so the order of the two calls below sets the
    // priority.
    const auto consider = [&latest](const std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) {
            const std::string_view trimmed = UnicodeText::trimmed(piece);
            if (!trimmed.empty()) latest = trimmed;
        }
    };
    consider(observation.decision.softPieces);
    consider(observation.decision.leading);
    if (latest.empty()) return std::nullopt;
    // A short winner is not replaced by an earlier, longer piece: with a minimum of 2, a last
    // sentence "Yes." yields nothing. Zero or a negative minimum turns the check off, which also
    // keeps a negative number out of the unsigned cast.
    if (minimumWords > 0 && spaceSeparatedWordCount(latest) < static_cast<std::size_t>(minimumWords)) {
        return std::nullopt;
    }
    return std::string(latest);
}

// "Hello, World!" and "hello world" both become "hello world". Text without letters, marks or
// numbers gives an empty key.
std::string normalizedKey(std::string_view text) {
    const std::string lower = UnicodeText::lowercased(text);
    std::string key;
    key.reserve(lower.size());
    for (const std::string_view run : UnicodeText::alphanumericRuns(lower)) {
        if (!key.empty()) key.push_back(' ');
        key.append(run);
    }
    return key;
}

bool matches(std::string_view source, std::string_view target, std::string_view currentSource,
             std::string_view currentTarget) {
    return target == currentTarget && normalizedKey(source) == normalizedKey(currentSource);
}

}  // namespace lumenvale::GhostTranslationPlanner
