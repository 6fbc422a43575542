#pragma once
#include <exception>
#include <string>

namespace lumenvale {

namespace SpeechAnalyzerErrorText {

// The user-facing description of a failure: what() of a standard exception, a generic text otherwise.
std::string describe(std::exception_ptr error);

}  // namespace SpeechAnalyzerErrorText

}  // namespace lumenvale
