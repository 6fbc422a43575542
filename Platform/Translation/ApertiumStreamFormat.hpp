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

// Reformatted output as a person writes it: apertium keeps the blank of each word it drops or moves, so spaces
// come doubled, at the ends and before punctuation ("Aquello tú ."). Runs of spaces become one; none is left at
// the ends, beside a line break, before . , ; : ? ! … or a closing mark; line breaks the text had stay.
std::string asWritten(std::string_view text);

}  // namespace ApertiumStreamFormat

}  // namespace lumenvale
