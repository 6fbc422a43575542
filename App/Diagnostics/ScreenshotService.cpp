#include "App/Diagnostics/ScreenshotService.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Text/WallClockText.hpp"

namespace lumenvale {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<ScreenshotService>& sharedScreenshotServiceInstance() {
    static std::unique_ptr<ScreenshotService> instance;
    return instance;
}

// The Shots folder may not exist yet: its volume is that of the nearest folder that does.
fs::path screenshotServiceExistingAncestor(fs::path path) {
    std::error_code error;
    while (!fs::exists(path, error) && path.has_parent_path() && path.parent_path() != path) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

// The writer queue's side: everything here runs there, except the two flags the main executor reads.
struct ScreenshotService::Disk {
    Disk(fs::path shotsDirectory, FreeBytes bytesFree)
        : shots(std::move(shotsDirectory)), freeBytes(std::move(bytesFree)) {}

    // Whether there is room to write; logs when that changes.
    bool checkRoom() {
        const auto free = freeBytes ? freeBytes(screenshotServiceExistingAncestor(shots)) : std::nullopt;
        // A volume whose space cannot be told is not held against the feature.
        const bool low = free.has_value() && *free < minimumFreeBytes;
        if (lowSpace.exchange(low) != low) {
            if (low) {
                LumenvaleLog::diagnostics().notice([&] {
                    return "Lumenvale screenshots paused: less than 1 GiB free for " + shots.string();
                });
            } else {
                LumenvaleLog::diagnostics().notice("Lumenvale screenshots resumed: 1 GiB or more free again");
            }
        }
        return !low;
    }

    void recheck() {
        checkRoom();
        recheckQueued.store(false);
    }

    void write(const ScreenshotCapture::Image& image, const fs::path& file) {
        if (!checkRoom()) return;
        const auto png = image.encodePng();
        if (!png || png->empty()) return;
        // Shots and the session's folder must be real folders of the base: through a link the images would land
        // elsewhere.
        const fs::path base = shots.parent_path();
        if (const auto refused = DataFolder::prepareInside(base, file.parent_path().lexically_relative(base))) {
            reportFailure(refused == std::errc::not_a_directory
                              ? file.parent_path().string() + " is not a real folder"
                              : "cannot create " + file.parent_path().string() + ": " + refused.message());
            return;
        }
        // Written beside the target and renamed over it, so no half image is ever left under the final name. An
        // image can be taken again: no flush to the disk at 20 files a second.
        AtomicFile out(file);
        auto error = out.open();
        if (!error) error = out.write(*png);
        if (!error) error = out.commit(AtomicFile::Durability::unflushed);
        if (!error) {
            failing = false;
            return;
        }
        reportFailure(error->message);
    }

    // Once per streak: a full or read-only disk would otherwise log twenty times a second.
    void reportFailure(const std::string& description) {
        if (std::exchange(failing, true)) return;
        LumenvaleLog::diagnostics().error([&] { return "Lumenvale screenshot write failed: " + description; });
    }

    const fs::path shots;
    const FreeBytes freeBytes;
    std::atomic<bool> lowSpace{false};
    std::atomic<bool> recheckQueued{false};
    bool failing = false;
};

ScreenshotService& ScreenshotService::shared() {
    auto& instance = sharedScreenshotServiceInstance();
    if (!instance) throw std::logic_error("ScreenshotService::createShared has not run");
    return *instance;
}

ScreenshotService& ScreenshotService::createShared(Environment environment) {
    auto& instance = sharedScreenshotServiceInstance();
    instance = std::make_unique<ScreenshotService>(std::move(environment));
    return *instance;
}

ScreenshotService::ScreenshotService(Environment environment)
    : environment_(std::move(environment)),
      sequence_(environment_.mainExecutor),
      disk_(std::make_shared<Disk>(environment_.appSupportBase / "Shots", environment_.freeBytes)) {}

ScreenshotService::~ScreenshotService() {
    alive_.invalidate();
    if (timer_) timer_->cancel();
}

void ScreenshotService::startObserving() {
    sequence_.check();
    if (!subscriptions_.empty() || !environment_.observeSettings) return;
    subscriptions_ = environment_.observeSettings([this](bool enabled, std::int64_t intervalMs) {
        reconfigure(enabled, std::max(intervalMs, minimumIntervalMs));
    });
}

void ScreenshotService::reconfigure(bool enabled, std::int64_t intervalMs) {
    sequence_.check();
    if (timer_) timer_->cancel();
    timer_.reset();
    if (!enabled) return;
    // Knowing the space before the first tick keeps a nearly full volume from getting even one image.
    requestRoomCheck();
    timer_ = environment_.timers.every(
        static_cast<double>(intervalMs) / 1000.0,
        [this, main = &environment_.mainExecutor, token = alive_.token()] {
            postIfAlive(*main, token, [this] { capture(); });
        });
}

void ScreenshotService::capture() {
    sequence_.check();
    const ScreenshotLiveState* live = environment_.liveState ? environment_.liveState() : nullptr;
    if (live == nullptr || !live->isSessionListening()) return;
    if (disk_->lowSpace.load()) {
        // Paused for space: only look again whether it came back.
        requestRoomCheck();
        return;
    }
    auto image = environment_.capture.captureSubtitleWindow();
    if (!image) return;
    const double now = environment_.clock.wallNow();
    const double sessionStart = live->sessionStartTime().value_or(now);
    environment_.writer.post([disk = disk_, image = std::move(image), file = shotPath(disk_->shots, sessionStart, now)] {
        disk->write(*image, file);
    });
}

void ScreenshotService::requestRoomCheck() {
    if (!disk_->recheckQueued.exchange(true)) environment_.writer.post([disk = disk_] { disk->recheck(); });
}

ScreenshotService::ObserveSettings ScreenshotService::observing(const AppSettings& settings) {
    return [&settings](SettingsObserver observer) {
        auto shared = std::make_shared<SettingsObserver>(std::move(observer));
        std::vector<Subscription> subscriptions;
        // Each publisher announces before it stores: the other option's get() is its current value.
        subscriptions.push_back(settings.screenshotEnabled.publisher().subscribe(
            [&settings, shared](const bool& enabled) { (*shared)(enabled, settings.screenshotIntervalMs.get()); }));
        subscriptions.push_back(settings.screenshotIntervalMs.publisher().subscribe(
            [&settings, shared](const std::int64_t& interval) { (*shared)(settings.screenshotEnabled.get(), interval); }));
        (*shared)(settings.screenshotEnabled.get(), settings.screenshotIntervalMs.get());
        return subscriptions;
    };
}

std::optional<std::uint64_t> ScreenshotService::availableBytes(const fs::path& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize);
}

fs::path ScreenshotService::shotPath(const fs::path& shotsDirectory, double sessionStart, double captureTime) {
    // The product by 1000 can land a hair below a whole millisecond (…087 as 86.9999); the nudge is far below
    // a millisecond and far above that error.
    const double milliseconds = std::isfinite(captureTime) ? std::floor(captureTime * 1000.0 + 1e-3) : 0.0;
    const double wholeSeconds = std::floor(milliseconds / 1000.0);
    const int fraction = static_cast<int>(milliseconds - wholeSeconds * 1000.0);
    std::string stamp = WallClockText::local(wholeSeconds, "%H%M%S");
    stamp += '-';
    stamp += static_cast<char>('0' + fraction / 100);
    stamp += static_cast<char>('0' + fraction / 10 % 10);
    stamp += static_cast<char>('0' + fraction % 10);
    return shotsDirectory / WallClockText::local(sessionStart, "%Y-%m-%d-%H-%M-%S") / ("subtitle-" + stamp + ".png");
}

}  // namespace lumenvale
