/*
 * Turns the toolbar's observed state into widgets. A change in a subscribed source calls render(),
 * which gathers one snapshot through inputs(), has the model compute content_ from it and pushes
 * that into the pill, the menus and the buttons. The right group is rebuilt only when its identity
 * changes, and its utility buttons only when their roles change; otherwise the existing widgets
 * are reconfigured. Whether the buttons are expanded or folded depends on widths computed by hand,
 * which must match the layout that buildRightGroup() and the constructor set up. The pill's
 * visibility in turn switches the session's clock on and off.
 */
#include "App/Subtitle/Views/SubtitleToolbar.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "App/Subtitle/SubtitleRootState.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/ToolbarMenuButton.hpp"
#include "App/Subtitle/Views/ToolbarTooltipBoundary.hpp"
#include "App/Subtitle/Views/ToolbarUtilityIconButton.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// A 0.5 wide, 18 high line of white at 0.6 with 5 on each side.
class SubtitleToolbarDivider final : public QWidget {
public:
    explicit SubtitleToolbarDivider(QWidget* parent) : QWidget(parent) {
        setFixedSize(width, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Widget sizes are whole numbers, so 5 + 0.5 + 5 is rounded up to 11.
    static constexpr int width = 11;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(5, 0, 0.5, 18), Theme::white(0.6));
    }
};

// The "chevron.right" between the recognition menu, the translation switch and the target menu.
class SubtitleToolbarChevron final : public QWidget {
public:
    explicit SubtitleToolbarChevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(width, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }
    static constexpr int width = 8;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol is 8 high in a widget of 24, so a y of 8 centres it.
        SymbolImages::draw(painter, "chevron.right", QRectF(0, 8, 8, 8), Theme::white(opacity_));
    }

private:
    double opacity_ = 1;
};

// rightGroupWidth() counts on these zero margins and this spacing between neighbours.
QHBoxLayout* subtitleToolbarRow(QWidget* owner) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(SubtitleToolbar::spacing);
    return row;
}

int subtitleToolbarButtonsWidth(std::size_t count) {
    // count is unsigned, so count - 1 would wrap around at 0. Three buttons give three frame
    // widths plus two gaps of 6.
    if (count == 0) return 0;
    return static_cast<int>(count) * ToolbarUtilityIconButton::frameWidth +
           static_cast<int>(count - 1) * SubtitleToolbar::spacing;
}

}  // namespace

// model_ is built from environment_, not from the parameter, which has been moved from by then;
// environment_ must therefore stay declared before model_.
SubtitleToolbar::SubtitleToolbar(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), model_(environment_.actions) {
    setFixedHeight(height);
    setMinimumWidth(0);
    tooltips_ = new ToolbarTooltipBoundary(this, edgePadding);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, trailingPadding, 0);
    layout_->setSpacing(spacing);
    // The margin is a layout item of its own, so a spacing follows it; the width sums below count
    // leadingMargin + spacing for that reason.
    margin_ = new QWidget(this);
    margin_->setFixedSize(leadingMargin, 1);
    margin_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout_->addWidget(margin_, 0, Qt::AlignVCenter);
    // The action is looked up in content_ at the click, so the pill runs the latest one without
    // being given a new callback.
    pill_ = new ListeningPill(88, 28, 8, [this] {
        if (content_.pill.action) content_.pill.action();
    }, this);
    layout_->addWidget(pill_, 0, Qt::AlignVCenter);
    pill_->installEventFilter(this);
    // The spacer takes up the free width and so pushes the right group to the trailing edge, but
    // keeps at least minimumGap.
    layout_->addSpacerItem(new QSpacerItem(minimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The first render builds the right group. resizeEvent() and minimumSizeHint() dereference its
    // menus, so it has to exist before the toolbar is laid out.
    render();

    Executor& main = environment_.mainExecutor;
    // The published value is ignored, because render() reads every input again and compares the
    // whole snapshot.
    const auto rerender = [this](const auto&) { render(); };
    SubtitleToolbarState& state = environment_.toolbarState;
    subscriptions_.push_back(state.isListening.subscribe(main, rerender));
    subscriptions_.push_back(state.sessionPhase.subscribe(main, rerender));
    subscriptions_.push_back(state.sessionDuration.subscribe(main, rerender));
    subscriptions_.push_back(state.selectedSource.subscribe(main, rerender));
    subscriptions_.push_back(state.inputDevices.subscribe(main, rerender));
    subscriptions_.push_back(state.hasVisibleSourceText.subscribe(main, rerender));
    subscriptions_.push_back(environment_.toolbarSettings.state.subscribe(main, rerender));
    subscriptions_.push_back(environment_.appSettings.selectedRecognitionOptionID.publisher().subscribe(main, rerender));
    subscriptions_.push_back(environment_.rootState.changed().connect([this] { render(); }));
}

// The subscriptions go first, so that releasing the clock cannot bring a render into a toolbar
// being destroyed. The clock is released here because the child widgets are deleted later, by the
// base destructor, when this class's eventFilter() no longer runs.
SubtitleToolbar::~SubtitleToolbar() {
    subscriptions_.clear();
    setDurationShown(false);
}

bool SubtitleToolbar::eventFilter(QObject* watched, QEvent* event) {
    // The pill carries the session's clock: it ticks only while the pill is on screen.
    if (watched == pill_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        setDurationShown(event->type() == QEvent::Show);
    }
    // The pill's events are only observed; passing them on lets the pill handle its own show and
    // hide.
    return QWidget::eventFilter(watched, event);
}

void SubtitleToolbar::setDurationShown(bool shown) {
    // Repeated show or hide events stop here, so the toolbar state hears only of real changes.
    if (shown == durationShown_) return;
    durationShown_ = shown;
    environment_.toolbarState.setSessionDurationShown(shown);
    // The clock was brought up to date in that call: drawn so before the pill's first frame.
    if (shown) render();
}

// Hiding a pill that is on screen also reaches eventFilter(), which switches off the session's
// duration. The value is kept in hovering_ so that buildRightGroup() can apply it to a new group.
void SubtitleToolbar::setHovering(bool hovering) {
    hovering_ = hovering;
    for (QWidget* part : {static_cast<QWidget*>(pill_), rightGroup_}) {
        if (part == nullptr) continue;
        part->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering_);
        part->setVisible(hovering_);
    }
}

SubtitleToolbarModel::Inputs SubtitleToolbar::inputs() const {
    const SubtitleToolbarState& state = environment_.toolbarState;
    SubtitleToolbarModel::Inputs inputs;
    inputs.settings = environment_.toolbarSettings.state.get();
    inputs.isListening = state.isListening.get();
    inputs.sessionPhase = state.sessionPhase.get();
    inputs.sessionDuration = state.sessionDuration.get();
    inputs.selectedSource = state.selectedSource.get();
    inputs.inputDevices = state.inputDevices.get();
    inputs.hasVisibleSourceText = state.hasVisibleSourceText.get();
    inputs.selectedRecognitionOptionID = environment_.appSettings.selectedRecognitionOptionID.get();
    inputs.isHistoryOpen = environment_.rootState.isHistoryOpen();
    inputs.isSettingsOpen = environment_.rootState.isSettingsOpen();
    return inputs;
}

void SubtitleToolbar::render() {
    SubtitleToolbarModel::Inputs now = inputs();
    // The session's clock ticks every second and changes the pill's text alone: the menus keep their content,
    // widths and layout, so nothing is measured, refilled or laid out again.
    if (renderedInputs_) {
        // The old snapshot takes over the new duration before the comparison, so equality means
        // that nothing else differs. From 5 to 6 seconds only the pill is updated; if the selected
        // source changed in the same pass, the full path below runs.
        SubtitleToolbarModel::Inputs rendered = *renderedInputs_;
        rendered.sessionDuration = now.sessionDuration;
        if (rendered == now) {
            renderedInputs_ = std::move(now);
            content_.pill = model_.pill(*renderedInputs_);
            pill_->setState(content_.pill.isListening, content_.pill.isStopping, content_.pill.durationText);
            return;
        }
    }
    ++contentRenders_;
    // content_ is computed before now is moved into renderedInputs_, and both are replaced
    // together so that the next comparison describes what is shown.
    content_ = model_.content(now);
    renderedInputs_ = std::move(now);
    pill_->setState(content_.pill.isListening, content_.pill.isStopping, content_.pill.durationText);

    // The right group is tied to the source's name: a new name builds it afresh (open menus close, hover resets)
    // and the fitting starts over.
    if (rightGroup_ == nullptr || content_.rightGroupIdentity != rightGroupIdentity_) buildRightGroup();

    const SubtitleToolbarModel::MenusRow& menus = content_.menus;
    // The filler refers to an item list inside content_, a member that is reassigned in place, so
    // a filler that runs after a later render reads the current items.
    const auto apply = [](ToolbarMenuButton* button, const SubtitleToolbarModel::Menu& menu) {
        button->configure(menu.icon, menu.text, menu.width, menu.disabled, menu.helpText,
                       [&menu](QMenu& target) { fillMenu(target, menu.items); });
        button->setOpacity(menu.opacity);
    };
    // The menus are configured before the fitting below, since expandedWidth() reads their size
    // hints.
    apply(sourceMenu_, menus.source);
    apply(recognitionMenu_, menus.recognition);
    apply(targetMenu_, menus.target);
    const SubtitleToolbarModel::Button& toggle = menus.translationToggle;
    translationToggle_->configure(toggle.icon, toggle.helpText, toggle.disabled, toggle.active, toggle.offsetX,
                               toggle.action);
    chevronOpacity_ = menus.chevronOpacity;
    // The cast holds because buildRightGroup() puts nothing but SubtitleToolbarChevron into
    // chevrons_.
    for (QWidget* chevron : chevrons_) static_cast<SubtitleToolbarChevron*>(chevron)->setOpacity(chevronOpacity_);

    // rightGroupWidth() leaves out the same two widgets when the utilities are hidden, so the
    // fitting agrees with what is laid out.
    utilitiesDivider_->setVisible(content_.showsUtilities);
    utilitiesRow_->setVisible(content_.showsUtilities);
    // Compact mode folds the buttons; otherwise the expanded form shows when it fits the room left of the gap.
    showExpanded_ = !content_.compact && expandedWidth() <= availableRightWidth();
    // After a rebuild utilityRoles_ is empty, so this call creates the buttons; otherwise it
    // mostly updates them in place.
    applyUtilities(showExpanded_ ? content_.expandedUtilities : content_.collapsedUtilities);
}

// Deleting the group deletes its menus, chevrons and buttons with it, so the vectors of raw
// pointers are cleared at once and the single pointers are assigned again below. On the first call
// rightGroup_ is null and the delete does nothing. A widget added to or removed from this row must
// also be counted in rightGroupWidth().
void SubtitleToolbar::buildRightGroup() {
    delete rightGroup_;
    utilities_.clear();
    utilityRoles_.clear();
    chevrons_.clear();
    rightGroupIdentity_ = content_.rightGroupIdentity;
    ++rightGroupBuilds_;

    rightGroup_ = new QWidget(this);
    QHBoxLayout* group = subtitleToolbarRow(rightGroup_);
    sourceMenu_ = new ToolbarMenuButton(environment_.notifications, rightGroup_);
    group->addWidget(sourceMenu_, 0, Qt::AlignVCenter);
    group->addWidget(new SubtitleToolbarDivider(rightGroup_), 0, Qt::AlignVCenter);
    recognitionMenu_ = new ToolbarMenuButton(environment_.notifications, rightGroup_);
    group->addWidget(recognitionMenu_, 0, Qt::AlignVCenter);
    chevrons_.push_back(new SubtitleToolbarChevron(rightGroup_));
    group->addWidget(chevrons_.back(), 0, Qt::AlignVCenter);
    // The icon and the empty values are placeholders; render() configures the toggle right after
    // the build.
    translationToggle_ = new ToolbarUtilityIconButton(LucideIconKind::languages, {}, false, false, 0, {}, rightGroup_);
    group->addWidget(translationToggle_, 0, Qt::AlignVCenter);
    chevrons_.push_back(new SubtitleToolbarChevron(rightGroup_));
    group->addWidget(chevrons_.back(), 0, Qt::AlignVCenter);
    targetMenu_ = new ToolbarMenuButton(environment_.notifications, rightGroup_);
    group->addWidget(targetMenu_, 0, Qt::AlignVCenter);
    utilitiesDivider_ = new SubtitleToolbarDivider(rightGroup_);
    group->addWidget(utilitiesDivider_, 0, Qt::AlignVCenter);
    utilitiesRow_ = new QWidget(rightGroup_);
    subtitleToolbarRow(utilitiesRow_);
    group->addWidget(utilitiesRow_, 0, Qt::AlignVCenter);

    layout_->addWidget(rightGroup_, 0, Qt::AlignVCenter);
    // A group built while the toolbar's parts are hidden has to take over that state instead of
    // appearing.
    setHovering(hovering_);
}

// Equal roles mean the same count in the same order, so the buttons can be updated by index and
// survive the render. Folding, unfolding or another order changes the roles and replaces them all.
void SubtitleToolbar::applyUtilities(const std::vector<SubtitleToolbarModel::Button>& buttons) {
    std::vector<SubtitleToolbarModel::ButtonRole> roles;
    for (const auto& button : buttons) roles.push_back(button.role);
    if (roles != utilityRoles_) {
        // Another set of buttons: built again in the new order.
        for (ToolbarUtilityIconButton* old : utilities_) delete old;
        utilities_.clear();
        auto* row = static_cast<QHBoxLayout*>(utilitiesRow_->layout());
        for (const auto& button : buttons) {
            auto* made = new ToolbarUtilityIconButton(button.icon, button.helpText, button.disabled, button.active,
                                                      button.offsetX, button.action, utilitiesRow_);
            row->addWidget(made, 0, Qt::AlignVCenter);
            // A child added to a parent already on screen starts hidden, so it is shown
            // explicitly.
            made->show();
            utilities_.push_back(made);
        }
        utilityRoles_ = std::move(roles);
        return;
    }
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        const auto& button = buttons[index];
        utilities_[index]->configure(button.icon, button.helpText, button.disabled, button.active, button.offsetX,
                                  button.action);
    }
}

void SubtitleToolbar::fillMenu(QMenu& menu, const std::vector<SubtitleToolbarModel::MenuItem>& items) {
    using Kind = SubtitleToolbarModel::MenuItem::Kind;
    for (const auto& item : items) {
        if (item.kind == Kind::divider) {
            menu.addSeparator();
            continue;
        }
        // Texts are shown as given: an "&" in a device name is not a mnemonic.
        QString label = QString::fromStdString(item.label);
        // Qt shows a doubled ampersand as one: "R&D" is passed as "R&&D" and appears as "R&D".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The reason stands in the menu's trailing column, dimmed with its item.
        if (item.unavailableReason) label += QLatin1Char('\t') + QString::fromStdString(*item.unavailableReason);
        QAction* action = menu.addAction(label);
        // A title is a disabled action without a check mark or a handler.
        if (item.kind == Kind::title) {
            action->setEnabled(false);
            continue;
        }
        action->setCheckable(true);
        action->setChecked(item.marked);
        action->setEnabled(!item.unavailableReason);
        // Qt toggles a checkable action before it emits triggered, so the old mark is put back for
        // unmarked items too; a new mark comes with the items of a later fill. The mark and the
        // callback are captured by value because the item list may be replaced before the click or
        // by choose() itself.
        QObject::connect(action, &QAction::triggered, action, [action, marked = item.marked, choose = item.choose] {
            // A marked item stays marked: choosing it changes nothing.
            action->setChecked(marked);
            if (choose) choose();
        });
    }
}

bool SubtitleToolbar::showsUtilitiesDivider() const {
    // isHidden() reports the divider's own flag; isVisible() would also be false whenever the
    // toolbar or the group is off screen.
    return utilitiesDivider_ != nullptr && !utilitiesDivider_->isHidden();
}

// Seven items stand in the fixed part (source, divider, recognition, chevron, toggle, chevron,
// target), hence six spacings. With utilities come a spacing, the divider of 11, another spacing
// and the buttons. The count is a parameter so that the expanded and folded forms can be measured
// without being built.
int SubtitleToolbar::rightGroupWidth(std::size_t utilityButtons) const {
    const int menus = sourceMenu_->sizeHint().width() + SubtitleToolbarDivider::width +
                      recognitionMenu_->sizeHint().width() + 2 * SubtitleToolbarChevron::width +
                      ToolbarUtilityIconButton::frameWidth + targetMenu_->sizeHint().width() + 6 * spacing;
    if (!content_.showsUtilities) return menus;
    return menus + spacing + SubtitleToolbarDivider::width + spacing + subtitleToolbarButtonsWidth(utilityButtons);
}

int SubtitleToolbar::expandedWidth() const { return rightGroupWidth(content_.expandedUtilities.size()); }

QSize SubtitleToolbar::minimumSizeHint() const {
    // Compact mode can only show the collapsed set. Otherwise the smaller set counts: one
    // collapsed button against four expanded gives 1, and the expanded set is used when folding
    // would save nothing.
    const std::size_t folded =
        content_.compact || content_.collapsedUtilities.size() < content_.expandedUtilities.size()
            ? content_.collapsedUtilities.size()
            : content_.expandedUtilities.size();
    // These are the same terms that availableRightWidth() subtracts; a change to the leading part
    // belongs in both.
    const int leading = leadingMargin + spacing + pill_->width() + spacing + minimumGap + spacing;
    return {leading + rightGroupWidth(folded) + trailingPadding, height};
}

// What is left for the right group: a toolbar 900 wide with a pill 100 wide leaves 900 - 14 - 80 -
// 6 - 100 - 6 - 8 - 6 = 680. An expanded group of exactly 680 still fits.
int SubtitleToolbar::availableRightWidth() const {
    return width() - trailingPadding - leadingMargin - spacing - pill_->width() - spacing - minimumGap - spacing;
}

void SubtitleToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize changes only the fit, so the model is not asked again: both button sets are already
    // in content_, and they are swapped only when the width crosses the limit.
    const bool expanded = !content_.compact && expandedWidth() <= availableRightWidth();
    if (expanded != showExpanded_) {
        showExpanded_ = expanded;
        applyUtilities(showExpanded_ ? content_.expandedUtilities : content_.collapsedUtilities);
    }
}

}  // namespace lumenvale
