/*
 * Checks the text steps around an apertium run against tables of input and expected output.
 * deformat escapes reserved characters, brackets special blanks and appends a sentence-end marker;
 * reformat undoes this on the stream that comes back; asWritten then tidies the spacing of the
 * plain text. All are called without an object, so no case prepares anything for the next.
 */
#include <gtest/gtest.h>

#include "Platform/Translation/ApertiumStreamFormat.hpp"

namespace lumenvale {
namespace {

TEST(ApertiumStreamFormatTests, DeformatEscapesReservedCharactersAndMarksTheSentenceEnd) {
    struct Case {
        // A std::string rather than a C string, because one case holds a NUL in the middle, which
        // would cut it to "nul".
        std::string text;
        std::string stream;
    };
    const Case cases[] = {
        {"Hello world.", "Hello world..[]"},
        {"", ".[]"},
        {"[a] ^b$ @c/d <e> {f} \\g", "\\[a\\] \\^b\\$ \\@c\\/d \\<e\\> \\{f\\} \\\\g.[]"},
        {"one\ntwo\tthree  four", "one[\n]two[\t]three[  ]four.[]"},
        {"a ~ b", "a[ ~ ]b.[]"},
        {std::string("nul\0byte", 8), "nulbyte.[]"},
        {"字幕 ünï", "字幕 ünï.[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumStreamFormat::deformat(c.text), c.stream) << c.text;
        EXPECT_EQ(ApertiumStreamFormat::deformat(c.text).find('\0'), std::string::npos);
    }
}

TEST(ApertiumStreamFormatTests, ReformatRestoresTextAndDropsOnlyTheMarker) {
    struct Case {
        const char* stream;
        const char* text;
    };
    // Only the closing marker goes: "Hola Mundo..[]" loses ".[]" and keeps its own full stop. In
    // the third case the stop is escaped, so it counts as text and just the empty brackets vanish.
    const Case cases[] = {
        {"Hola Mundo..[]", "Hola Mundo."},
        {"Hola Mundo.[]", "Hola Mundo"},
        {"Hola\\.[]", "Hola."},
        {"\\[negro\\] 5\\/6 \\\\", "[negro] 5/6 \\"},
        {"uno[\n]dos[  ]tres.[]", "uno\ndos  tres"},
        {"sin cierre [abierto", "sin cierre abierto"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApertiumStreamFormat::reformat(c.stream), c.text) << c.stream;

    for (const std::string text : {"The [cat] sat.", "a\n\nb", "x ~ y", "<>^$@/{}\\"}) {
        EXPECT_EQ(ApertiumStreamFormat::reformat(ApertiumStreamFormat::deformat(text)), text);
    }
}

// Output apertium eng-spa gave, reformatted: the blanks of words it dropped or moved stay behind.
TEST(ApertiumStreamFormatTests, AsWrittenJoinsOutputAsAPersonWritesIt) {
    struct Case {
        const char* output;
        const char* written;
    };
    // Runs of spaces shrink to one, and spaces at either end go.
    const Case cases[] = {
        {"Aquello t\u00FA .", "Aquello t\u00FA."},
        {"Hola Mundo  soy .", "Hola Mundo soy."},
        {" Dijo (aquello t\u00FA ) s\u00ED.", "Dijo (aquello t\u00FA) s\u00ED."},
        {"Es te ? S\u00ED,  es : cierto ; vale !", "Es te? S\u00ED, es: cierto; vale!"},
        {"\u00ABHola \u00BB , dijo \u201Cya \u201D \u2026", "\u00ABHola\u00BB, dijo \u201Cya\u201D\u2026"},
        // A decimal number keeps its space; line breaks the text had stay, without spaces around them.
        {"cuesta .5 euros .", "cuesta .5 euros."},
        {"uno \n dos \n", "uno\ndos"},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApertiumStreamFormat::asWritten(c.output), c.written) << c.output;
}

}  // namespace
}  // namespace lumenvale
