#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// Plain text into apertium's stream format and back, one null-flushed frame at a time. The stock deformatter
// drops the NUL that separates frames, so a long-lived pipeline does this itself.
namespace ApertiumStreamFormat {

// Escapes the stream's reserved characters, keeps blanks other than a single space as superblanks, removes NUL
// bytes, and ends the text with the sentence-end marker ".[]" that the tagger needs.
std::string deformat(std::string_view text);

// Undoes deformat on translated output: unescapes, restores superblanks, and drops the sentence-end marker.
std::string reformat(std::string_view stream);

}  // namespace ApertiumStreamFormat

}  // namespace lumenvale
