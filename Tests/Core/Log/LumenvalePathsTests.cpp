#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "Core/Log/LumenvalePaths.hpp"

namespace lumenvale {
namespace {

// Sets or clears one environment variable for a test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

class LumenvalePathsTests : public ::testing::Test {
protected:
    void TearDown() override { LumenvalePaths::setAppSupportBaseOverride(std::nullopt); }
};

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
    for (const char* ignored : {"", "relative/dir"}) {
        ScopedEnvironment data("XDG_DATA_HOME", ignored);
        EXPECT_EQ(LumenvalePaths::appSupportBase(), std::filesystem::path("/home/listener/.local/share/Lumenvale"))
            << "'" << ignored << "'";
    }
}

}  // namespace
}  // namespace lumenvale
