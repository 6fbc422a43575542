#pragma once
#include <stdexcept>
#include <string>

namespace lumenvale {

// A failure of the speech analyser or its model assets; what() is the user-facing description.
class SpeechAnalyzerError : public std::runtime_error {
public:
    enum class Code {
        unsupportedLocale,   // no model serves the locale
        assetsNotInstalled,  // the model files are missing on this computer
        modelLoadFailed,     // the model files exist but could not be loaded
        unsupportedFormat,   // the input is not in the format the analyser was prepared for
        notPrepared,         // started before a successful preparation
        cancelled,           // the request was overtaken by a cancellation or the end of the session
        recogniserBusy,      // work that yields to live recognition met another recognition
    };

    SpeechAnalyzerError(Code code, const std::string& localeIdentifier);

    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace lumenvale
