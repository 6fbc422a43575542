/*
 * Builds the outcomes of an update check with their localized messages; only an available update
 * carries a version and a release notes address.
 */
#include "App/Updates/Results/UpdateCheckResult.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UpdateCheckResult UpdateCheckResult::updateAvailable(const AppcastItem& item) {
    std::string message = localized("Lumenvale 有新版本 %@ 可用。");
    // Filled in after localizing, so a translation may place %@ where its grammar needs it; a text
    // without it stays unchanged.
    if (const auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, item.displayVersion);
    return {Kind::updateAvailable, std::move(message), item.displayVersion, item.releaseNotesURL};
}

UpdateCheckResult UpdateCheckResult::upToDate() {
    return {Kind::upToDate, localized("Lumenvale 已是最新版本。"), {}, {}};
}

UpdateCheckResult UpdateCheckResult::failed(const UpdateError& error) {
    // Retrying cannot help a build without a feed, so it gets its own text.
    if (error.code == UpdateError::Code::notConfigured) {
        return {Kind::failed, localized("这个版本没有配置更新来源，无法检查更新。"), {}, {}};
    }
    return {Kind::failed, localized("无法检查更新，请稍后再试。"), {}, {}};
}

}  // namespace lumenvale
