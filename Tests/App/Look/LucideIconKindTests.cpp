/*
 * Checks the two mappings of LucideIconKind: case names to kinds and back, and kinds to the
 * resource names of their drawings.
 */
#include <gtest/gtest.h>

#include "App/Look/LucideIconKind.hpp"

namespace lumenvale {
namespace {

TEST(LucideIconKindTests, OnlyACaseNameGivesAKind) {
    EXPECT_EQ(lucideIconKindFromString("externalLink"), LucideIconKind::externalLink);
    // A resource-style name is refused, since the two sets of names are not interchangeable.
    EXPECT_EQ(lucideIconKindFromString("lucide-plus"), std::nullopt);
    EXPECT_EQ(lucideIconKindFromString(""), std::nullopt);
    // Each listed kind must survive the way through toString and back.
    for (const LucideIconKind kind : allLucideIconKinds) {
        EXPECT_EQ(lucideIconKindFromString(toString(kind)), kind) << toString(kind);
    }
}

TEST(LucideIconKindTests, NamesTheSidebarAndExternalLinkDrawings) {
    EXPECT_EQ(resourceName(LucideIconKind::externalLink), "lucide-square-arrow-out-up-right");
    EXPECT_EQ(resourceName(LucideIconKind::leftSidebarClosed), "left-sidebar-closed");
    EXPECT_EQ(resourceName(LucideIconKind::starFill), "lucide-star-fill");
}

}  // namespace
}  // namespace lumenvale
