#pragma once
#include <string>
#include <vector>

namespace lumenvale {

// The files of one pocketsphinx model.
struct SpeechModelFiles {
    std::string acousticModel;  // folder
    std::string languageModel;  // binary n-gram file
    std::string dictionary;     // pronunciation dictionary

    std::vector<std::string> paths() const { return {acousticModel, languageModel, dictionary}; }
    friend bool operator==(const SpeechModelFiles&, const SpeechModelFiles&) = default;
};

}  // namespace lumenvale
