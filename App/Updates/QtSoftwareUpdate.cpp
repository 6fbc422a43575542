/*
 * Assembles the shared update controller from the feed downloader, the feed parser, the build's
 * feed address and a callback that shows results in the update dialog. The downloader and parser
 * are created on the first call and reused by later ones.
 */
#include "App/Updates/QtSoftwareUpdate.hpp"

#include "App/Updates/CurlUpdateFeedDownloader.hpp"
#include "App/Updates/QtAppcastParser.hpp"
#include "App/Updates/UpdateFeedAddress.hpp"
#include "App/Updates/Views/UpdateCheckDialog.hpp"

namespace lumenvale::QtSoftwareUpdate {

SoftwareUpdateController& createSharedController(Executor& mainExecutor, Executor& worker, TimerService& timers,
                                                 DesktopOpener& opener) {
    // Never destroyed: a check may still be running on the worker when the process ends.
    static auto* downloader = new CurlUpdateFeedDownloader({});
    static const auto* parser = new QtAppcastParser();
    SoftwareUpdateController::Options options;
    options.feedURL = UpdateFeedAddress::configured();
    // The callback holds opener by reference, so opener must still exist whenever a result is
    // presented.
    return SoftwareUpdateController::createShared(
        {mainExecutor, worker, timers, *downloader, *parser,
         [&opener](const UpdateCheckResult& result) { UpdateCheckDialog::present(result, opener); }},
        std::move(options));
}

}  // namespace lumenvale::QtSoftwareUpdate
