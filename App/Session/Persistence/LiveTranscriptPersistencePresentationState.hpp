#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// What the status line says after a stop whose transcript could not be saved.
namespace LiveTranscriptPersistencePresentationState {

// A failed save puts "转写保存失败，请检查磁盘空间。" into `statusMessage`, or the failure's own cause when it is
// known, and answers true; a successful one changes nothing and answers false.
bool apply(bool transcriptPersisted, std::string& statusMessage, const std::optional<std::string>& cause = {});

}  // namespace LiveTranscriptPersistencePresentationState

}  // namespace lumenvale
