#pragma once
#include <stdexcept>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// A refined transcript save failed; what() is the fixed English description naming the recording.
class HistoryRefinementPersistenceError : public std::runtime_error {
public:
    static HistoryRefinementPersistenceError transcriptSidecarSaveFailed(const Uuid& recordingID);
    const Uuid& recordingID() const { return recordingID_; }

private:
    explicit HistoryRefinementPersistenceError(const Uuid& recordingID);
    Uuid recordingID_;
};

}  // namespace lumenvale
