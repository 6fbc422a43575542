#pragma once
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

// The runtime event log as the sink production hands to every component that reports events. The log must outlive
// the sink.
inline RuntimeEventSink runtimeEventLogSink(LumenvaleFileLogger& log) {
    return [&log](std::string_view name, const nlohmann::json& fields, bool important, std::source_location site) {
        log.event(name, fields, important, site);
    };
}

}  // namespace lumenvale
