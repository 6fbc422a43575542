#pragma once
#include <string>

namespace lumenvale {

namespace UpdateFeedAddress {

// The feed address this program was built with (the CMake setting LUMENVALE_UPDATE_FEED_URL); empty when the
// build has no update source.
std::string configured();

}  // namespace UpdateFeedAddress

}  // namespace lumenvale
