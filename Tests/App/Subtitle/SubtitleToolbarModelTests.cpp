/*
 * Checks the content the toolbar model builds from a set of inputs, and what its buttons and menu
 * items do when used. The look comes from the inputs, while actions work on the real settings
 * store or on the recorded session and bridge calls. The two sides are not linked: a test that
 * changes a setting has to change the inputs itself if the next content should show it. Content is
 * built anew on each call, so the tests keep a result in a local while they hold pointers into it.
 */
#include <gtest/gtest.h>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Subtitle/SubtitleToolbarModel.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Subtitle/RecordingToolbarEnvironment.hpp"

namespace lumenvale {
namespace {

using Role = SubtitleToolbarModel::ButtonRole;
using MenuKind = SubtitleToolbarModel::MenuItem::Kind;

// Reduces the buttons to their roles, so that presence and order can be compared in one
// expectation.
std::vector<Role> subtitleToolbarRoles(const std::vector<SubtitleToolbarModel::Button>& buttons) {
    std::vector<Role> roles;
    for (const auto& button : buttons) roles.push_back(button.role);
    return roles;
}

// The result points into the given vector, so the content that owns it must outlive the pointer. A
// role that is not shown gives nullptr.
const SubtitleToolbarModel::Button* subtitleToolbarButton(const std::vector<SubtitleToolbarModel::Button>& buttons,
                                                          Role role) {
    for (const auto& button : buttons) {
        if (button.role == role) return &button;
    }
    return nullptr;
}

// The icon can hold something other than a symbol name. That gives an empty string, which then
// fails the comparison instead of throwing.
std::string subtitleToolbarSymbol(const SubtitleToolbarModel::Button& button) {
    const auto* symbol = std::get_if<std::string>(&button.icon);
    return symbol != nullptr ? *symbol : std::string();
}

// The model over a real settings store, with every session and bridge call recorded.
class SubtitleToolbarModelTest : public AppSettingsFixture {
protected:
    // The starting point is translation on with a known target, the default recognition option and
    // visible text, so that controls are enabled unless a test takes one of these away.
    SubtitleToolbarModelTest() {
        load();
        model = std::make_unique<SubtitleToolbarModel>(testing::recordingToolbarEnvironment(calls, *settings));
        inputs.settings.translationBackend = std::string(TranslationSupport::apertiumBackendName);
        inputs.settings.translationTargetLanguage = "zh-Hans";
        inputs.selectedRecognitionOptionID = std::string(ModelCatalog::defaultRecognitionOptionID);
        inputs.hasVisibleSourceText = true;
    }

    void showAll() {
        auto& s = inputs.settings;
        s.showLayoutMode = s.showSwapCaptionOrder = s.showCopyBilingual = s.showCopyOriginal = true;
        s.showClearSubtitles = s.showPinWindow = s.showHistory = s.showSettings = true;
    }

    // Changes the inputs only; the backend in the settings store stays as it was.
    void translationOff() { inputs.settings.translationBackend = std::string(TranslationSupport::disabledBackendName); }

    SubtitleToolbarModel::Content content() const { return model->content(inputs); }

    std::unique_ptr<SubtitleToolbarModel> model;
    // What the toolbar is told to show. Actions do not write back to it.
    SubtitleToolbarModel::Inputs inputs;
    // One entry for each recorded call, in order, as a name with an optional argument after a
    // colon.
    std::vector<std::string> calls;
};

TEST_F(SubtitleToolbarModelTest, TheVisibilityFlagsDecideTheDividerAndTheCollapseAndExpandButtons) {
    struct Case {
        const char* name;
        // Pointers to members, so that a row can name the flags to switch on and the loop can set
        // them without knowing which they are.
        std::vector<bool SubtitleToolbarSettingsViewState::*> flags;
        bool compact;
        bool showsUtilities;
        std::vector<Role> expanded;
        std::vector<Role> collapsed;
    };
    // Collapsing pays off from two buttons on. A single button stands in both lists with no
    // collapse or expand beside it, while two give a collapse button at the end of the open list
    // and a lone expand button in the closed one. The last row names settings before copy, yet the
    // result has copy first: the order is fixed by the model.
    const std::vector<Case> cases = {
        {"all off", {}, false, false, {}, {}},
        {"all off, compact", {}, true, false, {}, {}},
        {"one", {&SubtitleToolbarSettingsViewState::showHistory}, false, true, {Role::history}, {Role::history}},
        {"one, compact", {&SubtitleToolbarSettingsViewState::showPinWindow}, true, true, {Role::pinWindow},
         {Role::pinWindow}},
        {"two",
         {&SubtitleToolbarSettingsViewState::showSettings, &SubtitleToolbarSettingsViewState::showCopyOriginal},
         true, true, {Role::copyOriginal, Role::settings, Role::collapse}, {Role::expand}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the defaults, so that flags from the row before do not carry over.
        inputs.settings = {};
        inputs.settings.compactToolbar = c.compact;
        for (auto flag : c.flags) inputs.settings.*flag = true;
        const auto shown = content();
        EXPECT_EQ(shown.showsUtilities, c.showsUtilities);
        EXPECT_EQ(shown.compact, c.compact);
        EXPECT_EQ(subtitleToolbarRoles(shown.expandedUtilities), c.expanded);
        EXPECT_EQ(subtitleToolbarRoles(shown.collapsedUtilities), c.collapsed);
    }

    showAll();
    // With all eight flags on, the open list holds nine buttons, the ninth being collapse.
    EXPECT_EQ(subtitleToolbarRoles(content().expandedUtilities),
              (std::vector<Role>{Role::layoutMode, Role::swapCaptionOrder, Role::copyBilingual, Role::copyOriginal,
                                 Role::clearSubtitles, Role::pinWindow, Role::history, Role::settings,
                                 Role::collapse}));
}

TEST_F(SubtitleToolbarModelTest, ExpandAndCollapseBothFlipTheCompactFlag) {
    showAll();
    const auto shown = content();
    const auto* expand = subtitleToolbarButton(shown.collapsedUtilities, Role::expand);
    const auto* collapse = subtitleToolbarButton(shown.expandedUtilities, Role::collapse);
    ASSERT_NE(expand, nullptr);
    ASSERT_NE(collapse, nullptr);
    EXPECT_EQ(expand->helpText, "展开顶栏");
    EXPECT_EQ(subtitleToolbarSymbol(*expand), "arrow.down.left.and.arrow.up.right");
    EXPECT_EQ(collapse->helpText, "极简顶栏");
    EXPECT_EQ(subtitleToolbarSymbol(*collapse), "arrow.up.right.and.arrow.down.left");

    // A strip too narrow for the buttons shows the expand button while the flag is clear: it sets the flag first.
    settings->compactToolbar = false;
    expand->action();
    EXPECT_TRUE(settings->compactToolbar.get());
    // The same button object is used twice and gives true, then false, so the action reads the
    // stored flag when it runs and not when the content was built.
    expand->action();
    EXPECT_FALSE(settings->compactToolbar.get());
    collapse->action();
    EXPECT_TRUE(settings->compactToolbar.get());
}

TEST_F(SubtitleToolbarModelTest, TranslationOffTurnsTheLayoutToLyricsAndDimsTheTranslationControls) {
    showAll();
    translationOff();
    // The inputs ask for the bilingual comparison while translation is off, so the button must
    // show lyrics in its place and explain why in its help text.
    inputs.settings.subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    const auto shown = content();
    const auto* layout = subtitleToolbarButton(shown.expandedUtilities, Role::layoutMode);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(subtitleToolbarSymbol(*layout), "rectangle.split.1x2");
    EXPECT_EQ(layout->helpText, "切换排版模式：分区布局（双语对照需开启翻译）");
    EXPECT_FALSE(layout->active);
    layout->action();
    // The store already held lyrics, so an action that simply switched the stored mode would have
    // moved it away from there.
    EXPECT_EQ(settings->subtitleLayoutMode.get(), SubtitleLayoutMode::lyrics);
    EXPECT_TRUE(subtitleToolbarButton(shown.expandedUtilities, Role::swapCaptionOrder)->disabled);

    const auto& menus = shown.menus;
    // The controls that need a translation are dimmed or disabled, but the toggle stays enabled,
    // since it is the way to turn translation back on.
    EXPECT_DOUBLE_EQ(menus.chevronOpacity, 0.28);
    EXPECT_EQ(menus.target.text, "🌐");
    EXPECT_DOUBLE_EQ(menus.target.opacity, 0.4);
    EXPECT_TRUE(menus.target.disabled);
    EXPECT_EQ(menus.translationToggle.helpText, "开启翻译");
    EXPECT_FALSE(menus.translationToggle.active);
    EXPECT_FALSE(menus.translationToggle.disabled);
    menus.translationToggle.action();
    // Turning translation on asks the session for a backend by name. The settings are not written
    // by the button itself.
    EXPECT_EQ(calls, std::vector<std::string>{"backend:苹果"});
}

TEST_F(SubtitleToolbarModelTest, TranslationOnShowsTheStoredLayoutAndTheTargetFlag) {
    showAll();
    inputs.settings.subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    const auto shown = content();
    const auto* layout = subtitleToolbarButton(shown.expandedUtilities, Role::layoutMode);
    EXPECT_EQ(subtitleToolbarSymbol(*layout), "list.bullet.rectangle");
    EXPECT_EQ(layout->helpText, "切换排版模式：双语对照");
    EXPECT_TRUE(layout->active);
    EXPECT_FALSE(subtitleToolbarButton(shown.expandedUtilities, Role::swapCaptionOrder)->disabled);
    EXPECT_DOUBLE_EQ(shown.menus.chevronOpacity, 1.0);
    // The flag is looked up in the language table, so the test follows the table if a flag changes
    // there.
    EXPECT_EQ(shown.menus.target.text, TranslationSupport::targetLanguage("zh-Hans")->flag);
    EXPECT_FALSE(shown.menus.target.disabled);
    EXPECT_EQ(shown.menus.translationToggle.helpText, "关闭翻译");
    EXPECT_TRUE(shown.menus.translationToggle.active);
    shown.menus.translationToggle.action();
    EXPECT_EQ(calls, std::vector<std::string>{"backend:关闭"});
}

TEST_F(SubtitleToolbarModelTest, SwapHelpFollowsTheShownLayoutAndTheOrder) {
    // The only utility switched on, so front() in this test is the swap button.
    inputs.settings.showSwapCaptionOrder = true;
    struct Case {
        SubtitleLayoutMode mode;
        bool swapped;
        const char* help;
    };
    for (const Case& c : {Case{SubtitleLayoutMode::bilingualCompare, false, "每句原文/译文上下交换"},
                          Case{SubtitleLayoutMode::bilingualCompare, true, "每句译文/原文已交换（点此恢复）"},
                          Case{SubtitleLayoutMode::lyrics, false, "原文/译文上下交换"},
                          Case{SubtitleLayoutMode::lyrics, true, "原文/译文已交换（点此恢复）"}}) {
        // Translation is on from the fixture, so the mode in the inputs is also the layout shown
        // and picks the wording of the help text.
        inputs.settings.subtitleLayoutMode = c.mode;
        inputs.settings.swapCaptionOrder = c.swapped;
        const auto shown = content();
        EXPECT_EQ(shown.expandedUtilities.front().helpText, c.help);
        EXPECT_EQ(shown.expandedUtilities.front().active, c.swapped);
    }
    // The inputs still say swapped from the last case while the store says not swapped. The action
    // must end at true, so it flips the stored value; flipping the one in the inputs would have
    // written false.
    settings->swapCaptionOrder = false;
    content().expandedUtilities.front().action();
    EXPECT_TRUE(settings->swapCaptionOrder.get());
}

TEST_F(SubtitleToolbarModelTest, CaptionCommandsAreDisabledWithoutVisibleTextAndRunTheBridge) {
    showAll();
    inputs.hasVisibleSourceText = false;
    const auto idle = content();
    for (Role role : {Role::copyBilingual, Role::copyOriginal, Role::clearSubtitles}) {
        EXPECT_TRUE(subtitleToolbarButton(idle.expandedUtilities, role)->disabled);
    }
    // Pinning the window needs no caption text, so it stays enabled when the three caption
    // commands are not.
    EXPECT_FALSE(subtitleToolbarButton(idle.expandedUtilities, Role::pinWindow)->disabled);

    inputs.hasVisibleSourceText = true;
    inputs.isHistoryOpen = true;
    const auto shown = content();
    // The actions run in this order, and the recorded calls below must match it one for one.
    // Copying the original is recorded as "copyAll".
    for (Role role : {Role::copyBilingual, Role::copyOriginal, Role::clearSubtitles, Role::history, Role::settings}) {
        subtitleToolbarButton(shown.expandedUtilities, role)->action();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"copyBilingual", "copyAll", "clear", "history", "settings"}));
    EXPECT_EQ(subtitleToolbarSymbol(*subtitleToolbarButton(shown.expandedUtilities, Role::clearSubtitles)), "eraser");

    const auto* history = subtitleToolbarButton(shown.expandedUtilities, Role::history);
    const auto* windowSettings = subtitleToolbarButton(shown.expandedUtilities, Role::settings);
    // Only the history window is open, so its button offers to close it and is active, while the
    // settings button offers to open. Both record the same call either way.
    EXPECT_EQ(history->helpText, "关闭历史记录");
    EXPECT_TRUE(history->active);
    EXPECT_DOUBLE_EQ(history->offsetX, -8);
    EXPECT_EQ(windowSettings->helpText, "打开设置");
    EXPECT_FALSE(windowSettings->active);
    EXPECT_DOUBLE_EQ(windowSettings->offsetX, -30);
}

TEST_F(SubtitleToolbarModelTest, PinShowsAndFlipsKeepOnTop) {
    inputs.settings.showPinWindow = true;
    for (const bool pinned : {false, true}) {
        inputs.settings.keepOnTop = pinned;
        // Both sides are set because the symbol and help text come from the inputs, while the
        // action flips the stored value.
        settings->keepOnTop = pinned;
        // Copied, not bound by reference: the content is a temporary and is gone at the end of
        // this statement.
        const auto pin = content().expandedUtilities.front();
        EXPECT_EQ(subtitleToolbarSymbol(pin), pinned ? "pin.fill" : "pin");
        EXPECT_EQ(pin.helpText, pinned ? "关闭窗口置顶" : "开启窗口置顶");
        // Being pinned shows in the filled symbol and the help text, not in the active state.
        EXPECT_FALSE(pin.active);
        pin.action();
        EXPECT_EQ(settings->keepOnTop.get(), !pinned);
    }
}

TEST_F(SubtitleToolbarModelTest, ThePillShowsThePhaseAndTheElapsedTimeAndTogglesWithTheToolbarTrigger) {
    inputs.isListening = true;
    inputs.sessionPhase = LiveSessionPhase::listening;
    inputs.sessionDuration = 7;
    // Seven seconds become "00:07", minutes and seconds with two digits each.
    auto pill = content().pill;
    EXPECT_TRUE(pill.isListening);
    EXPECT_FALSE(pill.isStopping);
    EXPECT_EQ(pill.durationText, "00:07");
    pill.action();
    // The trigger names where the toggle came from, so the session can tell the pill from other
    // controls.
    EXPECT_EQ(calls, std::vector<std::string>{"toggle:toolbar.listeningPill"});

    // Stopping is read from the phase, so it shows although the session no longer counts as
    // listening.
    inputs.isListening = false;
    inputs.sessionPhase = LiveSessionPhase::stopping;
    EXPECT_TRUE(content().pill.isStopping);
}

TEST_F(SubtitleToolbarModelTest, TheSourceMenuListsTheDevicesAndMarksTheSelectedSource) {
    auto shown = content();
    // A reference into shown, so it must not be used once shown is assigned again further down.
    const auto& idle = shown.menus.source;
    EXPECT_EQ(idle.text, "系统声音");
    EXPECT_EQ(idle.icon, ToolbarMenuIcon::system("speaker.wave.2"));
    EXPECT_EQ(idle.helpText, "选择音源");
    EXPECT_FALSE(idle.width);
    // No devices: the title, a divider and the two fixed items, with no second divider.
    ASSERT_EQ(idle.items.size(), 4u);
    EXPECT_EQ(idle.items[0].kind, MenuKind::title);
    EXPECT_EQ(idle.items[0].label, "声音来源");
    EXPECT_EQ(idle.items[1].kind, MenuKind::divider);
    EXPECT_EQ(idle.items[2].label, "系统声音");
    EXPECT_TRUE(idle.items[2].marked);
    EXPECT_EQ(idle.items[3].label, "系统默认麦克风");
    EXPECT_FALSE(idle.items[3].marked);
    idle.items[2].choose();  // already marked
    EXPECT_TRUE(calls.empty());
    // Choosing an unmarked item changes the source, and the list still holds this one call because
    // the marked item before it did nothing.
    idle.items[3].choose();
    EXPECT_EQ(calls, std::vector<std::string>{"source:microphone:default"});

    // A name with format characters is shown as it is, the default device named with the localised format.
    inputs.inputDevices = {{7, "USB %@ 100%d", true}, {9, "Headset", false}};
    inputs.selectedSource = AudioSource::microphone(7);
    // Drops the call from the first half, so that the next expectation sees only the device items.
    calls.clear();
    shown = content();
    const auto& listed = shown.menus.source;
    EXPECT_EQ(listed.icon, ToolbarMenuIcon::system("mic"));
    // The bare name is used here. The note about the default device belongs to the menu item
    // alone.
    EXPECT_EQ(listed.text, "USB %@ 100%d");
    // The four items from before, a second divider and one item for each of the two devices make
    // seven.
    ASSERT_EQ(listed.items.size(), 7u);
    EXPECT_EQ(listed.items[4].kind, MenuKind::divider);
    EXPECT_EQ(listed.items[5].label, "USB %@ 100%d（当前默认）");
    EXPECT_TRUE(listed.items[5].marked);
    EXPECT_FALSE(listed.items[3].marked);  // the default microphone is another choice than the default device
    EXPECT_EQ(listed.items[6].label, "Headset");
    // This device is the selected one, so choosing it records nothing, and the only call comes
    // from the headset with id 9.
    listed.items[5].choose();
    listed.items[6].choose();
    EXPECT_EQ(calls, std::vector<std::string>{"source:microphone:9"});
    // The identity carries the shown source name, so it differs when another source name is shown.
    EXPECT_EQ(shown.rightGroupIdentity, "USB %@ 100%d");

    // A chosen microphone that is no longer listed: the fallback name and nothing marked.
    inputs.selectedSource = AudioSource::microphone(1234);
    shown = content();
    EXPECT_EQ(shown.menus.source.text, "麦克风");
    for (const auto& item : shown.menus.source.items) EXPECT_FALSE(item.marked) << item.label;
}

TEST_F(SubtitleToolbarModelTest, TheRecognitionMenuFallsBackToTheDefaultFlagForAnUnknownOption) {
    const auto& options = ModelCatalog::visibleRecognitionOptions();
    // The test selects the second option and later chooses the first, so it needs at least two.
    ASSERT_GE(options.size(), 2u);
    inputs.selectedRecognitionOptionID = options[1].id;
    auto menu = content().menus.recognition;
    EXPECT_EQ(menu.text, options[1].flag);
    EXPECT_EQ(menu.width, 28.0);
    EXPECT_EQ(menu.helpText, "识别语言：英文");
    // A title and a divider come first, so option n is item n + 2: the selected options[1] is
    // items[3].
    ASSERT_EQ(menu.items.size(), options.size() + 2);
    EXPECT_EQ(menu.items[0].label, "English");
    EXPECT_EQ(menu.items[2].label, options[0].menuTitle());
    EXPECT_TRUE(menu.items[3].marked);
    // Already marked, so it records nothing; the one expected call comes from the item after it.
    menu.items[3].choose();
    menu.items[2].choose();
    EXPECT_EQ(calls, std::vector<std::string>{"option:" + options[0].id});

    // An id that is not in the catalogue. The menu borrows the default option's flag, but marks no
    // item, because the default was not chosen.
    inputs.selectedRecognitionOptionID = "whisper-large";
    menu = content().menus.recognition;
    EXPECT_EQ(menu.text, ModelCatalog::recognitionOption(ModelCatalog::defaultRecognitionOptionID)->flag);
    for (const auto& item : menu.items) EXPECT_FALSE(item.marked) << item.label;
}

TEST_F(SubtitleToolbarModelTest, TheTargetMenuMarksTheStoredTargetAndShowsTheGlobeForAnUnknownOne) {
    auto menu = content().menus.target;
    const auto& languages = TranslationSupport::targetLanguages();
    ASSERT_EQ(menu.items.size(), languages.size() + 2);
    EXPECT_EQ(menu.items[0].label, "翻译目标语言");
    EXPECT_EQ(menu.helpText, "选择翻译语言");
    int marked = 0;
    for (std::size_t index = 0; index < languages.size(); ++index) {
        // As in the other menus, a title and a divider stand before the languages.
        const auto& item = menu.items[index + 2];
        if (item.marked) {
            ++marked;
            EXPECT_EQ(languages[index].id, "zh-Hans");
        }
        // Every item is chosen in turn. The marks come from the content built earlier, so a choice
        // made here does not move them.
        item.choose();
    }
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(calls.size(), languages.size() - 1);  // every item but the marked one

    // A target missing from the table falls back to the globe at full opacity. With translation
    // off the same globe is dimmed to 0.4, so the opacity is what tells the two apart.
    inputs.settings.translationTargetLanguage = "tlh";
    menu = content().menus.target;
    EXPECT_EQ(menu.text, "🌐");
    EXPECT_DOUBLE_EQ(menu.opacity, 1.0);
    for (const auto& item : menu.items) EXPECT_FALSE(item.marked) << item.label;
}

}  // namespace
}  // namespace lumenvale
