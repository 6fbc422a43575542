#pragma once
#include <variant>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingCompressionError.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Replaces a stopped session's WAV by an M4A beside it (AAC, 16 kHz, mono, 32 kbit/s) and points the recording's
// index entry at it.
namespace RecordingAudioCompressor {

using CompressionError = RecordingCompressionError;
using Result = std::variant<RecordingMetadata, CompressionError>;

// The index the entry is updated in, and where a WAV that could not be removed is reported.
struct Environment {
    RecordingCatalog& catalog;
    RuntimeEventSink runtimeEvent;
};

// A recording whose file is not a WAV (any letter case), or not one in the Recordings folder, comes back
// unchanged. Otherwise the M4A is written completely, then the existing index entry is updated (a recording
// deleted meanwhile stays deleted, and the new M4A is removed again), and only then, when `deleteSource` is set,
// the WAV is removed. A WAV that cannot be removed stays beside the M4A and is logged. Blocks the calling
// thread: never call it from the main executor.
Result compressWAVToM4ANow(const Environment& environment, const RecordingMetadata& recording, bool deleteSource);

// The same on a serial queue of its own; the awaiting task resumes on its executor.
Task<Result> compressWAVToM4A(Environment environment, RecordingMetadata recording, bool deleteSource);

}  // namespace RecordingAudioCompressor

}  // namespace lumenvale
