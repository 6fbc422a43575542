#pragma once
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "App/Updates/UpdaterController.hpp"
#include "App/Updates/UpdaterDelegate.hpp"

namespace lumenvale {

// The application's side of the updater: owns it, offers the menus' check-for-updates action, and writes each
// check's events to the app log. Created once at start-up on the main executor, so that the updater's schedule
// exists from launch.
class SoftwareUpdateController final : public UpdaterDelegate {
public:
    using Environment = UpdaterController::Environment;
    using Options = UpdaterController::Options;

    // Creates the updater at once (updaterController()), which starts its schedule.
    SoftwareUpdateController(Environment environment, Options options);
    SoftwareUpdateController(const SoftwareUpdateController&) = delete;
    SoftwareUpdateController& operator=(const SoftwareUpdateController&) = delete;

    // The process's controller; createShared must have run first (the application delegate calls it).
    static SoftwareUpdateController& shared();
    static SoftwareUpdateController& createShared(Environment environment, Options options);

    // The updater, created on first use and started at once.
    UpdaterController& updaterController();
    // The user's check; the menus' "检查更新..." ends here.
    void checkForUpdates();

    void didFinishLoadingAppcast(const std::vector<AppcastItem>& items, std::string_view signingStatus) override;
    void didFindValidUpdate(const AppcastItem& item) override;
    void didNotFindUpdate(const UpdateError& error) override;
    void didAbort(const UpdateError& error) override;

private:
    Environment environment_;
    Options options_;
    std::unique_ptr<UpdaterController> updaterController_;
};

}  // namespace lumenvale
