/*
 * Turns the outcome of a transcript save into status text: success leaves the old message
 * untouched, and a known cause follows the short localized prefix directly.
 */
#include "App/Session/Persistence/LiveTranscriptPersistencePresentationState.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale::LiveTranscriptPersistencePresentationState {

bool apply(bool transcriptPersisted, std::string& statusMessage, const std::optional<std::string>& cause) {
    if (transcriptPersisted) return false;
    statusMessage = cause ? localized("转写保存失败。") + *cause : localized("转写保存失败，请检查磁盘空间。");
    return true;
}

}  // namespace lumenvale::LiveTranscriptPersistencePresentationState
