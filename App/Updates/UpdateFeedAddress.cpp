/*
 * Returns the feed address fixed at compile time by a macro the build may define.
 */
#include "App/Updates/UpdateFeedAddress.hpp"

#ifndef LUMENVALE_UPDATE_FEED_URL
#define LUMENVALE_UPDATE_FEED_URL ""
#endif

namespace lumenvale::UpdateFeedAddress {

std::string configured() {
    return LUMENVALE_UPDATE_FEED_URL;
}

}  // namespace lumenvale::UpdateFeedAddress
