#pragma once
#include <string_view>
#include <vector>

#include "App/Updates/Results/AppcastItem.hpp"
#include "App/Updates/Results/UpdateError.hpp"

namespace lumenvale {

// What the updater tells its owner about each check, on the main executor.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The feed was fetched and read. Nothing is signed, since nothing from the feed is installed.
    virtual void didFinishLoadingAppcast(const std::vector<AppcastItem>& items, std::string_view signingStatus) = 0;
    virtual void didFindValidUpdate(const AppcastItem& item) = 0;
    // The feed holds nothing newer (UpdateError::Code::noUpdate).
    virtual void didNotFindUpdate(const UpdateError& error) = 0;
    // The check could not be made or its feed not read.
    virtual void didAbort(const UpdateError& error) = 0;
};

}  // namespace lumenvale
