/*
 * Hands every caller the same mutex, constructed on first use.
 */
#include "App/Diagnostics/DiagnosticsManifestLock.hpp"

namespace lumenvale {

std::mutex& DiagnosticsManifestLock::shared() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace lumenvale
