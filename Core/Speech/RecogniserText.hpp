#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// Text measures shared by the recogniser's records and the final-result reconciler.
namespace RecogniserText {

// The 64-bit FNV-1a hash of the text's UTF-8 bytes as 16 lower-case hexadecimal digits.
std::string fnv1a64Hex(std::string_view text);

// The pieces of the text between white-space characters, empty pieces left out.
std::vector<std::string_view> words(std::string_view text);
std::size_t wordCount(std::string_view text);

// The text cut after `limit` characters: the part kept and how many characters were cut off (0 when the text has
// at most `limit` characters, and then `kept` is the whole text). The record previews add their own markers.
struct CharacterCut {
    std::string_view kept;
    std::size_t cutCount = 0;
};
CharacterCut cutAfterCharacters(std::string_view text, std::size_t limit);

}  // namespace RecogniserText

}  // namespace lumenvale
