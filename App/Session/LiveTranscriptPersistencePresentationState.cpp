/*
 * Replaces the caller's status text with a localized save-failure message when persisting failed,
 * and returns true only then.
 */
#include "App/Session/LiveTranscriptPersistencePresentationState.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale::LiveTranscriptPersistencePresentationState {

bool apply(bool transcriptPersisted, std::string& statusMessage) {
    if (transcriptPersisted) return false;
    statusMessage = localized("转写保存失败，请检查磁盘空间。");
    return true;
}

}  // namespace lumenvale::LiveTranscriptPersistencePresentationState
