#pragma once
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "App/Subtitle/SubtitleToolbarModel.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"
#include "App/Subtitle/SubtitleToolbarState.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QHBoxLayout;
class QMenu;

namespace lumenvale {

class ListeningPill;
class SubtitleRootState;
class ToolbarMenuButton;
class ToolbarTooltipBoundary;
class ToolbarUtilityIconButton;

// The strip along the top of the subtitle window: a fixed margin, the listening pill, a gap, and on the right the
// source, recognition and translation menus followed by the action buttons, expanded or folded behind one expand
// button. It draws what the model computes from the session mirror, the toolbar settings snapshot, the recognition
// option and the window facts of the root state, again whenever one of them changes; it keeps no state of its own.
class SubtitleToolbar final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        NotificationCenter& notifications;
        SubtitleToolbarState& toolbarState;
        const SubtitleToolbarSettingsStore& toolbarSettings;
        AppSettings& appSettings;
        // The history and settings windows' visibility, and when it changes.
        SubtitleRootState& rootState;
        SubtitleToolbarModel::Environment actions;
    };

    static constexpr int height = 46;
    static constexpr int leadingMargin = 80;
    static constexpr int spacing = 6;
    static constexpr int trailingPadding = 14;
    static constexpr int minimumGap = 8;
    static constexpr double edgePadding = 10;

    explicit SubtitleToolbar(Environment environment, QWidget* parent = nullptr);
    ~SubtitleToolbar() override;

    // Shows the pill and the right group and lets them take the pointer; the root view always passes true.
    void setHovering(bool hovering);

    // --- What is shown, for the view's tests ---
    ListeningPill* pill() const { return pill_; }
    ToolbarMenuButton* sourceMenu() const { return sourceMenu_; }
    ToolbarMenuButton* recognitionMenu() const { return recognitionMenu_; }
    ToolbarMenuButton* targetMenu() const { return targetMenu_; }
    ToolbarUtilityIconButton* translationToggle() const { return translationToggle_; }
    const std::vector<ToolbarUtilityIconButton*>& utilities() const { return utilities_; }
    bool showsExpanded() const { return showExpanded_; }
    bool showsUtilitiesDivider() const;
    double chevronOpacity() const { return chevronOpacity_; }
    ToolbarTooltipBoundary& tooltips() const { return *tooltips_; }
    // How many times the right group was built (at start, and for each new source name).
    int rightGroupBuilds() const { return rightGroupBuilds_; }
    // How many times the menus and buttons were given their content: a tick of the session's clock does not.
    int contentRenders() const { return contentRenders_; }
    // The width the expanded right group needs.
    int expandedWidth() const;
    // The least the whole toolbar needs: the pill and the right group with its buttons folded.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rightGroupWidth(std::size_t utilityButtons) const;
    SubtitleToolbarModel::Inputs inputs() const;
    void render();
    void buildRightGroup();
    void applyUtilities(const std::vector<SubtitleToolbarModel::Button>& buttons);
    int availableRightWidth() const;
    void setDurationShown(bool shown);
    static void fillMenu(QMenu& menu, const std::vector<SubtitleToolbarModel::MenuItem>& items);

    Environment environment_;
    SubtitleToolbarModel model_;
    SubtitleToolbarModel::Content content_;
    std::optional<SubtitleToolbarModel::Inputs> renderedInputs_;  // what content_ was made from
    ToolbarTooltipBoundary* tooltips_;
    QHBoxLayout* layout_;
    QWidget* margin_;
    ListeningPill* pill_;
    QWidget* rightGroup_ = nullptr;
    ToolbarMenuButton* sourceMenu_ = nullptr;
    ToolbarMenuButton* recognitionMenu_ = nullptr;
    ToolbarUtilityIconButton* translationToggle_ = nullptr;
    ToolbarMenuButton* targetMenu_ = nullptr;
    std::vector<QWidget*> chevrons_;
    QWidget* utilitiesDivider_ = nullptr;
    QWidget* utilitiesRow_ = nullptr;
    std::vector<ToolbarUtilityIconButton*> utilities_;
    std::vector<SubtitleToolbarModel::ButtonRole> utilityRoles_;
    std::string rightGroupIdentity_;
    bool showExpanded_ = true;
    double chevronOpacity_ = 1;
    bool hovering_ = true;
    bool durationShown_ = false;
    int contentRenders_ = 0;
    int rightGroupBuilds_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
