#pragma once
#include <string>

namespace lumenvale {

// What the build system stamped into this program (CMake's project version and LUMENVALE_BUILD_NUMBER).
namespace BuildInfo {

// The short version text, for example "0.1.0".
std::string version();
// The build number text.
std::string build();
// The application's reverse-domain identifier, the one its unified-log subsystem carries.
std::string bundleIdentifier();

}  // namespace BuildInfo

}  // namespace lumenvale
