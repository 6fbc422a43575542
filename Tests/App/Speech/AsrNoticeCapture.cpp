#include "Tests/App/Speech/AsrNoticeCapture.hpp"

#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale::testing {

std::vector<std::string> captureAsrMessages(const std::function<void()>& body) {
    ScopedRecordingLog log;
    body();
    std::vector<std::string> messages;
    for (const auto& entry : log.backend().entries()) {
        if (entry.category == "asr") messages.push_back(entry.message);
    }
    return messages;
}

}  // namespace lumenvale::testing
