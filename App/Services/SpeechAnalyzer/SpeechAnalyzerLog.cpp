#include "App/Services/SpeechAnalyzer/SpeechAnalyzerLog.hpp"

// Kept apart from the coroutine code: the log facade's headers and the task kit's cannot share a unit yet.
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale::SpeechAnalyzerLog {

void notice(const std::function<std::string()>& message) { LumenvaleLog::asr().notice(message); }

}  // namespace lumenvale::SpeechAnalyzerLog
