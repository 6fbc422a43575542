/*
 * Creates the updater with this object as its delegate and turns the events of each check into
 * lines of the app log. The constructor starts the updater, so the schedule does not wait for a
 * user's action. A user's check goes down to the updater, and its events come back through the
 * delegate methods here. The process-wide instance sits in a function-local static, which
 * createShared must fill before shared is called.
 */
#include "App/Updates/SoftwareUpdateController.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

namespace {

// Returns the owning pointer by reference, so createShared can fill or replace what shared reads.
std::unique_ptr<SoftwareUpdateController>& sharedSoftwareUpdateControllerInstance() {
    static std::unique_ptr<SoftwareUpdateController> instance;
    return instance;
}

// A check that finds nothing newer gives "domain=LumenvaleUpdateError code=1".
std::string errorFields(const UpdateError& error) {
    return "domain=" + std::string(UpdateError::domain) + " code=" + std::to_string(error.number());
}

}  // namespace

SoftwareUpdateController::SoftwareUpdateController(Environment environment, Options options)
    : environment_(std::move(environment)), options_(std::move(options)) {
    // Called only for its side effect; environment_ and options_ are already set here, and the
    // updater is built from them.
    updaterController();
}

SoftwareUpdateController& SoftwareUpdateController::shared() {
    auto& instance = sharedSoftwareUpdateControllerInstance();
    if (!instance) throw std::logic_error("SoftwareUpdateController::createShared has not run");
    return *instance;
}

SoftwareUpdateController& SoftwareUpdateController::createShared(Environment environment, Options options) {
    auto& instance = sharedSoftwareUpdateControllerInstance();
    // Another call destroys the previous controller and its updater, so references taken from
    // shared() before it must not be used afterwards.
    instance = std::make_unique<SoftwareUpdateController>(std::move(environment), std::move(options));
    return *instance;
}

UpdaterController& SoftwareUpdateController::updaterController() {
    if (!updaterController_) {
        // The updater keeps a reference to this object as its delegate, so the controller must
        // outlive it; owning it through updaterController_ ensures that.
        updaterController_ = std::make_unique<UpdaterController>(environment_, options_, *this);
        updaterController_->startUpdater();
    }
    return *updaterController_;
}

void SoftwareUpdateController::checkForUpdates() {
    updaterController().checkForUpdates();
}

void SoftwareUpdateController::didFinishLoadingAppcast(const std::vector<AppcastItem>& items,
                                                       std::string_view signingStatus) {
    LumenvaleLog::app().info([&] {
        return "updater.appcast.loaded items=" + std::to_string(items.size()) + " signing=" +
               std::string(signingStatus);
    });
}

void SoftwareUpdateController::didFindValidUpdate(const AppcastItem& item) {
    LumenvaleLog::app().notice([&] {
        // An item without a channel belongs to the default channel and is logged as "default".
        return "updater.update.found version=" + item.version + " displayVersion=" + item.displayVersion +
               " channel=" + item.channel.value_or("default");
    });
}

void SoftwareUpdateController::didNotFindUpdate(const UpdateError& error) {
    LumenvaleLog::app().info([&] { return "updater.update.notFound " + errorFields(error); });
}

void SoftwareUpdateController::didAbort(const UpdateError& error) {
    LumenvaleLog::app().error([&] { return "updater.update.aborted " + errorFields(error); });
}

}  // namespace lumenvale
