#include "App/Speech/SpeechAnalyzerLog.hpp"

#include <source_location>

// Kept apart from the coroutine code: the log facade's headers and the task kit's cannot share a unit yet.
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale::SpeechAnalyzerLog {

void notice(const std::function<std::string()>& message) { LumenvaleLog::asr().notice(message); }

void event(const RuntimeEventSink& sink, std::string_view name, const nlohmann::json& fields, bool important) {
    if (sink) sink(name, fields, important, std::source_location::current());
}

}  // namespace lumenvale::SpeechAnalyzerLog
