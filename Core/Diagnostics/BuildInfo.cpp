/*
 * Returns texts fixed at compile time by macros, each with a fallback that lets the code compile
 * when the build does not define it.
 */
#include "Core/Diagnostics/BuildInfo.hpp"

#ifndef LUMENVALE_VERSION
#define LUMENVALE_VERSION ""
#endif
#ifndef LUMENVALE_BUILD
#define LUMENVALE_BUILD ""
#endif
#ifndef LUMENVALE_BUNDLE_IDENTIFIER
#define LUMENVALE_BUNDLE_IDENTIFIER ""
#endif

namespace lumenvale::BuildInfo {

std::string version() { return LUMENVALE_VERSION; }

std::string build() { return LUMENVALE_BUILD; }

std::string bundleIdentifier() { return LUMENVALE_BUNDLE_IDENTIFIER; }

}  // namespace lumenvale::BuildInfo
