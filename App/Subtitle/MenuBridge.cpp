/*
 * Carries out the caption and window commands by passing them to the objects in its environment.
 * Toggles write back the opposite of the current setting, and the copy commands build a text from
 * the visible segments and send it through copy, which writes the clipboard and then posts the
 * toast. One process-wide instance sits behind shared and has to be created before its first use.
 */
#include "App/Subtitle/MenuBridge.hpp"

#include <memory>
#include <stdexcept>

#include "App/Session/AppNotificationNames.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {
std::unique_ptr<MenuBridge>& sharedMenuBridgeInstance() {
    static std::unique_ptr<MenuBridge> instance;
    return instance;
}
}  // namespace

MenuBridge::MenuBridge(Environment environment) : environment_(std::move(environment)) {}

MenuBridge& MenuBridge::shared() {
    auto& instance = sharedMenuBridgeInstance();
    if (!instance) throw std::logic_error("MenuBridge::createShared has not run");
    return *instance;
}

MenuBridge& MenuBridge::createShared(Environment environment) {
    auto& instance = sharedMenuBridgeInstance();
    // A second call destroys the earlier bridge, so references obtained from shared before it no
    // longer hold.
    instance = std::make_unique<MenuBridge>(std::move(environment));
    return *instance;
}

void MenuBridge::toggleKeepOnTop() {
    sequence_.check();
    environment_.settings.keepOnTop = !environment_.settings.keepOnTop.get();
}

void MenuBridge::toggleCompactToolbar() {
    sequence_.check();
    environment_.settings.compactToolbar = !environment_.settings.compactToolbar.get();
}

void MenuBridge::cycleSubtitleLayoutMode() {
    sequence_.check();
    AppSettings& settings = environment_.settings;
    // The setting is read at each step, so a change of back end counts from the next command on.
    settings.cycleSubtitleLayoutMode(TranslationSupport::isApertiumBackend(settings.translationBackend.get()));
}

void MenuBridge::toggleSubtitleLyricsLayout() { cycleSubtitleLayoutMode(); }

void MenuBridge::toggleCaptionOrder() {
    sequence_.check();
    environment_.settings.swapCaptionOrder = !environment_.settings.swapCaptionOrder.get();
    toast("arrow.up.arrow.down");
}

void MenuBridge::copyAllSubtitles() {
    copy(SessionTranscriptBuilder::sourceText(environment_.visibleSegments()), "doc.text.fill");
}

void MenuBridge::copyBilingualSubtitles() {
    copy(SessionTranscriptBuilder::bilingualText(environment_.visibleSegments()), "doc.on.doc.fill");
}

void MenuBridge::copyFormattedBilingualSubtitles() {
    const std::optional<std::string> key = environment_.keyWindowTitle();
    // Without a key window, or with another one in front, the command ends here: the clipboard is
    // untouched and no toast appears.
    if (!key || *key != LumenvaleWindowPresenter::subtitleTitle) return;
    std::string text = SessionTranscriptBuilder::bilingualText(environment_.visibleSegments());
    // The placeholder is put in before copy, which writes whatever it is given, an empty text
    // included.
    if (text.empty()) text = localized("空");
    copy(text, "doc.on.doc.fill");
}

void MenuBridge::copyTranslation() {
    copy(SessionTranscriptBuilder::translationText(environment_.visibleSegments()), "doc.on.doc.fill");
}

void MenuBridge::clearSubtitles() {
    sequence_.check();
    // The toast follows the clearing, so its observers run when clearLive has already returned.
    environment_.clearLive();
    toast("eraser.fill");
}

void MenuBridge::openSettings() { environment_.presenter.showSettingsWindow(); }
void MenuBridge::openHistory() { environment_.presenter.showHistoryWindow(); }
void MenuBridge::toggleSettings() { environment_.presenter.toggleSettingsWindow(); }
void MenuBridge::toggleHistory() { environment_.presenter.toggleHistoryWindow(); }

void MenuBridge::copy(const std::string& text, std::string_view icon) {
    sequence_.check();
    environment_.clipboard.writeString(text);
    toast(icon);
}

void MenuBridge::toast(std::string_view icon) {
    // The symbol is posted as a std::string because HudToastPayload::from matches that exact type;
    // a string_view in the payload would give no toast.
    environment_.notifications.post(std::string(showHudToast), std::string(icon));
}

}  // namespace lumenvale
