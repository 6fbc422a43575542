#include "App/Subtitle/LiveCaptionFollowEventRecorder.hpp"

#include "App/AppState/LiveTranscriptStore.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"

namespace lumenvale {

namespace live_caption_follow_event_recorder {

DiagnosticsFieldMap fieldMap(const nlohmann::json& fields) {
    DiagnosticsFieldMap map;
    for (const auto& [key, value] : fields.items()) {
        if (value.is_boolean()) {
            map[key] = value.get<bool>();
        } else if (value.is_number_integer()) {
            map[key] = value.get<std::int64_t>();
        } else if (value.is_number()) {
            map[key] = value.get<double>();
        } else if (value.is_string()) {
            map[key] = value.get<std::string>();
        } else {
            map[key] = DiagnosticsFieldValue::Description{value.dump()};
        }
    }
    return map;
}

}  // namespace live_caption_follow_event_recorder

CaptionFollowDriver::DiagnosticsRecorder LiveCaptionFollowEventRecorder::make(const LiveTranscriptStore& store,
                                                                              const Clock& clock) {
    return [&store, &clock](const std::string& name, const nlohmann::json& fields) {
        const LiveSessionDiagnosticsCoordinator& diagnostics = store.diagnosticsBridge().coordinator();
        if (!diagnostics.isRunning()) return;
        LiveCaptionObservationLog::Writer* writer = diagnostics.recorder().liveCaptionWriter();
        if (writer == nullptr) return;
        writer->append(name, clock.wallNow(), live_caption_follow_event_recorder::fieldMap(fields));
    };
}

}  // namespace lumenvale
