/*
 * Builds the exception that stands for a transcript save that failed; the private constructor
 * makes the named factory the way to create one, and the recording's id is kept beside the
 * message.
 */
#include "App/Refinement/HistoryRefinementPersistenceError.hpp"

namespace lumenvale {

HistoryRefinementPersistenceError::HistoryRefinementPersistenceError(const Uuid& recordingID)
    : std::runtime_error("Failed to persist refined transcript sidecars for recording " + recordingID.uuidString()),
      recordingID_(recordingID) {}

HistoryRefinementPersistenceError HistoryRefinementPersistenceError::transcriptSidecarSaveFailed(
    const Uuid& recordingID) {
    return HistoryRefinementPersistenceError(recordingID);
}

}  // namespace lumenvale
