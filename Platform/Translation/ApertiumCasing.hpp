#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// Apertium copies a source word's case onto the words its rules make from it, often onto the wrong ones: the
// capital of a sentence's first word lands on the next word too ("Hello study." gives "Hola Estudio.", "Clemson
// window." gives "Clemson Ventana."). The translation is written as the target language writes a sentence: a word
// inside a sentence that apertium gave a capital the source does not have there is lower-cased. The first word of
// each sentence keeps apertium's case (it follows the source's), as do names the source writes with a capital and
// words with capitals past their first letter ("ONU", "EE.UU.").
namespace ApertiumCasing {

std::string asWritten(std::string_view source, std::string_view translation);

}  // namespace ApertiumCasing

}  // namespace lumenvale
