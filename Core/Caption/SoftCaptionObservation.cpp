/*
 * Cuts caption text down to a bounded diagnostic sample, and turns phases into names and back.
 * Both conversions scan the same table, so one entry there serves each direction.
 */
#include "Core/Caption/SoftCaptionObservation.hpp"

#include <array>
#include <utility>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

constexpr std::size_t sampleCharacterLimit = 120;

constexpr std::array<std::pair<SoftCaptionObservation::Phase, std::string_view>, 5> phaseTexts{{
    {SoftCaptionObservation::Phase::partial, "partial"},
    {SoftCaptionObservation::Phase::reset, "reset"},
    {SoftCaptionObservation::Phase::hardLock, "hardLock"},
    {SoftCaptionObservation::Phase::engineFinal, "engineFinal"},
    {SoftCaptionObservation::Phase::seal, "seal"},
}};

}  // namespace

std::string SoftCaptionObservation::cutSample(std::string_view text) {
    // Byte length bounds the character count, so short texts skip the grapheme walk.
    if (text.size() <= sampleCharacterLimit) return std::string(text);
    const std::vector<UnicodeText::Character> characters = UnicodeText::characters(text);
    // Text can be long in bytes yet short in characters: 50 ideographs of three bytes take 150
    // bytes and still come back whole.
    if (characters.size() <= sampleCharacterLimit) return std::string(text);
    const UnicodeText::Character& last = characters[sampleCharacterLimit - 1];
    // Relies on each character's view pointing into `text`, which makes this difference the byte
    // offset just past the 120th character, so the cut never splits one.
    const std::size_t cutBytes = static_cast<std::size_t>(last.text.data() + last.text.size() - text.data());
    std::string sample(text.substr(0, cutBytes));
    sample += "...";
    return sample;
}

std::string_view toString(SoftCaptionObservation::Phase phase) {
    for (const auto& [candidate, text] : phaseTexts) {
        if (candidate == phase) return text;
    }
    // Reached only by a phase that has no table entry.
    return "partial";
}

std::optional<SoftCaptionObservation::Phase> softCaptionObservationPhaseFromString(std::string_view text) {
    for (const auto& [phase, candidate] : phaseTexts) {
        if (candidate == text) return phase;
    }
    return std::nullopt;
}

}  // namespace lumenvale
