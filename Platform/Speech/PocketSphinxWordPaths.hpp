#pragma once
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;

namespace lumenvale {

// The search's own words of a pocketsphinx utterance, as against the best path through its word lattice, which is
// what a decoder with the library's best-path pass gives once the utterance has ended.
namespace PocketSphinxWordPaths {

struct Word {
    std::string text;  // fillers, "<s>" and "</s>" too; a second pronunciation keeps its "(2)"
    int startFrame = 0;
    int endFrame = 0;  // the word's last frame
    // How likely the word is, from the ended utterance's word lattice.
    std::optional<double> posterior;
};

// The search's own words so far: read before the utterance ends, they are the words of its whole audio when that
// was heard as one full utterance.
std::vector<Word> searchPath(ps_decoder_s* decoder);

// Gives each word the posterior the ended utterance's lattice has for it: the library's own measure for the words
// of its best path, for a word it holds from the same frame; else how likely it holds the word at its middle frame.
void addLatticePosteriors(ps_decoder_s* decoder, std::vector<Word>& words);

}  // namespace PocketSphinxWordPaths

}  // namespace lumenvale
