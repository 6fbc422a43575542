/*
 * Shows one of three pages, a placeholder, a loading indicator or the statistics, according to the
 * panel model. New arguments go into the model, whose change signal queues a single refresh that
 * redraws the page and brings the forms popover into line; ticks only repaint the list. Showing
 * and hiding the panel switches the model and the periodic progress reads on and off. forDetail()
 * ties a panel to a history detail, whose signals then feed it fresh arguments.
 */
#include "App/History/Views/WordStats/HistoryWordStatsPanel.hpp"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdint>
#include <utility>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/History/HistoryDetail.hpp"
#include "App/History/Views/WordStats/HistoryVocabularyList.hpp"
#include "App/History/Views/WordStats/HistoryVocabularySearchField.hpp"
#include "App/History/Views/WordStats/HistoryWordFormsPopover.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsHeader.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsOverview.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsPlaceholder.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/LoadingIndicator.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/QtString.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

HistoryWordStatsPanel::HistoryWordStatsPanel(Environment environment, Arguments arguments, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      model_({.timers = environment.timers,
              .clock = environment.clock,
              .store = environment.store,
              .preferences = environment.preferences,
              .committer = environment.committer},
             std::move(arguments)),
      pronunciationAudio_(environment.pronunciation) {
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    placeholder_ = new HistoryWordStatsPlaceholder(this);
    loading_ = new LoadingIndicator(qt(localized("正在统计…")), 12.5, this);
    stats_ = new QWidget(this);
    auto* column = new QVBoxLayout(stats_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new HistoryWordStatsHeader(stats_);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    headerColumn->setSpacing(0);
    overview_ = new HistoryWordStatsOverview(header);
    headerColumn->addWidget(overview_);
    // Kept as a member because fitOverview() collapses this gap together with the overview; a
    // hidden widget gives up its own room but not that of a separate spacer.
    overviewSpacer_ = new QSpacerItem(0, overviewSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    headerColumn->addSpacerItem(overviewSpacer_);
    // Starts without items; refresh() fills them in from the model.
    filter_ = new SegmentedControl({}, model_.filterSelection(), true, [this](int index) { model_.selectFilter(index); },
                                   header);
    Accessibility::name(filter_, qt(localized("词汇筛选")));
    headerColumn->addWidget(filter_);
    headerColumn->addSpacing(10);
    search_ = new HistoryVocabularySearchField(model_, environment_.mainExecutor, header);
    headerColumn->addWidget(search_);
    column->addWidget(header);
    list_ = new HistoryVocabularyList(
        model_, [this](const HistoryWordStats::VocabularyEntry& entry) { play(entry); },
        [this](const HistoryWordStats::VocabularyEntry& entry) { openDictionary(entry); }, stats_);
    Accessibility::name(list_, qt(localized("词汇列表")));
    column->addWidget(list_, 1);
    // The popover is a window of its own and does not scroll with the list, so each scroll step
    // has to place it again.
    QObject::connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followPopover(); });

    stack_->addWidget(placeholder_);
    stack_->addWidget(loading_);
    stack_->addWidget(stats_);

    // Connected once every widget exists, since the handlers reach into them; the direct refresh
    // below then draws the first state without waiting for a signal.
    subscriptions_.push_back(model_.changed.connect([this] { scheduleRefresh(); }));
    subscriptions_.push_back(model_.ticked.connect([this] { refreshCountdowns(); }));
    refresh();
}

HistoryWordStatsPanel::~HistoryWordStatsPanel() {
    // The task's coroutine uses this panel after its wait, so it is cancelled before the members
    // go. Removing the event filter does nothing if no popover had installed it.
    dictionaryTask_.cancel();
    qApp->removeEventFilter(this);
    delete popover_.data();
}

void HistoryWordStatsPanel::setArguments(Arguments arguments) { model_.setInputs(std::move(arguments)); }

QWidget* HistoryWordStatsPanel::formsPopover() const { return popover_.data(); }

void HistoryWordStatsPanel::scheduleRefresh() {
    // The store announces before it stores: draw once it has, on the next turn.
    if (refreshQueued_) return;
    // Several changes in one turn lead to one refresh. The flag is cleared before refresh() runs,
    // so a change raised during it queues another instead of being lost. With the panel as context
    // object, Qt drops the queued call if the panel is destroyed first.
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        refreshQueued_ = false;
        refresh();
    }, Qt::QueuedConnection);
}

void HistoryWordStatsPanel::refresh() {
    const auto state = model_.displayState();
    // A placeholder wins over loading, and the statistics page comes last. That page dereferences
    // the statistics pointer, so it relies on the model reporting one of the other two states
    // while the pointer is null.
    if (const auto placeholder = model_.placeholder()) {
        static_cast<HistoryWordStatsPlaceholder*>(placeholder_)->show(*placeholder);
        stack_->setCurrentWidget(placeholder_);
    } else if (state == HistoryWordStatsPanelModel::DisplayState::loading) {
        stack_->setCurrentWidget(loading_);
    } else {
        stack_->setCurrentWidget(stats_);
        overview_->setContent(HistoryWordStatsOverview::content(*model_.inputs().stats, model_));
        QStringList items;
        for (const auto& item : model_.filterItems()) items << qt(item);
        // Items go in before the selection, which is an index into them.
        filter_->setItems(items);
        filter_->setSelection(model_.filterSelection());
        search_->refresh();
        list_->refresh();
        // Runs after the new content is set, because the overview's size hint depends on it.
        fitOverview();
    }
    followPopover();
}

void HistoryWordStatsPanel::refreshCountdowns() {
    // A tick changes no rows, so the visible ones are repainted without rebuilding the list.
    if (stack_->currentWidget() == stats_) list_->viewport()->update();
}

// Brings the popover into line with the model: closes it, swaps it for another word's, or just
// moves it. It can be called at any time, and every route that could leave the popover stale, such
// as a refresh, a scroll or a hide, ends here.
void HistoryWordStatsPanel::followPopover() {
    int index = -1;
    if (stack_->currentWidget() == stats_ && isVisible()) {
        const auto& filtered = model_.filtered();
        for (std::size_t i = 0; i < filtered.size(); ++i) {
            // The position in the filtered entries doubles as the row number given to the list
            // below, so both must follow the same order. The first match wins.
            if (model_.showsFormsPopover(*filtered[i])) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    if (index < 0) {
        if (popover_ != nullptr) {
            qApp->removeEventFilter(this);
            delete popover_.data();
            popoverKey_.clear();
        }
        return;
    }
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const std::string key = HistoryWordStatsPanelModel::navigationKey(entry);
    // The popover is rebuilt only when the word changes; for the same word it is merely moved,
    // which avoids flicker while scrolling. Installing a filter that is already installed does not
    // add a second one, so moving from word to word leaves one to remove.
    if (popover_ == nullptr || popoverKey_ != key) {
        delete popover_.data();
        popover_ = new HistoryWordFormsPopover(entry, this);
        popoverKey_ = key;
        qApp->installEventFilter(this);
    }
    // Global coordinates, as the popover is a top-level window even though the panel is its
    // parent. A word spanning x 100 to 139 has its centre at 119, so a popover 180 wide starts at
    // 29. QRect's bottom() is the last row inside the word, so adding 4 leaves three free rows
    // between them.
    const QRect word = list_->wordButtonGlobalRect(index);
    popover_->move(word.center().x() - HistoryWordFormsPopover::popoverWidth / 2, word.bottom() + 4);
    popover_->show();
}

bool HistoryWordStatsPanel::eventFilter(QObject* watched, QEvent* event) {
    // A click anywhere closes the popover and forgets the hovered word, as a transient popover does.
    if (event->type() == QEvent::MouseButtonPress && popover_ != nullptr && !popoverKey_.empty()) {
        // The popover is not deleted here: the model drops the hover, and followPopover() does the
        // closing. The key is copied because followPopover() clears the member. The event is
        // passed on, so the click still reaches what was pressed.
        const std::string key = popoverKey_;
        model_.hoverLeft(key);
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWordStatsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.08f));
}

void HistoryWordStatsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.setShown(true);
    followProgressReads(true);
}

void HistoryWordStatsPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.setShown(false);
    followProgressReads(false);
    // Closing the inspector (not minimising the window) discards the panel's own state.
    if (!event->spontaneous()) {
        model_.discardOwnState();
        search_->textField()->clear();
    }
    // After a real hide isVisible() is false, so this takes the popover down.
    followPopover();
}

void HistoryWordStatsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitOverview();
}

// Hides the overview when the panel is too low to leave the list three rows. The question is
// always asked as if the overview were shown: while it is hidden, its room is added back to the
// header's hint. With a header of 340 including 240 of overview and a list needing 200, it shows
// from a height of 540. When hidden, 100 + 240 gives the same 340, so the result does not flip
// back and forth between layouts.
void HistoryWordStatsPanel::fitOverview() {
    QWidget* header = overview_->parentWidget();
    const int overviewRoom = overview_->sizeHint().height() + overviewSpacing;
    const int headerWithOverview = header->sizeHint().height() + (overview_->isHidden() ? overviewRoom : 0);
    const int listNeeds = static_cast<int>(3 * HistoryVocabularyList::rowHeight + 2 * HistoryVocabularyList::verticalPadding);
    const bool fits = height() - headerWithOverview >= listNeeds;
    // Stops when the overview is already in the right state, so an ordinary resize does not
    // invalidate the layout. isHidden() is used because it tells the overview's own state even
    // while the panel is off screen.
    if (overview_->isHidden() == !fits) return;
    overview_->setVisible(fits);
    overviewSpacer_->changeSize(0, fits ? overviewSpacing : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // QSpacerItem's changeSize() does not tell the layout, which would otherwise keep using the
    // old gap.
    header->layout()->invalidate();
}

void HistoryWordStatsPanel::play(const HistoryWordStats::VocabularyEntry& entry) {
    // The source is read at the press.
    pronunciationAudio_.play(environment_.preferences.pronunciationSource().get(), model_.displayToken(entry));
}

void HistoryWordStatsPanel::openDictionary(const HistoryWordStats::VocabularyEntry& entry) {
    // The first address built loads the parser's libraries from disk: on the worker, never here.
    dictionaryTask_.cancel();
    // The address builder is made here, on the panel's side, and captured, so the worker is given
    // neither the entry nor the model. A second press cancels the first, so a slow earlier lookup
    // does not open its page as well.
    dictionaryTask_ = spawn(environment_.mainExecutor,
                            [this, build = model_.dictionaryURLBuilder(entry),
                             &worker = environment_.pronunciation.worker]() -> Task<void> {
                                const auto address = co_await offload(worker, build);
                                // Checked after the wait and before any member is touched, as the
                                // panel may have been destroyed or another word pressed meanwhile.
                                // An empty address opens nothing.
                                if (isCancelled() || !address) co_return;
                                environment_.opener.openURL(*address);
                            });
}

// ---------------------------------------------------------------------------------------------------------------
// The history detail's panel

HistoryWordStatsPanel::Arguments HistoryWordStatsPanel::arguments(HistoryDetail& detail,
                                                                  std::shared_ptr<const HistoryWordStats> stats) {
    // A live row never counts as loading. Otherwise, a row with source text loads until its
    // statistics exist, and one without follows the loading of the transcript. The callbacks below
    // hold the model by reference, so it has to outlive the panel that receives these arguments.
    HistoryWordStatsInspectorModel& model = detail.wordStats();
    const bool live = detail.row().live;
    const bool hasSourceText = !detail.transcriptPayload().sourceText.empty();
    return {
        .stats = std::move(stats),
        .isLoading = !live && (hasSourceText ? !model.wordStats() : detail.isLoadingTranscript()),
        .isLive = live,
        .hasSourceText = hasSourceText,
        .transcriptionProgress = detail.transcriptionProgressLine(),
        .activeNavigationKey = model.activeWordJumpKey(),
        .activeNavigationCursor = model.activeNavigationCursor(),
        .onVocabularyNavigate =
            [&model](const HistoryWordStats::VocabularyEntry& entry, HistoryWordStatsNavigationDirection direction) {
                model.focusOccurrence(HistoryWordStatsInspectorModel::vocabularyKey(entry), entry.occurrences,
                                      direction);
            },
        .onVocabularyClear =
            [&model](const HistoryWordStats::VocabularyEntry& entry) {
                model.clearOccurrenceFocus(HistoryWordStatsInspectorModel::vocabularyKey(entry));
            },
    };
}

// A minimised window's spontaneous hide stops the reads too.
void HistoryWordStatsPanel::followProgressReads(bool showing) {
    // Only forDetail() sets a ticker, so a panel built directly makes no progress reads, nor does
    // one shown before the ticker is set.
    if (ticker_ == nullptr) return;
    // The interval is converted to seconds; dividing by 1000.0 keeps the fraction, so 500 would
    // become 0.5 and not 0.
    ticker_->follow(progressReads_, showing, FileTranscriptionProgress::readIntervalMilliseconds / 1000.0,
                    [this] { pollProgress_(); });
}

HistoryWordStatsPanel* HistoryWordStatsPanel::forDetail(HistoryDetail& detail, Environment environment,
                                                        SharedTicker& ticker, QWidget* parent) {
    // The statistics are copied once per build, not at every change of the pane.
    struct Shared {
        std::uint64_t version = 0;
        std::shared_ptr<const HistoryWordStats> stats;
    };
    auto shared = std::make_shared<Shared>();
    // The constructor call and both signal handlers use copies of this function, and all of them
    // share one cache through the shared pointer.
    const auto current = [&detail, shared] {
        HistoryWordStatsInspectorModel& model = detail.wordStats();
        // The second condition covers statistics that are present while the version still equals
        // the cached one, as on a first call at version 0, where comparing versions alone would
        // leave the panel without them.
        if (model.wordStatsVersion() != shared->version || (!shared->stats && model.wordStats())) {
            shared->version = model.wordStatsVersion();
            // The panel gets a copy of its own, so later changes inside the detail's model do not
            // reach statistics that are being shown.
            shared->stats = model.wordStats() ? std::make_shared<const HistoryWordStats>(*model.wordStats()) : nullptr;
        }
        return arguments(detail, shared->stats);
    };
    auto* panel = new HistoryWordStatsPanel(environment, current(), parent);
    const auto refresh = [panel, current] { panel->setArguments(current()); };
    // The connections are kept in the panel's own list because their handlers hold a plain pointer
    // to it.
    panel->subscriptions_.push_back(detail.changed.connect(refresh));
    panel->subscriptions_.push_back(detail.wordStats().changed.connect(refresh));
    // A transcription's figures change without the pane changing: read again while the panel shows.
    panel->pollProgress_ = [panel, &detail] {
        // Sets the arguments only when the progress line differs, which spares a refresh on each
        // idle read. Just that one field is replaced; the statistics pointer is carried over, so
        // nothing is copied again.
        if (detail.transcriptionProgressLine() != panel->currentArguments().transcriptionProgress) {
            auto arguments = panel->currentArguments();
            arguments.transcriptionProgress = detail.transcriptionProgressLine();
            panel->setArguments(std::move(arguments));
        }
    };
    panel->ticker_ = &ticker;
    // The ticker is set after the poll function it will call. If the panel is already visible, its
    // show event came while the ticker was null, so the reads are started here.
    panel->followProgressReads(panel->isVisible());
    return panel;
}

}  // namespace lumenvale
