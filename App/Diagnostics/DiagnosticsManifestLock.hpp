#pragma once
#include <mutex>

namespace lumenvale {

// The one lock of the process around every read-modify-write of a run's manifest.json: the recorder's finish and
// late transcript refresh and the history refinement's block may edit the same run's manifest from different
// threads, and an edit must not be lost to another that read the file before it was written.
class DiagnosticsManifestLock {
public:
    static std::mutex& shared();
};

}  // namespace lumenvale
