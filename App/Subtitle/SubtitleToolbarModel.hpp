#pragma once
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/AudioSource.hpp"
#include "App/Look/LucideIconKind.hpp"
#include "App/Preferences/SubtitleLayoutMode.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsViewState.hpp"
#include "App/Subtitle/ToolbarMenuIcon.hpp"

namespace lumenvale {

class AppSettings;
struct LiveSessionControlTrigger;

// What the subtitle toolbar shows and does, computed afresh from the values it is given on every render: the pill,
// the source, recognition and translation menus, the action buttons in their expanded and collapsed forms. Every
// action goes to the session store, the settings store or the caption commands given in the environment; the model
// keeps nothing between renders. Main executor only.
class SubtitleToolbarModel {
public:
    // Everything one render reads.
    struct Inputs {
        SubtitleToolbarSettingsViewState settings;
        bool isListening = false;
        LiveSessionPhase sessionPhase = LiveSessionPhase::idle;
        double sessionDuration = 0;
        AudioSource selectedSource = AudioSource::systemAudio();
        std::vector<AudioInputDevices::Device> inputDevices;
        bool hasVisibleSourceText = false;
        std::string selectedRecognitionOptionID;
        bool isHistoryOpen = false;
        bool isSettingsOpen = false;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    struct Environment {
        // The session store's operations.
        std::function<void(const LiveSessionControlTrigger&)> toggleListening;
        std::function<void(const AudioSource&)> selectSource;
        std::function<void(const std::string&)> selectRecognitionOption;
        std::function<void(const std::string&)> setTranslationBackend;
        std::function<void(const std::string&)> setTranslationTarget;
        // Layout, caption order, keep-on-top and the compact toolbar are written here.
        AppSettings& settings;
        // The caption and window commands (the menu bridge's).
        std::function<void()> copyBilingualSubtitles;
        std::function<void()> copyAllSubtitles;
        std::function<void()> clearSubtitles;
        std::function<void()> toggleHistory;
        std::function<void()> toggleSettings;
    };

    using Icon = std::variant<std::string, LucideIconKind>;

    struct Pill {
        bool isListening = false;
        bool isStopping = false;
        std::string durationText;
        std::function<void()> action;
    };

    enum class ButtonRole {
        layoutMode,
        swapCaptionOrder,
        copyBilingual,
        copyOriginal,
        clearSubtitles,
        pinWindow,
        history,
        settings,
        collapse,
        expand,
        translationToggle,
    };

    struct Button {
        ButtonRole role;
        Icon icon;
        std::string helpText;
        bool disabled = false;
        bool active = false;
        double offsetX = 0;
        std::function<void()> action;
    };

    struct MenuItem {
        enum class Kind { title, divider, checkable };
        Kind kind = Kind::checkable;
        std::string label;
        bool marked = false;
        // Listed but not to be picked, and why (shown beside the label).
        std::optional<std::string> unavailableReason;
        // Runs the choice; an item that is already marked does nothing.
        std::function<void()> choose;
    };

    struct Menu {
        std::optional<ToolbarMenuIcon> icon;
        std::string text;
        std::optional<double> width;
        bool disabled = false;
        std::string helpText;
        double opacity = 1;
        std::vector<MenuItem> items;
    };

    struct MenusRow {
        Menu source;
        Menu recognition;
        double chevronOpacity = 1;
        Button translationToggle;
        Menu target;
    };

    struct Content {
        Pill pill;
        MenusRow menus;
        // The divider after the menus and the buttons after it, shown while at least one action is visible.
        bool showsUtilities = false;
        std::vector<Button> expandedUtilities;
        std::vector<Button> collapsedUtilities;
        // Compact mode shows only the collapsed form; otherwise the expanded one when it fits.
        bool compact = false;
        // The right group is built again when this changes.
        std::string rightGroupIdentity;
    };

    explicit SubtitleToolbarModel(Environment environment);

    Content content(const Inputs& inputs) const;
    // The pill alone: all that a tick of the session's clock changes.
    Pill pill(const Inputs& inputs) const;

    static bool translationOn(const SubtitleToolbarSettingsViewState& settings);
    static SubtitleLayoutMode currentLayoutMode(const SubtitleToolbarSettingsViewState& settings);
    static std::string layoutModeHelpText(const SubtitleToolbarSettingsViewState& settings);
    static std::string swapLayoutHelpText(const SubtitleToolbarSettingsViewState& settings);
    static std::string deviceMenuTitle(const AudioInputDevices::Device& device);
    static bool translationToggleDisabled(const SubtitleToolbarSettingsViewState& settings);
    static std::string translationToggleHelpText(const SubtitleToolbarSettingsViewState& settings);

private:
    std::vector<Button> actionButtons(const Inputs& inputs) const;
    Button collapseOrExpand(ButtonRole role) const;
    Menu sourceMenu(const Inputs& inputs) const;
    Menu recognitionMenu(const Inputs& inputs) const;
    Menu targetMenu(const Inputs& inputs) const;
    Button translationToggle(const Inputs& inputs) const;
    // A checkable item whose choice runs only while it is unmarked.
    static MenuItem checkable(std::string label, bool marked, std::function<void()> choice);

    Environment environment_;
};

}  // namespace lumenvale
