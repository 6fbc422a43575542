/*
 * Gives the permission tests a PermissionsManager whose surroundings they control. make() builds
 * one over seeded defaults. start() spawns one of its tasks on the executor and runs that to idle,
 * so a test can look at the result right after the call. The executor and the fakes live as long
 * as the fixture, so they keep their state when make() is called again, while the defaults start
 * anew.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Preferences/PermissionsManager.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Audio/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/Support/DefaultsWrites.hpp"

namespace lumenvale {

// A fresh manager over an in-memory defaults domain, a manual main executor and fakes for every platform call.
class PermissionsFixture : public ::testing::Test {
protected:
    using Status = PermissionsManager::Status;
    using Seeded = std::map<std::string, DefaultsValue, std::less<>>;

    PermissionsManager& make(Seeded seeded = {}) {
        // The old manager was built over *defaults, so it has to go before the next line replaces
        // that store.
        manager.reset();
        defaults = std::make_unique<InMemoryDefaultsStore>(std::move(seeded));
        manager = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            *defaults, executor, speechAuthorization, microphoneAuthorization, prober, opener});
        return *manager;
    }

    template <class T>
    TaskHandle<T> start(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        // Runs what is ready now. A task that still waits for a fake to answer stays suspended,
        // and the handle lets the test finish it later.
        executor.runUntilIdle();
        return handle;
    }

    // Every value written under key, in order.
    std::vector<DefaultsValue> writesTo(std::string_view key) const { return lumenvale::writesTo(*defaults, key); }

    // Members are destroyed in reverse order, so the manager goes first, while the store, the
    // fakes and the executor it was given still exist. Keep it last.
    ManualExecutor executor;
    FakeSpeechRecognitionAuthorization speechAuthorization;
    FakeMicrophoneAuthorization microphoneAuthorization;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    std::unique_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<PermissionsManager> manager;
};

}  // namespace lumenvale
