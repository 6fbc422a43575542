/*
 * Compares two texts character by character and returns the difference as runs. Both texts are
 * split into comparable characters, a table of common subsequence lengths is filled from the
 * front, and a walk from the far corner picks the steps. The steps come out last first, so the
 * final loop reads them in reverse while merging neighbours of one type.
 */
#include "Core/Replay/ArenaTextDiff.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::ArenaTextDiff {
namespace {

struct Character {
    std::string_view text;
    char32_t scalar = 0;  // the single scalar of the NFC form, or 0 when `composed` holds it
    std::string composed;

    // The composed text decides only when neither side has a single scalar; a scalar against 0 is
    // unequal.
    bool operator==(const Character& other) const {
        if (scalar != 0 || other.scalar != 0) return scalar == other.scalar;
        return composed == other.composed;
    }
};

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    for (const auto& character : UnicodeText::characters(text)) {
        Character entry{character.text, character.scalar, {}};
        if (entry.scalar == 0) entry.composed = UnicodeText::nfc(character.text);
        characters.push_back(std::move(entry));
    }
    return characters;
}

}  // namespace

std::vector<DiffToken> tokens(std::string_view base, std::string_view compare) {
    const auto a = charactersOf(base);
    const auto b = charactersOf(compare);
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (n == 0 && m == 0) return {};

    const std::size_t width = m + 1;
    // Cell (i, j) holds the best length for the first i and first j characters; row 0 and column 0
    // stay 0 for the empty prefix.
    std::vector<std::uint32_t> table((n + 1) * width, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            at(i, j) = a[i - 1] == b[j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
        }
    }

    // Walk back from the end, one character a step, last character first.
    struct Step {
        DiffType type;
        std::string_view text;
    };
    std::vector<Step> steps;
    steps.reserve(n + m);
    std::size_t i = n;
    std::size_t j = m;
    // Ties take the insert first, which puts the removal first after reversal. For "ab" against
    // "ac" the walk yields insert c, remove b, keep a, read back as keep a, remove b, insert c.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
            steps.push_back({DiffType::keep, a[i - 1].text});
            --i;
            --j;
        } else if (j > 0 && (i == 0 || at(i, j - 1) >= at(i - 1, j))) {
            steps.push_back({DiffType::insert, b[j - 1].text});
            --j;
        } else {
            steps.push_back({DiffType::remove, a[i - 1].text});
            --i;
        }
    }

    std::vector<DiffToken> result;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (!result.empty() && result.back().type == step->type) {
            result.back().text.append(step->text);
        } else {
            result.push_back({Uuid::random(), step->type, std::string(step->text)});
        }
    }
    return result;
}

}  // namespace lumenvale::ArenaTextDiff
