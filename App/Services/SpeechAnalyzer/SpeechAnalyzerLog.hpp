#pragma once
#include <functional>
#include <string>

namespace lumenvale {

// Notices of the speech transcribers on the "asr" category of the unified log. The message is built only when
// the log level admits it.
namespace SpeechAnalyzerLog {

void notice(const std::function<std::string()>& message);

}  // namespace SpeechAnalyzerLog

}  // namespace lumenvale
