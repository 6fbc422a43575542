/*
 * Runs update checks for the timers and the user, one at a time, and reports what they found.
 * beginCheck spawns runCheck on the main executor; that offloads the download, the parse and the
 * choice of an item to the worker, then passes the Outcome to finishCheck. userWaiting_ carries
 * the user's request from beginCheck to finishCheck, even when the check was already running.
 */
#include "App/Updates/UpdaterController.hpp"

#include <algorithm>
#include <utility>

#include "App/Updates/SoftwareVersion.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"

namespace lumenvale {

// sequence_ is built from environment_, which must therefore stay declared before it.
UpdaterController::UpdaterController(Environment environment, Options options, UpdaterDelegate& delegate)
    : environment_(std::move(environment)),
      options_(std::move(options)),
      delegate_(delegate),
      sequence_(environment_.mainExecutor) {}

// Both timer callbacks and the task hold a raw pointer to this object, so all three are cancelled
// before it goes.
UpdaterController::~UpdaterController() {
    firstCheck_.cancel();
    dailyCheck_.cancel();
    check_.cancel();
}

void UpdaterController::startUpdater() {
    sequence_.check();
    if (started_ || options_.feedURL.empty()) return;
    started_ = true;
    firstCheck_ = environment_.timers.after(options_.firstCheckDelaySeconds, [this] { beginCheck(false); });
    dailyCheck_ = environment_.timers.every(options_.checkIntervalSeconds, [this] { beginCheck(false); });
}

void UpdaterController::checkForUpdates() {
    sequence_.check();
    if (options_.feedURL.empty()) {
        // Without an address there is nothing to run: the failure is reported at once, in the same
        // order as finishCheck does it, delegate first and dialog second.
        const UpdateError error{UpdateError::Code::notConfigured};
        delegate_.didAbort(error);
        if (environment_.showResult) environment_.showResult(UpdateCheckResult::failed(error));
        return;
    }
    beginCheck(true);
}

bool UpdaterController::isChecking() const {
    return check_.isValid() && !check_.isDone();
}

void UpdaterController::beginCheck(bool userInitiated) {
    sequence_.check();
    // Set before the early return below, so a scheduled check already running will show its result
    // to the user.
    if (userInitiated) userWaiting_ = true;
    if (isChecking()) return;
    check_ = spawn(environment_.mainExecutor, runCheck(this));
}

// The downloader and the parser are captured by reference, so both must outlive the worker's call
// even when the controller does not.
Task<void> UpdaterController::runCheck(UpdaterController* self) {
    // The worker gets copies and the collaborators only, never the controller, which may go meanwhile.
    auto check = [&downloader = self->environment_.downloader, &parser = self->environment_.parser,
                  url = self->options_.feedURL, current = self->options_.currentVersion,
                  channels = self->options_.channels] {
        Outcome outcome;
        auto body = downloader.download(url);
        if (const auto* error = std::get_if<UpdateError>(&body)) {
            outcome.error = *error;
            return outcome;
        }
        outcome.items = parser.parse(std::get<std::string>(body));
        if (!outcome.items) {
            outcome.error = UpdateError{UpdateError::Code::format};
            return outcome;
        }
        outcome.update = newestUpdate(*outcome.items, current, channels);
        // items stays set here, so finishCheck reports a loaded feed first and then that it holds
        // nothing newer.
        if (!outcome.update) outcome.error = UpdateError{UpdateError::Code::noUpdate};
        return outcome;
    };
    const Outcome outcome = co_await offload(self->environment_.worker, std::move(check));
    // Cancellation may mean that the controller is gone, so this test must come before self is
    // used again.
    if (isCancelled()) co_return;
    self->finishCheck(outcome);
}

void UpdaterController::finishCheck(const Outcome& outcome) {
    // Reading the flag also clears it, so the next scheduled check is quiet again.
    const bool showAll = std::exchange(userWaiting_, false);
    if (outcome.items) delegate_.didFinishLoadingAppcast(*outcome.items, signingStatus);

    // Stays empty when a scheduled check finds nothing or fails; then only the delegate hears of
    // it.
    std::optional<UpdateCheckResult> result;
    if (outcome.update) {
        delegate_.didFindValidUpdate(*outcome.update);
        result = UpdateCheckResult::updateAvailable(*outcome.update);
    } else if (outcome.error && outcome.error->code == UpdateError::Code::noUpdate) {
        delegate_.didNotFindUpdate(*outcome.error);
        if (showAll) result = UpdateCheckResult::upToDate();
    } else if (outcome.error) {
        delegate_.didAbort(*outcome.error);
        if (showAll) result = UpdateCheckResult::failed(*outcome.error);
    }
    if (result && environment_.showResult) environment_.showResult(*result);
}

std::optional<AppcastItem> UpdaterController::newestUpdate(const std::vector<AppcastItem>& items,
                                                           std::string_view currentVersion,
                                                           const std::vector<std::string>& channels) {
    std::optional<AppcastItem> newest;
    for (const auto& item : items) {
        // Items without a channel always pass. With channels {"beta"}, a "beta" item passes and a
        // "nightly" one is skipped.
        if (item.channel && std::find(channels.begin(), channels.end(), *item.channel) == channels.end()) continue;
        if (!SoftwareVersion::isNewer(item.version, currentVersion)) continue;
        // The comparison is strict, so the first of equal versions stays: with 1.0 running, a feed
        // of 1.1, 1.2 and 1.2.0 yields the 1.2 item.
        if (!newest || SoftwareVersion::isNewer(item.version, newest->version)) newest = item;
    }
    return newest;
}

}  // namespace lumenvale
