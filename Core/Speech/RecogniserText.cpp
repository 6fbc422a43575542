/*
 * Hashes, splits and cuts text for records. The hash works on raw bytes, while splitting and
 * cutting go by UnicodeText characters and return views into the caller's text, which must outlive
 * them.
 */
#include "Core/Speech/RecogniserText.hpp"

#include <cstdint>
#include <cstdio>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::RecogniserText {

std::string fnv1a64Hex(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : text) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and flip the hash's upper bits.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    // Sixteen digits and the terminating null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> pieces;
    const char* pieceStart = nullptr;
    const char* pieceEnd = nullptr;
    for (const auto& character : UnicodeText::characters(text)) {
        if (character.whiteSpace) {
            if (pieceStart) pieces.emplace_back(pieceStart, static_cast<std::size_t>(pieceEnd - pieceStart));
            pieceStart = nullptr;
            continue;
        }
        if (!pieceStart) pieceStart = character.text.data();
        pieceEnd = character.text.data() + character.text.size();
    }
    // The last word has no white space after it to close it in the loop.
    if (pieceStart) pieces.emplace_back(pieceStart, static_cast<std::size_t>(pieceEnd - pieceStart));
    return pieces;
}

std::size_t wordCount(std::string_view text) { return words(text).size(); }

CharacterCut cutAfterCharacters(std::string_view text, std::size_t limit) {
    // Each character takes at least one byte.
    if (text.size() <= limit) return {text, 0};
    const auto characters = UnicodeText::characters(text);
    if (characters.size() <= limit) return {text, 0};
    // The first dropped character starts where the kept part ends: "abcde" with limit 3 keeps 3
    // bytes and cuts 2 characters.
    const auto keptBytes = static_cast<std::size_t>(characters[limit].text.data() - text.data());
    return {text.substr(0, keptBytes), characters.size() - limit};
}

}  // namespace lumenvale::RecogniserText
