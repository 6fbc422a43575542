#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

// Where the speech transcribers report: notices on the "asr" category of the unified log, and runtime events
// through the sink they were given.
namespace SpeechAnalyzerLog {

// The message is built only when the log level admits it.
void notice(const std::function<std::string()>& message);

// Nothing happens without a sink.
void event(const RuntimeEventSink& sink, std::string_view name, const nlohmann::json& fields, bool important);

}  // namespace SpeechAnalyzerLog

}  // namespace lumenvale
