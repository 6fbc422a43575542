/*
 * Checks how the data and configuration folders are chosen from an override, the XDG variables and
 * HOME. The override is static state in LumenvalePaths, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Core/Log/LumenvalePaths.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"

namespace lumenvale {
namespace {

class LumenvalePathsTests : public ::testing::Test {
protected:
    // Without this reset, the base set by one test would still be in force in the next, and the
    // default lookup would return `/tmp/lumenvale-test-base`.
    void TearDown() override { LumenvalePaths::setAppSupportBaseOverride(std::nullopt); }
};

// The override is the complete base: no `Lumenvale` folder is appended, unlike in the default
// lookup.
TEST_F(LumenvalePathsTests, OverrideIsReturnedUnchanged) {
    LumenvalePaths::setAppSupportBaseOverride("/tmp/lumenvale-test-base");
    EXPECT_EQ(LumenvalePaths::appSupportBase(), std::filesystem::path("/tmp/lumenvale-test-base"));
    EXPECT_EQ(LumenvalePaths::appSupportBaseOverride(), std::filesystem::path("/tmp/lumenvale-test-base"));
}

TEST_F(LumenvalePathsTests, DefaultFollowsXdgDataHomeThenHome) {
    ScopedEnvironment home("HOME", "/home/listener");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(LumenvalePaths::appSupportBase(), std::filesystem::path("/data/xdg/Lumenvale"));
    }
    {
        ScopedEnvironment data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(LumenvalePaths::appSupportBase(), std::filesystem::path("/home/listener/.local/share/Lumenvale"));
    }
    // An empty or relative value counts as unset, as the XDG base directory rules require, so the
    // lookup falls back to HOME.
    for (const char* ignored : {"", "relative/dir"}) {
        ScopedEnvironment data("XDG_DATA_HOME", ignored);
        EXPECT_EQ(LumenvalePaths::appSupportBase(), std::filesystem::path("/home/listener/.local/share/Lumenvale"))
            << "'" << ignored << "'";
    }
}

// The override set here moves the application data base alone. The result is also the bare
// configuration root, `/cfg/xdg`, with no `Lumenvale` folder added.
TEST_F(LumenvalePathsTests, UserConfigHomeFollowsXdgConfigHomeThenHomeAndIgnoresTheOverride) {
    ScopedEnvironment home("HOME", "/home/listener");
    LumenvalePaths::setAppSupportBaseOverride("/tmp/lumenvale-test-base");
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg/xdg");
        EXPECT_EQ(LumenvalePaths::userConfigHome(), std::filesystem::path("/cfg/xdg"));
    }
    // The cast gives the braced list one element type. A bare `nullptr` beside string literals
    // would leave the type impossible to deduce.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnvironment config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(LumenvalePaths::userConfigHome(), std::filesystem::path("/home/listener/.config"));
    }
}

}  // namespace
}  // namespace lumenvale
