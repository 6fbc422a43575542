#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Updates/Results/AppcastItem.hpp"
#include "App/Updates/AppcastParser.hpp"
#include "App/Updates/Results/UpdateCheckResult.hpp"
#include "App/Updates/Results/UpdateError.hpp"
#include "App/Updates/UpdateFeedDownloader.hpp"
#include "App/Updates/UpdaterDelegate.hpp"
#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Checks the update feed and tells the user about a newer version; it never downloads or runs anything else.
// Scheduled checks run shortly after start and then daily, and show the dialog only when they find an update;
// the user's check always shows its result. One check runs at a time: a user's check asked for while a scheduled
// one runs shows that one's result. Lives on the main executor.
class UpdaterController {
public:
    struct Environment {
        Executor& mainExecutor;
        Executor& worker;  // the feed's download and parse
        TimerService& timers;
        UpdateFeedDownloader& downloader;
        const AppcastParser& parser;
        // Shows the update dialog.
        std::function<void(const UpdateCheckResult&)> showResult;
    };
    struct Options {
        // Empty: there is no update source, so nothing is scheduled and the user's check says so.
        std::string feedURL;
        std::string currentVersion = BuildInfo::version();
        // Channels whose items are offered besides those of the default channel.
        std::vector<std::string> channels;
        double firstCheckDelaySeconds = 60;
        double checkIntervalSeconds = 24 * 60 * 60;
    };

    // The signing status every loaded feed reports: nothing is installed, so nothing is signed or verified.
    static constexpr std::string_view signingStatus = "unsigned";

    UpdaterController(Environment environment, Options options, UpdaterDelegate& delegate);
    // Cancels the schedule and drops the result of a check still running.
    ~UpdaterController();
    UpdaterController(const UpdaterController&) = delete;
    UpdaterController& operator=(const UpdaterController&) = delete;

    // Schedules the checks; harmless when already started.
    void startUpdater();
    // The user's check, whose result the dialog shows.
    void checkForUpdates();
    bool isChecking() const;

    // The newest item newer than `currentVersion` in the default channel or one of `channels`.
    static std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items,
                                                   std::string_view currentVersion,
                                                   const std::vector<std::string>& channels);

private:
    struct Outcome {
        std::optional<std::vector<AppcastItem>> items;  // set once the feed was read
        std::optional<AppcastItem> update;
        std::optional<UpdateError> error;
    };

    void beginCheck(bool userInitiated);
    static Task<void> runCheck(UpdaterController* self);
    void finishCheck(const Outcome& outcome);

    Environment environment_;
    Options options_;
    UpdaterDelegate& delegate_;
    SequenceChecker sequence_;
    bool started_ = false;
    TimerHandle firstCheck_;
    TimerHandle dailyCheck_;
    TaskHandle<void> check_;
    bool userWaiting_ = false;
};

}  // namespace lumenvale
