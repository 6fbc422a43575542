/*
 * Turns one Inputs value into a full description of the toolbar. content() puts it together from
 * the pill, the menu row and the button lists, whose shape depends on how many optional actions
 * are visible. Static helpers first settle from the settings snapshot whether translation is on;
 * the layout, help texts and disabled states follow from that answer. Actions are closures holding
 * copies of environment functions or a reference to the settings store, not the model, so they may
 * outlive the model but not that store.
 */
#include "App/Subtitle/SubtitleToolbarModel.hpp"

#include <algorithm>

#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Control/AudioSourceDisplayName.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Translation/TranslationTargetDisplayName.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

using SubtitleToolbarModelItemKind = SubtitleToolbarModel::MenuItem::Kind;

// Titles and dividers leave choose empty, and calling an empty std::function throws, so a caller
// has to look at the kind or test choose first.
SubtitleToolbarModel::MenuItem subtitleToolbarModelTitle(std::string label) {
    return {SubtitleToolbarModelItemKind::title, std::move(label), false, {}};
}

SubtitleToolbarModel::MenuItem subtitleToolbarModelDivider() {
    return {SubtitleToolbarModelItemKind::divider, {}, false, {}};
}

// Falls back in steps: the option with the selected ID, then the catalogue's default, then the
// first option listed. The last step needs a list that is not empty.
RecognitionOption subtitleToolbarModelCurrentOption(const std::string& selectedID) {
    if (auto option = ModelCatalog::recognitionOption(selectedID)) return *option;
    if (auto option = ModelCatalog::recognitionOption(ModelCatalog::defaultRecognitionOptionID)) return *option;
    return ModelCatalog::recognitionOptions().front();
}

}  // namespace

SubtitleToolbarModel::SubtitleToolbarModel(Environment environment) : environment_(std::move(environment)) {}

// The stored back end name alone decides this. Whether the target language can be translated is a
// separate question, asked by translationToggleDisabled().
bool SubtitleToolbarModel::translationOn(const SubtitleToolbarSettingsViewState& settings) {
    return TranslationSupport::isApertiumBackend(settings.translationBackend);
}

// Side-by-side layout takes effect only while translation is on. The stored mode is not changed: a
// stored bilingualCompare reads as lyrics with translation off and returns once translation is on
// again.
SubtitleLayoutMode SubtitleToolbarModel::currentLayoutMode(const SubtitleToolbarSettingsViewState& settings) {
    return settings.subtitleLayoutMode == SubtitleLayoutMode::bilingualCompare && translationOn(settings)
               ? SubtitleLayoutMode::bilingualCompare
               : SubtitleLayoutMode::lyrics;
}

std::string SubtitleToolbarModel::layoutModeHelpText(const SubtitleToolbarSettingsViewState& settings) {
    const std::string format = translationOn(settings) ? localized("切换排版模式：%@")
                                                       : localized("切换排版模式：%@（双语对照需开启翻译）");
    // The name filled in is that of the layout in effect, so with translation off the text names
    // lyrics even when bilingualCompare is stored.
    return localizedFormat(format, {title(currentLayoutMode(settings))});
}

std::string SubtitleToolbarModel::swapLayoutHelpText(const SubtitleToolbarSettingsViewState& settings) {
    // One stored flag serves both layouts and only the wording differs: the comparing layout
    // speaks of swapping within each sentence.
    if (currentLayoutMode(settings) == SubtitleLayoutMode::bilingualCompare) {
        return settings.swapCaptionOrder ? localized("每句译文/原文已交换（点此恢复）")
                                         : localized("每句原文/译文上下交换");
    }
    return settings.swapCaptionOrder ? localized("原文/译文已交换（点此恢复）") : localized("原文/译文上下交换");
}

std::string SubtitleToolbarModel::deviceMenuTitle(const AudioInputDevices::Device& device) {
    // The device name fills the placeholder as text: a name with "%" in it is never read as a format.
    if (device.isDefaultInput) return localizedFormat(localized("%@（当前默认）"), {device.name});
    return device.name;
}

// Turning translation off is never blocked: while it is on this returns false even for a target
// that cannot run. Only turning it on depends on the target language.
bool SubtitleToolbarModel::translationToggleDisabled(const SubtitleToolbarSettingsViewState& settings) {
    if (translationOn(settings)) return false;
    return !TranslationSupport::canRunApertiumTranslationTest(settings.translationTargetLanguage);
}

std::string SubtitleToolbarModel::translationToggleHelpText(const SubtitleToolbarSettingsViewState& settings) {
    // A disabled toggle implies that translation is off, so this case has to come before the
    // on/off choice, which would otherwise offer to turn translation on.
    if (translationToggleDisabled(settings)) return localized("当前系统不支持离线翻译");
    return translationOn(settings) ? localized("关闭翻译") : localized("开启翻译");
}

SubtitleToolbarModel::MenuItem SubtitleToolbarModel::checkable(std::string label, bool marked,
                                                               std::function<void()> choice) {
    MenuItem item{MenuItem::Kind::checkable, std::move(label), marked, {}};
    // The mark is copied at build time, so the test reflects the render that made the item and not
    // the selection at the moment of the click.
    item.choose = [marked, choice = std::move(choice)] {
        if (!marked) choice();
    };
    return item;
}

SubtitleToolbarModel::Pill SubtitleToolbarModel::pill(const Inputs& inputs) const {
    Pill pill;
    pill.isListening = inputs.isListening;
    pill.isStopping = inputs.sessionPhase == LiveSessionPhase::stopping;
    pill.durationText = DurationTextFormatter::compact(inputs.sessionDuration);
    // The function itself is copied into the closure; capturing this instead would tie the action
    // to the model's lifetime.
    pill.action = [toggle = environment_.toggleListening] { toggle(LiveSessionControlTrigger::toolbarPill()); };
    return pill;
}

SubtitleToolbarModel::Content SubtitleToolbarModel::content(const Inputs& inputs) const {
    Content content;
    content.pill = pill(inputs);

    content.menus.source = sourceMenu(inputs);
    content.menus.recognition = recognitionMenu(inputs);
    content.menus.chevronOpacity = translationOn(inputs.settings) ? 1.0 : 0.28;
    content.menus.translationToggle = translationToggle(inputs);
    content.menus.target = targetMenu(inputs);

    // With 0 visible actions both lists are empty and the utilities are hidden. With 1, both lists
    // hold that same button, since replacing one button by an expand button would save no room.
    // With 3, the expanded list has the 3 plus collapse, and the collapsed list has expand alone.
    const int visible = inputs.settings.visibleActionCount();
    content.showsUtilities = visible >= 1;
    content.expandedUtilities = actionButtons(inputs);
    if (visible >= 2) content.expandedUtilities.push_back(collapseOrExpand(ButtonRole::collapse));
    if (visible > 1) {
        content.collapsedUtilities.push_back(collapseOrExpand(ButtonRole::expand));
    } else {
        content.collapsedUtilities = actionButtons(inputs);
    }
    content.compact = inputs.settings.compactToolbar;
    content.rightGroupIdentity = AudioSourceDisplayName::name(inputs.selectedSource, inputs.inputDevices);
    return content;
}

// The order of the blocks is the order of the buttons. Button is filled by position: role, icon,
// help text, disabled, active, horizontal offset, action. The flags tested here must stay the ones
// visibleActionCount() counts, or content() picks its form from a wrong number.
std::vector<SubtitleToolbarModel::Button> SubtitleToolbarModel::actionButtons(const Inputs& inputs) const {
    const SubtitleToolbarSettingsViewState& s = inputs.settings;
    const bool translation = translationOn(s);
    const bool compare = currentLayoutMode(s) == SubtitleLayoutMode::bilingualCompare;
    AppSettings& settings = environment_.settings;
    std::vector<Button> buttons;
    if (s.showLayoutMode) {
        // Icon and active state use the layout in effect, matching the help text. The click passes
        // on the translation state of this render, which the closure copied.
        buttons.push_back({ButtonRole::layoutMode, compare ? "list.bullet.rectangle" : "rectangle.split.1x2",
                           layoutModeHelpText(s), false, compare, 0,
                           [&settings, translation] { settings.cycleSubtitleLayoutMode(translation); }});
    }
    if (s.showSwapCaptionOrder) {
        // Disabled without translation, yet still drawn active if the stored flag is set. The
        // action negates the flag as it stands at the click, not the snapshot's copy.
        buttons.push_back({ButtonRole::swapCaptionOrder, "arrow.up.arrow.down", swapLayoutHelpText(s), !translation,
                           s.swapCaptionOrder, 0,
                           [&settings] { settings.swapCaptionOrder = !settings.swapCaptionOrder.get(); }});
    }
    // Without visible source text the copy and clear buttons stay in place but are disabled. The
    // flag is only data for the view: the action is set either way.
    const bool noText = !inputs.hasVisibleSourceText;
    if (s.showCopyBilingual) {
        buttons.push_back({ButtonRole::copyBilingual, "doc.on.doc", localized("复制双语字幕"), noText, false, 0,
                           environment_.copyBilingualSubtitles});
    }
    if (s.showCopyOriginal) {
        buttons.push_back({ButtonRole::copyOriginal, "doc.text", localized("复制原文"), noText, false, 0,
                           environment_.copyAllSubtitles});
    }
    if (s.showClearSubtitles) {
        buttons.push_back({ButtonRole::clearSubtitles, "eraser", localized("清空字幕"), noText, false, 0,
                           environment_.clearSubtitles});
    }
    if (s.showPinWindow) {
        buttons.push_back({ButtonRole::pinWindow, s.keepOnTop ? "pin.fill" : "pin",
                           s.keepOnTop ? localized("关闭窗口置顶") : localized("开启窗口置顶"), false, false, 0,
                           [&settings] { settings.keepOnTop = !settings.keepOnTop.get(); }});
    }
    if (s.showHistory) {
        buttons.push_back({ButtonRole::history, "clock.arrow.circlepath",
                           inputs.isHistoryOpen ? localized("关闭历史记录") : localized("打开历史记录"), false,
                           inputs.isHistoryOpen, -8, environment_.toggleHistory});
    }
    if (s.showSettings) {
        buttons.push_back({ButtonRole::settings, "gearshape",
                           inputs.isSettingsOpen ? localized("关闭设置") : localized("打开设置"), false,
                           inputs.isSettingsOpen, -30, environment_.toggleSettings});
    }
    return buttons;
}

SubtitleToolbarModel::Button SubtitleToolbarModel::collapseOrExpand(ButtonRole role) const {
    // Both flip the flag, so the expand button of a strip too narrow for its buttons turns compact mode on.
    AppSettings& settings = environment_.settings;
    // Capturing the local reference by reference binds to the AppSettings object itself, so the
    // closure stays valid after this method returns.
    auto toggle = [&settings] { settings.compactToolbar = !settings.compactToolbar.get(); };
    if (role == ButtonRole::collapse) {
        return {role, "arrow.up.right.and.arrow.down.left", localized("极简顶栏"), false, false, 0, toggle};
    }
    return {role, "arrow.down.left.and.arrow.up.right", localized("展开顶栏"), false, false, 0, toggle};
}

SubtitleToolbarModel::Menu SubtitleToolbarModel::sourceMenu(const Inputs& inputs) const {
    const AudioSource& selected = inputs.selectedSource;
    auto select = environment_.selectSource;
    Menu menu;
    menu.icon = ToolbarMenuIcon::system(selected.isSystemAudio() ? "speaker.wave.2" : "mic");
    menu.text = AudioSourceDisplayName::name(selected, inputs.inputDevices);
    menu.helpText = localized("选择音源");
    menu.items.push_back(subtitleToolbarModelTitle(localized("声音来源")));
    menu.items.push_back(subtitleToolbarModelDivider());
    menu.items.push_back(checkable(localized("系统声音"), selected.isSystemAudio(),
                                   [select] { select(AudioSource::systemAudio()); }));
    // The default microphone is a microphone without a device ID. A device chosen by its ID marks
    // only its own row further down, even when it is also the current default input. If that
    // device is no longer listed, no row is marked.
    menu.items.push_back(checkable(localized("系统默认麦克风"), selected.isMicrophone() && !selected.deviceID(),
                                   [select] { select(AudioSource::microphone()); }));
    // The divider is added only with devices to follow it, so the menu never ends in one.
    if (!inputs.inputDevices.empty()) {
        menu.items.push_back(subtitleToolbarModelDivider());
        for (const AudioInputDevices::Device& device : inputs.inputDevices) {
            const bool marked = selected.isMicrophone() && selected.deviceID() == device.id;
            // The ID is copied because device refers into the inputs, which may be gone by the
            // time the item is chosen.
            menu.items.push_back(checkable(deviceMenuTitle(device), marked,
                                           [select, id = device.id] { select(AudioSource::microphone(id)); }));
        }
    }
    return menu;
}

SubtitleToolbarModel::Menu SubtitleToolbarModel::recognitionMenu(const Inputs& inputs) const {
    auto select = environment_.selectRecognitionOption;
    Menu menu;
    // The flag goes through the fallback, while the rows below compare the raw ID. An ID unknown
    // to the catalogue therefore shows a fallback flag with no row marked, and picking any row
    // stores a listed ID.
    menu.text = subtitleToolbarModelCurrentOption(inputs.selectedRecognitionOptionID).flag;
    menu.width = 28;
    menu.helpText = localized("识别语言：英文");
    menu.items.push_back(subtitleToolbarModelTitle(std::string(ModelCatalog::groupEnglish)));
    menu.items.push_back(subtitleToolbarModelDivider());
    for (const RecognitionOption& option : ModelCatalog::visibleRecognitionOptions()) {
        menu.items.push_back(checkable(option.menuTitle(), inputs.selectedRecognitionOptionID == option.id,
                                       [select, id = option.id] { select(id); }));
    }
    return menu;
}

SubtitleToolbarModel::Button SubtitleToolbarModel::translationToggle(const Inputs& inputs) const {
    const bool on = translationOn(inputs.settings);
    auto set = environment_.setTranslationBackend;
    return {
        ButtonRole::translationToggle,
        LucideIconKind::languages,
        translationToggleHelpText(inputs.settings),
        translationToggleDisabled(inputs.settings),
        on,
        0,
        [set, on] {
            set(std::string(on ? TranslationSupport::disabledBackendName : TranslationSupport::apertiumBackendName));
        }};
}

SubtitleToolbarModel::Menu SubtitleToolbarModel::targetMenu(const Inputs& inputs) const {
    const bool on = translationOn(inputs.settings);
    const std::string& target = inputs.settings.translationTargetLanguage;
    auto set = environment_.setTranslationTarget;
    Menu menu;
    const auto language = TranslationSupport::targetLanguage(target);
    // The globe stands in both when translation is off and when the stored target is not in the
    // list of languages.
    menu.text = on && language ? language->flag : "🌐";
    menu.width = 28;
    menu.disabled = !on;
    menu.helpText = localized("选择翻译语言");
    menu.opacity = on ? 1.0 : 0.4;
    menu.items.push_back(subtitleToolbarModelTitle(localized("翻译目标语言")));
    menu.items.push_back(subtitleToolbarModelDivider());
    const std::vector<std::string>& unselectable = inputs.settings.unselectableTranslationTargets;
    for (const TranslationTargetLanguage& entry : TranslationSupport::targetLanguages()) {
        MenuItem item = checkable(translationTargetDisplayName(entry), entry.id == target, [set, id = entry.id] { set(id); });
        // An uninstalled target keeps its row, and its mark if it is the current one, but loses
        // its choice. Code that runs an item must therefore test choose even for checkable items.
        if (std::ranges::find(unselectable, entry.id) != unselectable.end()) {
            item.unavailableReason = translationTargetNotInstalledText();
            item.choose = nullptr;
        }
        menu.items.push_back(std::move(item));
    }
    return menu;
}

}  // namespace lumenvale
