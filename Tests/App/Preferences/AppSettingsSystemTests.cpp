/*
 * Follows option changes out to the platform: window level, screen sharing, activation policy and
 * the login item, as the fakes record them. The first group runs over the in-memory store and
 * assigns options directly, so a setter's effect can be read from the fake at once. The second
 * group opens a real JSON file to cover a damaged file and a save that the store refuses. There
 * the order of closing and opening matters, because the store writes in the background.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "App/Preferences/AppSettings.hpp"
#include "Platform/System/JsonDefaultsStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using Policy = WindowSystem::ActivationPolicy;
using Sharing = WindowSystem::SharingType;
using WindowLevel = WindowSystem::Level;
using Call = FakeLoginItemService::Call;
using LoginStatus = LoginItemService::Status;

// Unlike the other fixtures, this one keeps the writes of the load, since the tests look at the
// fakes and the log.
class AppSettingsSystemTests : public AppSettingsFixture {
protected:
    void SetUp() override { load(); }
};

TEST_F(AppSettingsSystemTests, KeepOnTopSetsLevelAndBehaviourOfTheSubtitleWindowOnly) {
    auto& s = *settings;
    // The history window is added before the subtitle window, so code that simply took the first
    // window would fail here.
    auto& history = windowSystem.addWindow("历史记录", true);
    auto& subtitle = windowSystem.addWindow("实时字幕", true);

    s.keepOnTop = false;
    EXPECT_EQ(subtitle.level, WindowLevel::normal);
    EXPECT_EQ(subtitle.appliedCollectionBehavior(), 130u);
    // A visible window is brought to the front along with the change of level. The count stays at
    // 1 below, where the window is hidden, since ordering it to the front would show it.
    EXPECT_EQ(subtitle.orderFrontCount, 1);
    EXPECT_FALSE(history.level.has_value());

    subtitle.setVisible(false);
    s.keepOnTop = true;
    EXPECT_EQ(subtitle.level, WindowLevel::floating);
    EXPECT_EQ(subtitle.appliedCollectionBehavior(), 209u);
    EXPECT_EQ(subtitle.orderFrontCount, 1);
    EXPECT_FALSE(history.appliedCollectionBehavior().has_value());

    // Switching off while hidden leaves it hidden.
    s.keepOnTop = false;
    EXPECT_EQ(subtitle.orderFrontCount, 1);
}

TEST_F(AppSettingsSystemTests, CaptureProtectionHidesOnlyTheSubtitleWindow) {
    auto& s = *settings;
    auto& settingsWindow = windowSystem.addWindow("设置", false);
    // No subtitle window exists yet, and the settings window stays readable by screen capture even
    // with protection on.
    s.screenCaptureProtected = true;
    EXPECT_EQ(settingsWindow.sharingType, Sharing::readOnly);

    auto& subtitle = windowSystem.addWindow("实时字幕", true);
    auto& history = windowSystem.addWindow("历史记录", true);
    // Windows opened after the option was set get their sharing type from this call, not from the
    // assignment above.
    s.applyCaptureProtection();
    EXPECT_EQ(subtitle.sharingType, Sharing::none);
    EXPECT_EQ(history.sharingType, Sharing::readOnly);

    s.screenCaptureProtected = false;
    EXPECT_EQ(subtitle.sharingType, Sharing::readOnly);
}

TEST_F(AppSettingsSystemTests, TaskbarIconSwitchesPolicyAndActivatesOnlyWhenShown) {
    auto& s = *settings;
    s.showTaskbarIcon = false;
    EXPECT_EQ(windowSystem.activationPolicies, std::vector<Policy>{Policy::accessory});
    // Going to the accessory policy must not activate the program; returning to the regular one
    // activates it once.
    EXPECT_EQ(windowSystem.activationCount, 0);
    s.showTaskbarIcon = true;
    EXPECT_EQ(windowSystem.activationPolicies, (std::vector<Policy>{Policy::accessory, Policy::regular}));
    EXPECT_EQ(windowSystem.activationCount, 1);
}

// Turning the option on registers the item unless it is already enabled; turning it off
// unregisters it just when it is enabled. An item awaiting approval therefore causes a call when
// wanted and none when not.
TEST_F(AppSettingsSystemTests, LaunchAtLoginCallsTheLoginItemOnlyWhenTheStatusDisagrees) {
    struct Case {
        bool wanted;
        LoginStatus status;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {true, LoginStatus::enabled, {}},
        {true, LoginStatus::notRegistered, {Call::registerItem}},
        {true, LoginStatus::requiresApproval, {Call::registerItem}},
        {true, LoginStatus::notFound, {Call::registerItem}},
        {false, LoginStatus::notRegistered, {}},
        {false, LoginStatus::requiresApproval, {}},
        {false, LoginStatus::enabled, {Call::unregisterItem}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wanted " << c.wanted << " status " << static_cast<int>(c.status));
        loginItem.calls.clear();
        // The status is set afresh for each row, so a row does not depend on what the calls of the
        // row before did to the fake.
        loginItem.currentStatus = c.status;
        // Several rows in a sequence assign true again, so the setter must consult the login item
        // even when the option's value does not change.
        settings->launchAtLogin = c.wanted;
        EXPECT_EQ(loginItem.calls, c.calls);
    }
}

TEST_F(AppSettingsSystemTests, FailedLoginItemCallIsLoggedAndTheOptionKept) {
    loginItem.failure = LoginItemService::Error{"Permission denied"};
    settings->launchAtLogin = true;
    // The failure is reported through the log and does not roll the option back: it reads true
    // while the item is still not registered.
    EXPECT_TRUE(settings->launchAtLogin.get());
    EXPECT_EQ(loginItem.currentStatus, LoginStatus::notRegistered);
    const auto entries = log.backend().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogMessageType::error);
    EXPECT_EQ(entries[0].category, "app");
    EXPECT_EQ(entries[0].message, "Lumenvale launchAtLogin toggle failed: Permission denied");
}

// Over a defaults file of its own, as the program keeps it.
class AppSettingsFileTests : public AppSettingsFixture {
protected:
    // Closes the settings before replacing the store, because they hold a reference to it. Calling
    // it again works like a restart on the same file.
    AppSettings& open() {
        settings.reset();
        store = std::make_unique<JsonDefaultsStore>(file);
        settings = std::make_unique<AppSettings>(AppSettings::Environment{*store, windowSystem, loginItem, preheater, {}});
        return *settings;
    }

    // The order matters: file is built from folder.path(), and store, declared last, is destroyed
    // first, while the folder is still there.
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "defaults.json";
    std::unique_ptr<JsonDefaultsStore> store;
};

TEST_F(AppSettingsFileTests, SettingsSetAsideLeaveTheLoginEntryAsTheSystemHasIt) {
    for (const auto status : {LoginStatus::notRegistered, LoginStatus::enabled}) {
        SCOPED_TRACE(static_cast<int>(status));
        // The last case's store writes its file in the background until it is closed: closed first, it cannot
        // overwrite the damaged file below. Each case starts from a folder without the last one's set-aside file.
        settings.reset();
        store.reset();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry.path());
        // The text breaks off inside the value true, so it cannot be parsed and the store sets the
        // file aside.
        TemporaryFolder::writeAll(file, "{\"launchAtLogin\": tru");
        loginItem.calls.clear();
        loginItem.currentStatus = status;
        auto& s = open();
        ASSERT_TRUE(store->setAsidePath());
        // With the stored choice lost, the option takes the system's state in place of its default
        // of true. Otherwise the launch would register an entry that the person may have turned
        // off.
        EXPECT_EQ(s.launchAtLogin.get(), status == LoginStatus::enabled);
        s.applyLaunchAtLogin();  // as the launch does
        EXPECT_TRUE(loginItem.calls.empty()) << "the entry on disk is left as it is";
        // The adopted state is stored as well, so a later start finds a real choice under the key.
        EXPECT_EQ(store->value("launchAtLogin"), DefaultsValue(status == LoginStatus::enabled));
    }

    // A first start (no file at all) still registers the entry by default.
    std::filesystem::remove(file);
    loginItem.calls.clear();
    loginItem.currentStatus = LoginStatus::notRegistered;
    open().applyLaunchAtLogin();
    EXPECT_EQ(loginItem.calls, std::vector<Call>{Call::registerItem});
}

TEST_F(AppSettingsFileTests, ASaveTheStoreRefusesPutsTheSwitchBackToItsStoredState) {
    auto& s = open();
    std::vector<std::string> refusals;
    store->onSaveRefused = [&](const std::string& text) { refusals.push_back(text); };
    // Fills the file to a few bytes under its limit, written compact, so that one more key cannot be saved.
    constexpr auto target = JsonDefaultsStore::maxFileBytes - 16;
    store->set("filler", std::string());
    store->flush();
    // Measures the compact size with an empty filler. Since x needs no escaping, adding target -
    // rest of them brings the file to exactly target bytes, which the size check confirms.
    const auto rest = nlohmann::json::parse(TemporaryFolder::readAll(file)).dump().size();
    store->set("filler", std::string(target - rest, 'x'));
    store->flush();
    ASSERT_EQ(std::filesystem::file_size(file), target);
    ASSERT_TRUE(refusals.empty());
    // The option is stored under this older key. Its name alone is 22 characters, more than the 16
    // bytes left, so adding it must go over the limit.
    ASSERT_FALSE(store->value("dockClickTogglesRecord"));

    std::vector<bool> shown;
    const auto subscription =
        s.launcherClickTogglesRecord.publisher().subscribe([&](bool value) { shown.push_back(value); });
    // Drops what subscribing may have delivered, so that the values below come from the refused
    // assignment.
    shown.clear();
    s.launcherClickTogglesRecord = true;
    ASSERT_EQ(refusals.size(), 1u);
    // The refusal has reached the option by the time the assignment returns: it reads false again
    // and the key is still absent from the store.
    EXPECT_FALSE(s.launcherClickTogglesRecord.get());
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back()) << "the switch is told the value it shows again";
    EXPECT_FALSE(store->value("dockClickTogglesRecord"));

    // A save that fits goes through as before.
    store->set("filler", std::string("x"));
    s.launcherClickTogglesRecord = true;
    EXPECT_TRUE(s.launcherClickTogglesRecord.get());
    EXPECT_EQ(store->value("dockClickTogglesRecord"), DefaultsValue(true));
}

}  // namespace
}  // namespace lumenvale
