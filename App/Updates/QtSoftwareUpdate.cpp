#include "App/Updates/QtSoftwareUpdate.hpp"

#include "App/Updates/CurlUpdateFeedDownloader.hpp"
#include "App/Updates/QtAppcastParser.hpp"
#include "App/Updates/UpdateFeedAddress.hpp"
#include "App/Updates/Views/UpdateCheckDialog.hpp"
#include "Core/Runtime/ThreadPool.hpp"

namespace lumenvale::QtSoftwareUpdate {

SoftwareUpdateController& createSharedController(Executor& mainExecutor, TimerService& timers) {
    // Never destroyed: a check may still be running on the worker when the process ends.
    static auto* downloader = new CurlUpdateFeedDownloader({});
    static const auto* parser = new QtAppcastParser();
    SoftwareUpdateController::Options options;
    options.feedURL = UpdateFeedAddress::configured();
    return SoftwareUpdateController::createShared(
        {mainExecutor, ThreadPool::shared(), timers, *downloader, *parser,
         [](const UpdateCheckResult& result) { UpdateCheckDialog::present(result); }},
        std::move(options));
}

}  // namespace lumenvale::QtSoftwareUpdate
