/*
 * Checks which feed item is offered, given the current version and the set of allowed channels.
 */
#include <gtest/gtest.h>

#include "App/Updates/UpdaterController.hpp"

namespace lumenvale {
namespace {

AppcastItem feedItem(std::string version, std::optional<std::string> channel = std::nullopt) {
    return {version, version, std::move(channel), "https://example.test/notes/" + version};
}

TEST(UpdaterControllerTests, OffersTheNewestItemOfTheDefaultOrAnAllowedChannel) {
    // With no channel allowed, 0.3.0 wins over 0.2.0, and the higher beta and nightly items are
    // passed over. Allowing beta raises the choice to 0.4.0. The unreadable version is skipped
    // without spoiling the rest.
    const std::vector<AppcastItem> items = {feedItem("0.2.0"), feedItem("0.4.0", "beta"), feedItem("0.3.0"),
                                            feedItem("0.5.0", "nightly"), feedItem("not a version")};
    EXPECT_EQ(UpdaterController::newestUpdate(items, "0.1.0", {}), feedItem("0.3.0"));
    EXPECT_EQ(UpdaterController::newestUpdate(items, "0.1.0", {"beta"}), feedItem("0.4.0", "beta"));
    EXPECT_EQ(UpdaterController::newestUpdate(items, "0.3.0", {}), std::nullopt);
    EXPECT_EQ(UpdaterController::newestUpdate({}, "0.1.0", {"beta"}), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
