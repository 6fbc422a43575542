/*
 * Saves the current override, puts a temporary folder's path in its place and restores the saved
 * value on destruction, so nested instances must end in reverse order.
 */
#pragma once
#include <filesystem>
#include <optional>

#include "Core/Log/LumenvalePaths.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

// Points the application-support base at a fresh folder for one test.
class ScopedAppSupportBase {
public:
    ScopedAppSupportBase() : previous_(LumenvalePaths::appSupportBaseOverride()) {
        LumenvalePaths::setAppSupportBaseOverride(folder_.path());
    }
    // The body runs before folder_ is destroyed, so the override stops naming the folder first.
    ~ScopedAppSupportBase() { LumenvalePaths::setAppSupportBaseOverride(previous_); }
    ScopedAppSupportBase(const ScopedAppSupportBase&) = delete;
    ScopedAppSupportBase& operator=(const ScopedAppSupportBase&) = delete;

private:
    TemporaryFolder folder_;
    std::optional<std::filesystem::path> previous_;
};

}  // namespace lumenvale::testing
