/*
 * Builds the history window's content, a sidebar of recordings beside a detail pane, and keeps it
 * in step with the HistoryWindowModel in its environment. Button presses go to the model; its
 * change signal comes back through scheduleRefresh, which gathers several changes into one refresh
 * that sets visibility and texts, swaps the detail pane and lays out the columns by hand. An event
 * filter on the enclosing window reports show, hide, resize and activation to the model, and the
 * detail pane exists only between show and close. Showing has to mark the view as shown before
 * updateDetail runs, since no pane is made otherwise. The sidebar's animated fraction and the
 * crowding flags carry over from one layout to the next.
 */
#include "App/History/Views/HistoryWindowView.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "App/History/Views/ClearHistoryButton.hpp"
#include "App/History/Views/HistoryDetailPlaceholder.hpp"
#include "App/History/Views/HistoryDetailView.hpp"
#include "App/History/Views/HistoryEmpty.hpp"
#include "App/History/Views/HistoryExportNotice.hpp"
#include "App/History/Views/HistorySelectionEventMonitor.hpp"
#include "App/History/Views/HistorySidebarFooter.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/FractionAnimation.hpp"
#include "App/Views/Controls/LoadingIndicator.hpp"
#include "App/Views/Controls/PaneResizeDivider.hpp"
#include "App/Views/Controls/ToolbarIconButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/MessageBoxWidth.hpp"
#include "App/Views/Window/WindowNotice.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "App/Views/Window/TitlebarDoubleClickBackground.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

QString localText(std::string_view key) { return qt(localized(key)); }

// refresh() asks for this anew each time, so entering full screen squares the corners (24 becomes
// 0) and leaving it rounds them again. The export notice takes its radius from here too, so its
// corners match the window's.
RoundedWindow::Look roundedLook(bool fullscreen) {
    RoundedWindow::Look look;
    look.cornerRadius = fullscreen ? 0 : 24;
    look.translucent = true;
    look.solid = Theme::bgWindow();
    look.opacity = 1.0;
    look.translucentSolidOpacity = 0.7;
    return look;
}

}  // namespace

// The order matters: refresh() touches nearly every widget, so build() comes first, and the final
// refresh() fills in the model's state without waiting for a signal. Changes are deferred through
// scheduleRefresh(), while notices and announcements act at once because each carries its own
// text.
HistoryWindowView::HistoryWindowView(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    subscriptions_.push_back(environment_.view.changed.connect([this] { scheduleRefresh(); }));
    subscriptions_.push_back(environment_.view.notice.connect([this](const std::string& text) { showNotice(text); }));
    subscriptions_.push_back(environment_.view.announcement.connect(
        [this](const std::string& text) { Accessibility::announce(this, qt(text)); }));
    refresh();
}

HistoryWindowView::~HistoryWindowView() {
    // The handlers capture `this`, so their subscriptions go before anything else is torn down.
    subscriptions_.clear();
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

// Creates every child once; later refreshes only show, hide, place or update them, apart from the
// detail pane, which updateDetail() replaces. The button callbacks hold the model by reference, so
// the model has to outlive these widgets.
void HistoryWindowView::build() {
    HistoryWindowModel& view = environment_.view;
    rounded_ = new RoundedWindow(roundedLook(false), nullptr, this);
    content_ = new QWidget();
    content_->setAttribute(Qt::WA_TranslucentBackground);
    rounded_->setContent(content_);

    if (environment_.titleBarPreference != nullptr) {
        titleBand_ = new TitlebarDoubleClickBackground(*environment_.titleBarPreference, content_);
        // Presses that no column accepts travel up to content_, not to the band lying behind as a
        // sibling, so this filter is what passes them on.
        content_->installEventFilter(this);
    } else {
        // Without a title bar preference a plain widget takes the band's place, so layoutColumns()
        // can position titleBand_ without a null check.
        titleBand_ = new QWidget(content_);
    }

    ToolbarIconButton* settings = buildSidebar();

    divider_ = new PaneResizeDivider(
        PaneResizeDivider::LineEdge::center, [&view](double delta) { view.widths().sidebarDragChanged(delta); },
        [&view] { view.widths().sidebarDragEnded(); }, content_);

    detailColumn_ = new QWidget(content_);
    detailColumn_->setAttribute(Qt::WA_TranslucentBackground);
    auto* detailLayout = new QVBoxLayout(detailColumn_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new HistoryDetailPlaceholder(detailColumn_);
    // The detail pane later joins this same layout. updateDetail() shows the placeholder exactly
    // when there is no pane, and a hidden widget takes no room in a layout.
    detailLayout->addWidget(placeholder_);

    empty_ = new HistoryEmpty([&view] { view.emptyStartRequested(); }, environment_.showSubtitleWindow, content_);
    loading_ = new LoadingIndicator(localText("正在载入录音…"), 13, content_);

    ToolbarIconButton* importButton = buildTitleBandButtons();
    // Runs after both button builders because it links widgets made by each of them into one tab
    // order.
    setUpKeyboardReach(settings, importButton);

    buildRebuildBanner();

    monitor_ = new HistorySelectionEventMonitor(this);
    // A child of this view rather than of content_, so that it can cover the whole rounded window
    // when raised.
    exportNotice_ = new HistoryExportNotice([&view] { view.cancelExport(); }, this);
    exportNotice_->hide();

    // Starts at the end value for the current state, so a window that opens with a collapsed list
    // has no slide to make up.
    sidebarShown_ = view.sidebarCollapsed() ? 0.0 : 1.0;
    buildSidebarAnimation();
}

// The sidebar column: the recording list over the footer (settings, count, clear). Answers the settings button.
ToolbarIconButton* HistoryWindowView::buildSidebar() {
    HistoryWindowModel& view = environment_.view;
    sidebar_ = new QWidget(content_);
    auto* sidebarLayout = new QVBoxLayout(sidebar_);
    // The top margin keeps the list clear of the title band, where the sidebar's own buttons are
    // placed over this column.
    sidebarLayout->setContentsMargins(0, titleBandHeight, 0, 0);
    sidebarLayout->setSpacing(0);
    list_ = new HistorySidebarList(view, environment_.liveRowRenders, sidebar_);
    // Progress needs both the source and the ticker; with either one missing, the list is left
    // without it.
    if (environment_.transcriptionProgress != nullptr && environment_.ticker != nullptr)
        list_->setTranscriptionProgress(environment_.transcriptionProgress, *environment_.ticker);
    Accessibility::name(list_, localText("录音列表"));
    sidebarLayout->addWidget(list_, 1);
    footer_ = new HistorySidebarFooter(sidebar_);
    footer_->setFixedHeight(footerHeight);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(16, 0, 16, 0);
    footerLayout->setSpacing(8);
    auto* settings = new ToolbarIconButton("gearshape", false, 18, [&view] { view.settingsPressed(); }, footer_);
    footerLayout->addWidget(settings);
    countLabel_ = new QLabel(footer_);
    countLabel_->setTextFormat(Qt::PlainText);
    countLabel_->setFont(Theme::font(11.5));
    QPalette labelPalette = countLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, Theme::txPrimary());
    countLabel_->setPalette(labelPalette);
    footerLayout->addWidget(countLabel_);
    footerLayout->addStretch(1);
    // The count of 0 is only a starting value; refresh() sets the effective delete count.
    clearButton_ = new ClearHistoryButton(0, [&view] { view.deleteButtonPressed(); }, footer_);
    footerLayout->addWidget(clearButton_);
    sidebarLayout->addWidget(footer_);
    return settings;
}

// The sidebar's buttons in the title band and the inspector's toggles. Answers the import button.
ToolbarIconButton* HistoryWindowView::buildTitleBandButtons() {
    HistoryWindowModel& view = environment_.view;
    sidebarGroup_ = new QWidget(content_);
    auto* group = new QHBoxLayout(sidebarGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    // One button per icon: the open one while the sidebar shows, the closed one while it is collapsed.
    sidebarToggle_ = new ToolbarIconButton(LucideIconKind::leftSidebarOpen, false, 19, [&view] { view.toggleSidebar(); },
                                           sidebarGroup_);
    group->addWidget(sidebarToggle_);
    sidebarClosedToggle_ = new ToolbarIconButton(LucideIconKind::leftSidebarClosed, false, 19,
                                                 [&view] { view.toggleSidebar(); }, sidebarGroup_);
    group->addWidget(sidebarClosedToggle_);
    auto* importButton =
        new ToolbarIconButton(LucideIconKind::plus, false, 19, [&view] { view.importPressed(); }, sidebarGroup_);
    importButton->setToolTip(localText("导入音频文件，自动转字幕和翻译"));
    group->addWidget(importButton);
    // Both inspector toggles share this action. It reads the model at the moment of the click, so
    // it flips whatever state holds then.
    const auto toggleInspector = [&view] { view.setWordStatsInspectorPresented(!view.isWordStatsInspectorPresented()); };
    // The toggles belong to content_, not to the detail pane, so they survive a change of
    // recording; layoutColumns() puts both in one spot and raises them over the column.
    inspectorToggle_ = new ToolbarIconButton(LucideIconKind::rightSidebarOpen, false, 19, toggleInspector, content_);
    inspectorClosedToggle_ =
        new ToolbarIconButton(LucideIconKind::rightSidebarClosed, false, 19, toggleInspector, content_);
    return importButton;
}

void HistoryWindowView::setUpKeyboardReach(ToolbarIconButton* settings, ToolbarIconButton* importButton) {
    Accessibility::name(settings, localText("设置"));
    Accessibility::name(sidebarToggle_, localText("收起录音列表"));
    Accessibility::name(sidebarClosedToggle_, localText("展开录音列表"));
    inspectorToggle_->setToolTip(localText("收起词汇拓展"));
    inspectorClosedToggle_->setToolTip(localText("展开词汇拓展"));
    // Space plays the shown recording: a clicked button must not keep the keyboard and answer it instead; Tab
    // reaches each.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(settings), static_cast<QAbstractButton*>(sidebarToggle_),
          static_cast<QAbstractButton*>(sidebarClosedToggle_), static_cast<QAbstractButton*>(importButton),
          static_cast<QAbstractButton*>(inspectorToggle_), static_cast<QAbstractButton*>(inspectorClosedToggle_)}) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    // Tab reads the sidebar's column from the top: its buttons in the title band, the list, the footer.
    const QWidget* sidebarColumn[] = {sidebarToggle_, sidebarClosedToggle_, importButton, list_, settings, clearButton_};
    // setTabOrder links one pair at a time, so each call starts from the widget the previous call
    // placed; the six entries need five calls.
    for (std::size_t index = 1; index < std::size(sidebarColumn); ++index)
        QWidget::setTabOrder(const_cast<QWidget*>(sidebarColumn[index - 1]), const_cast<QWidget*>(sidebarColumn[index]));
}

void HistoryWindowView::buildRebuildBanner() {
    // Above every column: while the list is made again it may still be empty, and the empty state shows.
    rebuildBanner_ = new QLabel(content_);
    rebuildBanner_->setTextFormat(Qt::PlainText);
    rebuildBanner_->setFont(Theme::font(12));
    rebuildBanner_->setAlignment(Qt::AlignCenter);
    rebuildBanner_->setContentsMargins(14, 6, 14, 6);
    // A QLabel does not paint its palette's Window colour by itself; without this fill the columns
    // beneath would show through the text.
    rebuildBanner_->setAutoFillBackground(true);
    QPalette bannerPalette = rebuildBanner_->palette();
    bannerPalette.setColor(QPalette::Window, QColor(0x2C, 0x2C, 0x2F));
    bannerPalette.setColor(QPalette::WindowText, Theme::txPrimary());
    rebuildBanner_->setPalette(bannerPalette);
    rebuildBanner_->hide();
}

void HistoryWindowView::buildSidebarAnimation() {
    sidebarAnimation_ = new QVariantAnimation(this);
    sidebarAnimation_->setDuration(250);
    sidebarAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step stores the fraction, 0 for collapsed and 1 for fully open, and lays out every
    // column again, so the detail column grows or shrinks along with the slide.
    connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        sidebarShown_ = value.toDouble();
        layoutColumns();
    });
}

// These queries use isHidden(), which reflects the widget's own show or hide state, rather than
// isVisible(), which is also false while the window is not on screen. They therefore give the same
// answer before the window is shown.
bool HistoryWindowView::showsPlaceholder() const { return !placeholder_->isHidden() && !content_->isHidden(); }
bool HistoryWindowView::isSidebarAnimating() const {
    return sidebarAnimation_ != nullptr && sidebarAnimation_->state() == QAbstractAnimation::Running;
}

// A toggle of the sidebar moves it over 0.25 s, easing in and out; a window not on screen takes the end at once.
void HistoryWindowView::followSidebarCollapse() {
    animateFractionTo(*sidebarAnimation_, sidebarShown_, environment_.view.sidebarCollapsed() ? 0.0 : 1.0, isVisible());
}

bool HistoryWindowView::showsExportNotice() const { return !exportNotice_->isHidden(); }
QString HistoryWindowView::rebuildBannerText() const {
    // The hidden label keeps its last progress text, so a hidden banner must answer with an empty
    // string.
    return rebuildBanner_->isHidden() ? QString() : rebuildBanner_->text();
}
QRect HistoryWindowView::rebuildBannerGeometry() const { return rebuildBanner_->geometry(); }
bool HistoryWindowView::showsEmptyState() const { return !empty_->isHidden(); }
const LoadingIndicator* HistoryWindowView::loadingState() const { return loading_->isHidden() ? nullptr : loading_; }
// refresh() shows at most one of the pair, depending on whether the inspector is open, so either
// one counts.
bool HistoryWindowView::showsInspectorToggle() const {
    return !inspectorToggle_->isHidden() || !inspectorClosedToggle_->isHidden();
}

// Five changes within one turn of the event loop lead to a single refresh: the first queues it and
// the others find the flag set.
void HistoryWindowView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh(), so a change signalled during the refresh queues another one
        // instead of being lost.
        refreshPending_ = false;
        refresh();
    });
}

// Copies the model's whole state into the widgets and can be called at any time. The order inside
// counts: updateDetail() comes before layoutColumns(), which reads whether a pane exists, and the
// banner is shown and filled before it is placed.
void HistoryWindowView::refresh() {
    HistoryWindowModel& view = environment_.view;
    const bool content = view.hasContent();
    rounded_->setLook(roundedLook(view.isWindowFullscreen()));
    // With no content, hasListed() decides between the two states: already listed means there is
    // nothing to show, so the empty state appears; not yet listed means the loading indicator
    // does.
    empty_->setVisible(!content && view.hasListed());
    loading_->setVisible(!content && !view.hasListed());
    sidebar_->setVisible(content);
    // The divider goes at once when the list collapses, while the sidebar itself stays visible and
    // slides out.
    divider_->setVisible(content && !view.sidebarCollapsed());
    followSidebarCollapse();
    detailColumn_->setVisible(content);
    sidebarGroup_->setVisible(content);
    const bool inspectorToggle = content && view.detailSel().has_value();
    inspectorToggle_->setVisible(inspectorToggle && view.isWordStatsInspectorPresented());
    inspectorClosedToggle_->setVisible(inspectorToggle && !view.isWordStatsInspectorPresented());
    sidebarToggle_->setVisible(!view.sidebarCollapsed());
    sidebarClosedToggle_->setVisible(view.sidebarCollapsed());
    countLabel_->setText(qt(localized("%lld 条录音")).replace(QStringLiteral("%lld"), QString::number(view.items().size())));
    clearButton_->setCount(view.effectiveDeleteCount());
    updateDetail();
    list_->refresh();
    layoutColumns();
    // Applies only when this view sits inside a window; it must not set a minimum on itself when
    // it is the top level. The width is rounded up, so 900.2 asks for 901 and never falls a
    // fraction short.
    if (QWidget* window = this->window(); window != nullptr && window != this && window->isWindow()) {
        const QSize minimum(static_cast<int>(std::ceil(view.windowMinWidth())),
                            static_cast<int>(HistoryWindowModel::windowMinHeight));
        if (auto* host = qobject_cast<LumenvaleHostWindow*>(window)) {
            host->setRequestedMinimumSize(minimum);
        } else {
            window->setMinimumSize(minimum);
        }
    }
    const auto rebuilding = view.rebuildProgressText();
    rebuildBanner_->setVisible(rebuilding.has_value());
    if (rebuilding) rebuildBanner_->setText(qt(*rebuilding));
    // layoutColumns() above may have run while the banner was still hidden or held an older text,
    // and placing depends on both, so it is placed again here.
    placeRebuildBanner(content_->width() > 0 ? content_->width() : width(),
                       content_->height() > 0 ? content_->height() : height());
    exportNotice_->setCornerRadius(roundedLook(view.isWindowFullscreen()).cornerRadius);
    exportNotice_->setVisible(view.isExporting());
    if (view.isExporting()) {
        exportNotice_->setProgress(qt(view.audioExport().line()), view.audioExport().cancelRequested());
        exportNotice_->raise();
    }
    // Comes last, so the widgets already reflect the model when a question opens over them.
    showAlertIfNeeded();
}

void HistoryWindowView::updateDetail() {
    HistoryWindowModel& view = environment_.view;
    const HistoryItem* row = view.detailRow();
    // Compares by recording where the row has one, falling back to the row's own id, so a row
    // replaced by another for the same recording keeps its pane.
    const std::optional<Uuid> recording = row != nullptr ? std::optional<Uuid>(row->recordingID.value_or(row->id))
                                                         : std::nullopt;
    // The common case on a refresh: nothing to swap. If the recording matches but no pane exists
    // although one can be made, this falls through and tries again.
    if (recording == detailRecording_ && (detail_ || !environment_.makeDetail)) {
        placeholder_->setVisible(!detail_);
        return;
    }
    // Another recording gets a fresh pane; the old one leaves the screen now (its audio and key filter with it),
    // not when the event loop gets round to deleting it.
    dropDetail();
    // A closed window makes its pane when it is shown: the window is built at start and a session's start selects
    // its row, and the pane (date formats, fonts, waveform, word statistics) took megabytes for nobody to see.
    detailRecording_ = shown_ ? recording : std::nullopt;
    if (shown_ && row != nullptr && environment_.makeDetail) {
        detail_ = environment_.makeDetail(*row, view, detailColumn_);
        if (detail_) {
            detailColumn_->layout()->addWidget(detail_);
            detail_->show();
            placeInspectorTogglesInTabOrder();
        }
    }
    placeholder_->setVisible(!detail_);
}

// The inspector's toggles stand at the top of its column: Tab reaches them after the detail's own controls and
// before the inspector's.
void HistoryWindowView::placeInspectorTogglesInTabOrder() {
    auto* detailView = dynamic_cast<HistoryDetailView*>(detail_.data());
    if (detailView == nullptr) return;
    QWidget& inspector = detailView->inspectorColumn();
    // Tests the Tab bit, so a widget with StrongFocus counts as a stop while one that takes focus
    // by click only does not.
    const auto isStop = [](const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) != 0; };
    QWidget* first = nullptr;
    // The focus chain is a ring; coming back to the pane means the inspector holds no tab stop,
    // and the order is left alone.
    for (QWidget* widget = detail_->nextInFocusChain(); widget != nullptr && widget != detail_;
         widget = widget->nextInFocusChain()) {
        if (isStop(widget) && inspector.isAncestorOf(widget)) {
            first = widget;
            break;
        }
    }
    if (first == nullptr) return;
    QWidget* before = first->previousInFocusChain();
    // Steps back from the inspector's first stop to the nearest stop that is not a toggle. The
    // toggles may already stand there, and anchoring on one of them would link it to itself: in
    // the order A, toggle, toggle, B the walk from B ends at A.
    while (before != first && (!isStop(before) || before == inspectorToggle_ || before == inspectorClosedToggle_))
        before = before->previousInFocusChain();
    if (before == first) return;
    QWidget::setTabOrder(before, inspectorToggle_);
    QWidget::setTabOrder(inspectorToggle_, inspectorClosedToggle_);
}

// Places everything by hand from the content's size, the model's pane widths and sidebarShown_. It
// runs on each refresh, resize and animation step, so changes to the model are queued here rather
// than made in the middle of a layout.
void HistoryWindowView::layoutColumns() {
    HistoryWindowModel& view = environment_.view;
    rounded_->setGeometry(rect());
    // content_ gets its size from rounded_; until it has one, this view's own size is used.
    const int width = content_->width() > 0 ? content_->width() : this->width();
    const int height = content_->height() > 0 ? content_->height() : this->height();
    titleBand_->setGeometry(0, 0, width, titleBandHeight);
    titleBand_->lower();
    empty_->setGeometry(0, 0, width, height);
    loading_->setGeometry(0, 0, width, height);
    // A window too narrow for the list beside the transcript and the open inspector (a small screen at a scale
    // factor of 2): the list narrows down to its minimum first, and where even that leaves the inspector less than its
    // floor the list is put away, as the person would. The list brought back there puts the inspector away instead:
    // of the two, the one opened last stays, and neither is squeezed past its floor.
    const HistoryPaneWidths& widths = view.widths();
    int fullWidth = static_cast<int>(std::lround(widths.sidebarWidth()));
    const bool inspector = detail_ != nullptr && view.isWordStatsInspectorPresented();
    const int handleNeeds = static_cast<int>(HistoryPaneWidths::handleWidth);
    if (inspector) {
        const int detailNeeds = HistoryDetailView::mainColumnMinimumWidth +
                                static_cast<int>(std::lround(widths.wordStatsWidth())) + PaneResizeDivider::stripWidth;
        // The preferred width is the upper bound. Supposing a preference of 260 and a minimum of
        // 200, room for 400 gives 260, room for 230 gives 230 and room for 150 gives 200. The
        // std::max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        fullWidth = std::clamp(width - handleNeeds - detailNeeds, static_cast<int>(HistoryPaneWidths::sidebarMinWidth),
                               std::max(fullWidth, static_cast<int>(HistoryPaneWidths::sidebarMinWidth)));
    }
    // Judged with the list's width even while it is collapsed, so the state stays crowded after
    // the list has been put away. That is how bringing it back is told apart from first becoming
    // crowded.
    const bool crowded = inspector && width - handleNeeds - fullWidth - PaneResizeDivider::stripWidth <
                                          HistoryDetailView::roomForInspector(widths.wordStatsWidth());
    // Has to be read before the next line overwrites the earlier state.
    const bool listBroughtBack = listWasCollapsed_ && !view.sidebarCollapsed();
    listWasCollapsed_ = view.sidebarCollapsed();
    if (crowded && !view.sidebarCollapsed()) {
        if (!crowded_) {
            // Just became crowded, by a narrower window or an opened inspector: the list gives
            // way. The conditions are tested again when the timer fires, since the window may have
            // been widened or the list closed by then.
            QTimer::singleShot(0, this, [this] {
                if (crowded_ && !environment_.view.sidebarCollapsed()) environment_.view.toggleSidebar();
            });
        } else if (listBroughtBack) {
            // Already crowded and the list has just been reopened: this time the inspector gives
            // way.
            QTimer::singleShot(0, this, [this] {
                HistoryWindowModel& model = environment_.view;
                if (crowded_ && !model.sidebarCollapsed()) model.setWordStatsInspectorPresented(false);
            });
        }
    }
    crowded_ = crowded;
    // While the sidebar collapses or opens it keeps its width and slides out of or into the window.
    const int sidebarWidth = static_cast<int>(std::lround(fullWidth * sidebarShown_));
    const int handle = static_cast<int>(std::lround(HistoryPaneWidths::handleWidth * sidebarShown_));
    // At a fraction of 0.5 a list 240 wide sits at x = -120, with its right edge at 120, where the
    // divider begins. Keeping the full width means its rows do not wrap again on every step.
    sidebar_->setGeometry(sidebarWidth - fullWidth, 0, fullWidth, height);
    divider_->setGeometry(sidebarWidth, 0, handle, height);
    // Never negative, even when the window is narrower than the sidebar and handle together.
    detailColumn_->setGeometry(sidebarWidth + handle, 0, std::max(0, width - sidebarWidth - handle), height);

    const QSize groupSize = sidebarGroup_->sizeHint();
    const int leading = view.isWindowFullscreen() ? 22 : 92;
    sidebarGroup_->setGeometry(leading, (titleBandHeight - groupSize.height()) / 2, groupSize.width(),
                               groupSize.height());
    const QSize toggle(ToolbarIconButton::frameWidth, ToolbarIconButton::frameHeight);
    for (ToolbarIconButton* button : {inspectorToggle_, inspectorClosedToggle_}) {
        button->setGeometry(width - 22 - toggle.width(), (titleBandHeight - toggle.height()) / 2, toggle.width(),
                            toggle.height());
        button->raise();
    }
    // The columns start at y = 0 and cover the title band's height, so without raising them the
    // buttons would lie underneath.
    sidebarGroup_->raise();
    placeRebuildBanner(width, height);
    if (exportNotice_ != nullptr) {
        exportNotice_->setGeometry(rect());
        exportNotice_->raise();
    }
}

// Centred under the title band, over the columns and the empty state alike.
void HistoryWindowView::placeRebuildBanner(int width, int height) {
    if (rebuildBanner_->isHidden()) return;
    // Leaves at least 16 on each side: in a width of 400 the banner gets at most 368, and one 200
    // wide starts at x = 100.
    const QSize banner = rebuildBanner_->sizeHint().boundedTo(QSize(std::max(0, width - 32), height));
    rebuildBanner_->setGeometry((width - banner.width()) / 2, titleBandHeight, banner.width(), banner.height());
    rebuildBanner_->raise();
}

void HistoryWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

// --- The window ---

void HistoryWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
}

// Follows the view into whichever window holds it, moving the filter from the old window to the
// new one. The window may already count as visible when this child gets its show event, so the
// shown state is taken up here too; windowShown() ignores a second call.
void HistoryWindowView::watchWindow() {
    QWidget* window = this->window();
    if (window == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    window->installEventFilter(this);
    if (window->isVisible() && !shown_) windowShown();
}

bool HistoryWindowView::eventFilter(QObject* watched, QEvent* event) {
    // A true result ends the event at content_. Events of the watched window are only observed and
    // carry on as usual.
    if (watched == content_) return forwardToTitleBand(*event);
    if (watched != watchedWindow_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Show: windowShown(); break;
        case QEvent::Hide: windowHidden(); break;
        case QEvent::Close: environment_.view.windowWillClose(); break;
        case QEvent::WindowDeactivate:
            environment_.view.windowDidResignKey();
            syncWindowState();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
        case QEvent::Expose: syncWindowState(); break;
        case QEvent::Resize:
            environment_.view.widths().setWindowWidth(watchedWindow_->width());
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The title band lies behind the columns: a press or double click in its height that no column took (the empty
// top of the sidebar, the detail title bar between its texts and buttons) reaches the band, as the band would get
// it if nothing were in front.
bool HistoryWindowView::forwardToTitleBand(QEvent& event) {
    // Releases and moves are not forwarded. The position arrives in content_'s coordinates, so it
    // is mapped into the band's before a new event is built.
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) return false;
    if (dynamic_cast<TitlebarDoubleClickBackground*>(titleBand_) == nullptr) return false;
    auto& mouse = static_cast<QMouseEvent&>(event);
    if (mouse.position().y() >= titleBandHeight) return false;
    const QPointF at = titleBand_->mapFrom(content_, mouse.position());
    QMouseEvent forwarded(mouse.type(), at, mouse.scenePosition(), mouse.globalPosition(), mouse.button(),
                          mouse.buttons(), mouse.modifiers());
    QApplication::sendEvent(titleBand_, &forwarded);
    return true;
}

void HistoryWindowView::syncWindowState() {
    if (!watchedWindow_) {
        environment_.view.syncWindowVisibility(false, false);
        return;
    }
    // A minimised window still counts as visible to Qt, so it is excluded here: the model hears
    // false for visible even though isVisible() is true.
    const bool visible = watchedWindow_->isVisible() && !watchedWindow_->isMinimized();
    environment_.view.syncWindowVisibility(visible, watchedWindow_->isFullScreen());
}

void HistoryWindowView::windowShown() {
    if (shown_) return;
    // Set before updateDetail(), which makes a pane only while this is true.
    shown_ = true;
    HistoryWindowModel& view = environment_.view;
    // The model learns the width before it appears, so the pane widths are already based on this
    // window when updateDetail() builds the pane.
    view.widths().setWindowWidth(watchedWindow_ ? std::optional<double>(watchedWindow_->width()) : std::nullopt);
    view.appear();
    updateDetail();
    syncWindowState();
    // Installed only while the window is shown; windowHidden() removes it, so Shift, Escape and
    // drags are not followed for a closed window.
    monitor_->install({
        .onShiftChanged = [&view](bool down) { view.shiftChanged(down); },
        .onEscape = [&view] { return view.escapePressed(); },
        .onDrag = [this, &view](const QPoint& global) { view.dragOver(list_->rowBodyAtGlobal(global)); },
        .onMouseUp = [&view] { view.mouseUp(); },
    });
}

void HistoryWindowView::windowHidden() {
    if (!shown_) return;
    shown_ = false;
    environment_.view.disappear();
    monitor_->remove();
    // Closed, not minimised: the pane (its player with the recording open, transcript, word statistics) goes, and
    // the next show makes it again, as for a window never shown.
    if (watchedWindow_ && !watchedWindow_->isVisible()) dropDetail();
}

void HistoryWindowView::dropDetail() {
    if (detail_) {
        detail_->hide();
        detail_->deleteLater();
    }
    // deleteLater() only deletes once the event loop gets there, so the pointer is cleared now;
    // otherwise updateDetail() could take the outgoing pane for the current one. With the
    // recording cleared too, the next call builds afresh.
    detail_ = nullptr;
    detailRecording_ = std::nullopt;
}

// --- Alerts ---

QMessageBox* HistoryWindowView::makeAlert(HistoryWindowModel::Alert alert, int batchCount, QWidget* parent) {
    // Builds the question without showing it. Alert::none gives nullptr, so callers have to rule
    // it out first, and batchCount matters only to the batch question, where 3 turns %lld into 3.
    QString title, message, destructive;
    switch (alert) {
        case HistoryWindowModel::Alert::single:
            title = localText("删除这条录音？");
            message = localText("音频文件和识别文本都会被删除，无法恢复。");
            destructive = localText("删除");
            break;
        case HistoryWindowModel::Alert::clearAll:
            title = localText("清空全部录音？");
            message = localText("所有音频和识别文本都会被删除，无法恢复。");
            destructive = localText("全部删除");
            break;
        case HistoryWindowModel::Alert::batch:
            title = localText("确定删除选中的 %lld 条录音？").replace(QStringLiteral("%lld"), QString::number(batchCount));
            message = localText("选中的音频文件和识别文本都会被删除，无法恢复。");
            destructive = localText("删除");
            break;
        case HistoryWindowModel::Alert::none: return nullptr;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->addButton(destructive, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(localText("取消"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape pressed in
    // haste deletes anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    fitMessageBoxToText(*box);
    return box;
}

void HistoryWindowView::showAlertIfNeeded() {
    HistoryWindowModel& view = environment_.view;
    // refresh() gets here repeatedly while the model's alert is pending; the box already open
    // keeps a second from stacking on it.
    if (view.alert() == HistoryWindowModel::Alert::none || alertBox_) return;
    QMessageBox* box =
        makeAlert(view.alert(), static_cast<int>(view.selection().selectedIDs.size()), this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    alertBox_ = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Only the destructive button confirms. Closing the box in any other way counts as a
        // cancel, so the model always hears an answer.
        const bool confirmed = box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
        if (confirmed) {
            environment_.view.confirmAlert();
        } else {
            environment_.view.cancelAlert();
        }
    });
    // open() returns at once, unlike exec(), so the refresh that led here finishes and the answer
    // arrives through the finished signal.
    box->open();
}

// The notices are about the recording list (a repaired or unreadable index, a refused deletion); their text can run
// to several sentences with a path, far too long for a window title.
void HistoryWindowView::showNotice(const std::string& text) {
    openWindowNotice(this, QMessageBox::Information, localText("录音列表"), qt(text));
}

}  // namespace lumenvale
