#include <gtest/gtest.h>

#include "Platform/Translation/ApertiumCasing.hpp"

namespace lumenvale {
namespace {

TEST(ApertiumCasing, WritesSentencesAsTheTargetLanguageDoes) {
    struct Case {
        const char* source;
        const char* translation;  // as apertium writes it
        const char* written;
    };
    const Case cases[] = {
        // The opening capital apertium spread onto the next word.
        {"Hello study.", "Hola Estudio.", "Hola estudio."},
        {"Clemson window.", "Clemson Ventana.", "Clemson ventana."},
        {"Hello study. The river froze.", "Hola Estudia. El río congeló.", "Hola estudia. El río congeló."},
        // Sentence openings keep apertium's case, whichever word it put there, also after a question or inside
        // Spanish opening marks.
        {"Where is it? Study now.", "¿Dónde es él? Estudio Ahora.", "¿Dónde es él? Estudio ahora."},
        {"hello study", "hola Estudio", "hola estudio"},
        {"Window cleaning.", "Limpieza de Ventana.", "Limpieza de ventana."},
        // Names the source writes with a capital, acronyms and accented capitals.
        {"I study at Clemson with Dr. Smith.", "Estudio en Clemson con Dr. Smith.",
         "Estudio en Clemson con Dr. Smith."},
        {"The UN met.", "La ONU Reunió.", "La ONU reunió."},
        {"Hello there, he said.", "Hola Allí, Él dijo.", "Hola allí, él dijo."},
        // Blanks and line breaks stay as they were.
        {"Hello study.\nGo home.", "Hola Estudio.\nVa Casa.", "Hola estudio.\nVa casa."},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumCasing::asWritten(c.source, c.translation), c.written) << c.translation;
    }
}

}  // namespace
}  // namespace lumenvale
