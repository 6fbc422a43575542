#pragma once
#include <system_error>

#include "App/Recordings/RecordingPaths.hpp"

namespace lumenvale::RecordingFolders {

// Creates Recordings, then Diagnostics, under the base; only a Recordings failure is returned: a Diagnostics folder
// that cannot be made stops only the diagnostics run, whose writer refuses it on its own.
std::error_code prepare(const RecordingPaths& paths);

// Removes what killed atomic writes left in the Transcripts, Recordings and Diagnostics folders (and the run folders
// below Diagnostics). Only while no writer of them is under way; never through a link in a folder's place.
void sweepStaleTemporaries(const RecordingPaths& paths);

}  // namespace lumenvale::RecordingFolders
