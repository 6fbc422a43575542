#pragma once
#include <string_view>

namespace lumenvale {

// Result of a refined transcript save.
enum class RecordingTranscriptSaveOutcome {
    saved,           // every sidecar of the operation was written or removed as required
    skippedDeleted,  // the recording is no longer in a readable index; its sidecars were removed
    failed,          // a write failed, or the index could not be read
};

constexpr std::string_view toString(RecordingTranscriptSaveOutcome outcome) {
    switch (outcome) {
        case RecordingTranscriptSaveOutcome::saved:
            return "saved";
        case RecordingTranscriptSaveOutcome::skippedDeleted:
            return "skippedDeleted";
        case RecordingTranscriptSaveOutcome::failed:
            return "failed";
    }
    return "failed";
}

}  // namespace lumenvale
