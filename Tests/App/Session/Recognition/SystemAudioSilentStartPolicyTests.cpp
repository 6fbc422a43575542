/*
 * Checks a policy call that returns an optional warning for an audio source and may also change
 * the stored system audio permission. Each row sets up a stored status, then checks the warning,
 * the resulting status and the exact writes. The speech and microphone keys must stay unwritten.
 */
#include "App/Session/Recognition/SystemAudioSilentStartPolicy.hpp"

#include <gtest/gtest.h>

#include "Tests/App/Preferences/PermissionsTestSupport.hpp"

namespace lumenvale {
namespace {

using SystemAudioSilentStartPolicyTests = PermissionsFixture;

TEST_F(SystemAudioSilentStartPolicyTests, RecordsADenialUnlessGrantedAndWarnsOnlyForSystemAudio) {
    struct Case {
        const char* stored;
        AudioSource source;
        PermissionsManager::Status expected;
        std::vector<DefaultsValue> writes;
        std::optional<std::string> warning;
    };
    // Only "unknown" becomes denied and is written, even for the microphone; a stored denial or
    // grant is kept without a write. The warning depends on the source alone, so system audio
    // warns even when granted.
    const std::vector<Case> cases = {
        {"unknown", AudioSource::microphone(), Status::denied, {"denied"}, std::nullopt},
        {"unknown", AudioSource::systemAudio(), Status::denied, {"denied"}, "没有听到系统声音"},
        {"denied", AudioSource::systemAudio(), Status::denied, {}, "没有听到系统声音"},
        {"granted", AudioSource::systemAudio(), Status::granted, {}, "没有听到系统声音"},
        {"granted", AudioSource::microphone(3), Status::granted, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto& permissions = make({{"systemAudioStatus", DefaultsValue(c.stored)}});
        EXPECT_EQ(SystemAudioSilentStartPolicy::warningMessageIfNeeded(permissions, c.source), c.warning) << c.stored;
        EXPECT_EQ(permissions.systemAudio.get(), c.expected) << c.stored;
        EXPECT_EQ(writesTo(PermissionsManager::systemAudioKey), c.writes) << c.stored;
        EXPECT_TRUE(writesTo(PermissionsManager::speechKey).empty());
        EXPECT_TRUE(writesTo(PermissionsManager::microphoneKey).empty());
    }
}

}  // namespace
}  // namespace lumenvale
