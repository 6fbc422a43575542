#pragma once
#include <string>
#include <variant>

#include "App/Updates/Results/UpdateError.hpp"

namespace lumenvale {

// Fetches the update feed's body. A blocking call: the updater makes it on its worker, never on the main thread.
class UpdateFeedDownloader {
public:
    virtual ~UpdateFeedDownloader() = default;
    // The body of a 200 answer, or why there is none (insecureAddress, network, httpStatus or tooLarge).
    virtual std::variant<std::string, UpdateError> download(const std::string& url) = 0;
};

}  // namespace lumenvale
