#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/ScreenshotCapture.hpp"
#include "App/Diagnostics/ScreenshotLiveState.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class AppSettings;

// Saves a PNG of the subtitle window at a fixed interval while a session listens, one folder per session under
// <base>/Shots. Lives on the main executor; the capture happens there, the PNG encoding and the write on the
// writer queue, so the main thread never waits on the disk. Screenshots are never deleted: instead nothing is
// captured while the volume has less than `minimumFreeBytes` left.
class ScreenshotService {
public:
    // Called with the current (enabled, interval in ms) at once and with every change of either afterwards.
    using SettingsObserver = std::function<void(bool enabled, std::int64_t intervalMs)>;
    using ObserveSettings = std::function<std::vector<Subscription>(SettingsObserver)>;
    // Bytes available to the user on the volume holding the path, or none when that cannot be told.
    using FreeBytes = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        ObserveSettings observeSettings;
        // The session store, or null while it has not been made yet.
        std::function<const ScreenshotLiveState*()> liveState;
        ScreenshotCapture& capture;
        Executor& writer;  // serial
        std::filesystem::path appSupportBase;
        FreeBytes freeBytes = &ScreenshotService::availableBytes;
    };

    static constexpr std::int64_t minimumIntervalMs = 50;
    static constexpr std::uint64_t minimumFreeBytes = 1ull << 30;

    // The process's service; createShared must have run first (the start-up wiring makes it).
    static ScreenshotService& shared();
    static ScreenshotService& createShared(Environment environment);

    explicit ScreenshotService(Environment environment);
    ~ScreenshotService();
    ScreenshotService(const ScreenshotService&) = delete;
    ScreenshotService& operator=(const ScreenshotService&) = delete;

    // Follows the two settings from now on; configures the timer at once with their current values. Once.
    void startObserving();

    // The two options of the settings store, combined: each change comes with the other option's current value.
    static ObserveSettings observing(const AppSettings& settings);
    // statvfs: the blocks available to unprivileged users.
    static std::optional<std::uint64_t> availableBytes(const std::filesystem::path& path);

    // "<shots>/<start yyyy-MM-dd-HH-mm-ss>/subtitle-<HHmmss-SSS>.png" in the local time zone, POSIX digits,
    // milliseconds truncated.
    static std::filesystem::path shotPath(const std::filesystem::path& shotsDirectory, double sessionStart,
                                          double captureTime);

private:
    struct Disk;

    void reconfigure(bool enabled, std::int64_t intervalMs);
    void capture();
    // At most one look at the free space waits on the writer at a time.
    void requestRoomCheck();

    Environment environment_;
    SequenceChecker sequence_;
    std::vector<Subscription> subscriptions_;
    std::optional<TimerHandle> timer_;
    std::shared_ptr<Disk> disk_;
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
