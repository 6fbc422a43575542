#pragma once
#include <stdexcept>

namespace lumenvale {

// File mode recognised nothing at all in the file. what() is the localised description.
class SpeechAnalyzerFileTranscriberError : public std::runtime_error {
public:
    enum class Code { emptyResult };

    explicit SpeechAnalyzerFileTranscriberError(Code code = Code::emptyResult);
    Code code() const { return code_; }

    friend bool operator==(const SpeechAnalyzerFileTranscriberError& a, const SpeechAnalyzerFileTranscriberError& b) {
        return a.code_ == b.code_;
    }

private:
    Code code_;
};

}  // namespace lumenvale
