/*
 * Shows a transcript as one scrolling column in which only the rows near the visible part exist as
 * widgets. New content runs rebuild, which fills lines_; measure then finds each row's height and
 * top, layoutCanvas sizes the canvas, and placeRows creates and deletes row widgets to suit the
 * scroll position. Scrolling leads back to placeRows, and a highlight change only refreshes rows
 * already built. Everything is keyed by position in lines_, so heights_, tops_ and built_ have to
 * match it before they are used. Live text takes its own path and follows the bottom while the
 * reader stays there.
 */
#include "App/History/Views/HistoryTranscriptContent.hpp"

#include <QApplication>
#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <tuple>

#include "App/History/HistoryDetail.hpp"
#include "App/History/HistoryTranscriptContentText.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/History/Views/TimestampPlaybackChip.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Accessibility/AccessibilityQuietly.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {

namespace {

// Rows this far above and below the visible part are built too, so a short scroll finds them ready.
constexpr double transcriptContentOverscan = 1.0;

}  // namespace

HistoryTranscriptContent::HistoryTranscriptContent(Environment environment,
                                                   HistoryTranscriptContentModel::Inputs inputs, QWidget* parent)
    : QScrollArea(parent), environment_(std::move(environment)), model_(environment_.model, std::move(inputs)) {
    setFrameShape(QFrame::NoFrame);
    // layoutCanvas sets the canvas size itself from the measured rows, so the scroll area must not
    // stretch it to the viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    canvas_ = new QWidget;
    setWidget(canvas_);
    // The scroll area paints its widget's background by default; the pane's shows through instead.
    canvas_->setAutoFillBackground(false);
    installOverlayScrollBar(*this);
    // A stop of Tab (a click goes to the text), that hands the keyboard on to the chips.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::name(this, qt(localized("转录内容")));

    notice_ = new QLabel(canvas_);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->hide();
    auto* noticeIcon = new LucideIcon(LucideIconKind::languages, 12.5, canvas_);
    noticeIcon->setColor(Theme::txQuat());
    noticeIcon->setObjectName(QStringLiteral("transcriptNoticeIcon"));
    noticeIcon->hide();

    scrollAnimation_ = new QVariantAnimation(this);
    // The transcript following the playback is no news to a screen reader: each step of the scroll bar told would
    // queue behind what the person asks for.
    QObject::connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        Accessibility::quietly([&] { verticalScrollBar()->setValue(value.toInt()); });
    });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    // The model decides what changed and the view answers in kind: content replaces all rows, a
    // highlight touches only built ones, and a scroll request moves the bar.
    subscriptions_.push_back(model_.contentChanged.connect([this] { rebuild(); }));
    subscriptions_.push_back(model_.highlightChanged.connect([this] { refreshStates(); }));
    subscriptions_.push_back(model_.scrollToSentence.connect([this](int index) { scrollToSentence(index); }));
    Executor& main = environment_.model.mainExecutor;
    if (environment_.settings != nullptr) {
        subscriptions_.push_back(environment_.settings->historyPlaybackDiagnosticsEnabled.publisher().subscribe(
            main, [this](bool on) {
                if (on) model_.playbackDiagnosticsTurnedOn();
            }));
        subscriptions_.push_back(environment_.settings->translationBackend.publisher().subscribe(
            main, [this](const std::string&) { model_.translationBackendChanged(); }));
    }
    if (environment_.live != nullptr) {
        liveSubscriptions_.push_back(
            environment_.live->liveHistoryText.subscribe(main, [this](const std::string&) { liveTextChanged(); }));
        // Listening decides the caret on the last row and the wording of the empty notice, so a
        // change of it rebuilds even when the text stays the same.
        liveSubscriptions_.push_back(environment_.live->isListening.subscribe(main, [this](bool) {
            if (model_.inputs().isLive) rebuildLiveWhenShown();
        }));
    }
    // The view is not visible yet, so this fills the lines but leaves measuring and row widgets to
    // showEvent.
    rebuild();
}

// The timer and the subscriptions call back into this object, so they end before anything else
// goes. A view destroyed while on screen tells the model here, since the base destructor can no
// longer reach this class's hideEvent.
HistoryTranscriptContent::~HistoryTranscriptContent() {
    justUpdatedTimer_.cancel();
    subscriptions_.clear();
    liveSubscriptions_.clear();
    if (onScreen_) model_.disappear();
}

HistoryTranscriptContentModel::Inputs HistoryTranscriptContent::inputs(const HistoryDetail& detail) {
    return {
        .isLive = detail.row().live,
        .recordingID = detail.row().recordingID,
        .payload = detail.transcriptPayload(),
        .viewMode = detail.viewMode(),
        .wordTimeline = detail.wordTimeline(),
        .focusRequest = detail.wordStats().sentenceFocusRequest(),
        .transcriptionFailed = detail.showsTranscriptionFailure(),
        .loading = detail.isLoadingTranscript(),
    };
}

HistoryTranscriptContent* HistoryTranscriptContent::forDetail(HistoryDetail& detail, Environment environment,
                                                              QWidget* parent) {
    auto* content = new HistoryTranscriptContent(std::move(environment), inputs(detail), parent);
    // Both signals take a whole new snapshot of the inputs. The detail is captured by reference,
    // so it has to outlive these subscriptions.
    const auto follow = [content, &detail] { content->setInputs(inputs(detail)); };
    content->subscriptions_.push_back(detail.changed.connect(follow));
    content->subscriptions_.push_back(detail.wordStats().changed.connect(follow));
    return content;
}

// Nothing is redrawn from here directly; the view waits for the signals the model sends.
void HistoryTranscriptContent::setInputs(HistoryTranscriptContentModel::Inputs inputs) {
    model_.setInputs(std::move(inputs));
}

void HistoryTranscriptContent::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Live updates that came while the view was hidden were only noted in liveStale_. They are
    // caught up before measuring, so the old lines are not laid out first.
    if (liveStale_) rebuild();
    measure();
    placeRows();
    // Spontaneous events come from the window system, as when a minimised window is restored. They
    // count neither as appearing nor as disappearing, and onScreen_ keeps the two calls to the
    // model in pairs.
    if (onScreen_ || event->spontaneous()) return;
    onScreen_ = true;
    model_.appear();
}

void HistoryTranscriptContent::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    if (!onScreen_ || event->spontaneous()) return;
    onScreen_ = false;
    model_.disappear();
}

void HistoryTranscriptContent::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    measure();
    placeRows();
}

// The column takes the viewport's width up to readingMeasure and is centred beyond that: a column
// of 700 in a viewport of 1000 starts at 150.
int HistoryTranscriptContent::columnWidth() const { return std::min(readingMeasure, viewport()->width()); }

int HistoryTranscriptContent::columnLeft() const { return (viewport()->width() - columnWidth()) / 2; }

QString HistoryTranscriptContent::noticeText() const { return notice_->isHidden() ? QString() : notice_->text(); }

HistoryTranscriptRowView* HistoryTranscriptContent::builtRow(int position) const {
    const auto found = built_.find(position);
    return found == built_.end() ? nullptr : found->second;
}

// A position without a measured top gives 0 instead of reading past the end.
int HistoryTranscriptContent::rowTop(int position) const {
    return position >= 0 && position < static_cast<int>(tops_.size()) ? tops_[static_cast<std::size_t>(position)] : 0;
}

void HistoryTranscriptContent::rebuild() {
    liveStale_ = false;
    // Built rows are keyed by positions in the old lines. They go first, because layoutCanvas
    // would otherwise place them using the tops of different lines.
    for (auto& [position, row] : built_) delete row;
    built_.clear();
    lines_.clear();
    auto* noticeIcon = canvas_->findChild<LucideIcon*>(QStringLiteral("transcriptNoticeIcon"));
    noticeIcon->hide();
    notice_->hide();
    liveRows_ = model_.inputs().isLive;
    if (liveRows_) {
        rebuildLive();
    } else {
        rowSpacing_ = 20;
        // A sentence without timing gets no chip, and chipRowFrom later passes over its row.
        const auto chipTime = [this](int index) -> std::optional<QString> {
            const auto* timing = model_.sentenceTiming(index);
            if (timing == nullptr) return std::nullopt;
            return qt(DurationTextFormatter::compact(timing->start));
        };
        switch (model_.presentation()) {
            case HistoryTranscriptPresentation::empty:
                notice_->setText(qt(model_.inputs().loading ? localized("正在读取文字…")
                                    : model_.inputs().transcriptionFailed
                                        ? localized("这条录音的转录失败了，没有得到识别文本。原因已记录在运行日志中。")
                                        : localized("这条录音没有识别文本。")));
                notice_->setFont(Theme::font(13));
                break;
            case HistoryTranscriptPresentation::bilingualUnavailable:
                notice_->setText(
                    qt(localized("这条录音没有保存译文。开启翻译后完成的新录音会在这里显示双语文本。")));
                notice_->setFont(Theme::font(12));
                noticeIcon->show();
                break;
            case HistoryTranscriptPresentation::sourceOnly:
                lines_.reserve(model_.paragraphInfos().size());
                for (const auto& paragraph : model_.paragraphInfos()) {
                    lines_.push_back({.sentenceIndex = paragraph.id, .primary = qt(paragraph.text),
                                      .chipTime = chipTime(paragraph.id)});
                }
                break;
            case HistoryTranscriptPresentation::bilingual:
                lines_.reserve(model_.bilingualBlocks().size());
                for (const auto& block : model_.bilingualBlocks()) {
                    lines_.push_back({.sentenceIndex = block.id,
                                      .primary = qt(block.source.empty() ? block.translation : block.source),
                                      .secondary = block.source.empty() ? QString() : qt(block.translation),
                                      .chipTime = chipTime(block.id),
                                      .barInset = 3});
                }
                break;
        }
        if (!notice_->text().isEmpty() && lines_.empty()) notice_->show();
    }
    if (!notice_->isHidden()) {
        QPalette palette = notice_->palette();
        palette.setColor(QPalette::WindowText, Theme::txTertiary());
        notice_->setPalette(palette);
    }
    // The new lines may be as many as the old ones, which measure could not tell apart by size.
    // The negative width forces it to measure every row again.
    measuredWidth_ = -1;
    measure();
    placeRows();
}

void HistoryTranscriptContent::rebuildLive() {
    notice_->setText(QString());
    LiveTranscriptStore* live = environment_.live;
    const bool bilingual = model_.liveBilingualOn();
    const bool listening = live != nullptr && live->isListening.get();
    if (live != nullptr && bilingual) {
        rowSpacing_ = 14;
        const CaptionCore& core = live->core();
        // Text the subtitle window cleared is still part of the session's transcript.
        const auto segments = SessionTranscriptBuilder::visibleSourceSegments(
            core.committedSegments.get(), core.liveLeadingSentences.get(), core.softCaptionSegments.get(),
            core.currentPartial.get(), {});
        lines_.reserve(segments.size());
        for (const auto& segment : segments) {
            // Segments are numbered by their place in the list: lines_ still has its old size when
            // the index is taken, so the first gets 0.
            lines_.push_back({.sentenceIndex = static_cast<int>(lines_.size()),
                              .primary = qt(UnicodeText::trimmed(segment.sourceText)),
                              .secondary = qt(UnicodeText::trimmed(segment.translatedText.value_or(std::string()))),
                              .secondaryFontSize = 15,
                              .textSpacing = 6});
        }
    } else if (live != nullptr) {
        rowSpacing_ = 7;
        for (auto& paragraph : HistoryTranscriptContentText::paragraphInfos(live->liveHistoryText.get())) {
            lines_.push_back({.sentenceIndex = paragraph.id, .primary = qt(paragraph.text)});
        }
    }
    // The counters record each live rebuild and its row count; the latest mode is 2 for bilingual
    // and 1 for source only.
    if (LiveCaptionDisplayStore* counters = environment_.captionDisplay) {
        counters->historyLiveRenders += 1;
        counters->historyLiveLatestRowCount = static_cast<double>(lines_.size());
        (bilingual ? counters->historyLiveBilingualRenders : counters->historyLiveSourceRenders) += 1;
        counters->historyLiveLatestMode = bilingual ? 2 : 1;
    }
    if (lines_.empty()) {
        notice_->setText(qt(localized(listening ? "正在聆听…" : "等待识别…")));
        notice_->setFont(Theme::font(13));
        notice_->show();
    }
}

int HistoryTranscriptContent::rowHeight(std::size_t position) const {
    // The same test as in rowState: the caret belongs to the last live row while listening. If the
    // two differed, a row would be given a height measured without the caret it shows.
    const bool caret = liveRows_ && position + 1 == lines_.size() && environment_.live != nullptr &&
                       environment_.live->isListening.get();
    return HistoryTranscriptRowView::measure(lines_[position], caret, measuredWidth_);
}

void HistoryTranscriptContent::measure() {
    // Laying out every row costs most of showing a long transcript: done once the view is shown at its width, not
    // at the provisional width it has before. A later width change measures the rows in view at once and the
    // others in small steps while idle, so dragging a divider stays smooth.
    if (!isVisible()) {
        // The negative width marks all heights as unusable, so the next measure of the visible
        // view starts from nothing.
        measuredWidth_ = -1;
        return;
    }
    const int inner = columnWidth() - 2 * contentHorizontalPadding;
    if (measuredWidth_ < 0 || heights_.size() != lines_.size()) {
        measuredWidth_ = inner;
        heights_.resize(lines_.size());
        tops_.resize(lines_.size());
        exact_.assign(lines_.size(), 1);
        staleCount_ = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) heights_[i] = rowHeight(i);
        restack();
        return;
    }
    if (inner != measuredWidth_) {
        measuredWidth_ = inner;
        // The old heights stay in place as estimates and exact_ marks each of them stale. Rows
        // within one viewport height of the visible part are measured now, the rest by
        // measureStaleLater.
        exact_.assign(lines_.size(), 0);
        staleCount_ = lines_.size();
        const int value = verticalScrollBar()->value();
        const int overscan = static_cast<int>(viewport()->height() * transcriptContentOverscan);
        const auto [begin, end] = rowsAround(value - overscan, value + viewport()->height() + overscan);
        measureStale(begin, end);
        restack(followsBottom());
        if (staleCount_ > 0) measureStaleLater();
        return;
    }
    // Only the viewport's height or the space around the column changed, so the row heights still
    // hold. The answer is taken before layoutCanvas, because resizing the canvas can move the
    // scroll bar and make scrolled change isAtBottom_.
    const bool keepBottom = followsBottom();
    layoutCanvas();
    if (keepBottom) stayAtBottom();
}

bool HistoryTranscriptContent::followsBottom() const { return liveRows_ && isAtBottom_; }

// Sets the flag itself as well: when the bar is already at its maximum, setValue sends no signal
// and scrolled would not run.
void HistoryTranscriptContent::stayAtBottom() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    isAtBottom_ = true;
}

// Measures the stale rows from begin up to but not including end, with both limits clipped to the
// list. It updates heights_ only, so a caller that gets true has to restack before relying on
// tops_.
bool HistoryTranscriptContent::measureStale(int begin, int end) {
    bool any = false;
    for (int position = std::max(begin, 0); position < std::min(end, rowCount()); ++position) {
        const auto i = static_cast<std::size_t>(position);
        if (exact_[i]) continue;
        heights_[i] = rowHeight(i);
        exact_[i] = 1;
        --staleCount_;
        any = true;
    }
    return any;
}

// Turns heights into tops and keeps the reader's place. Without keepBottom, the first row in view
// is held where it was: if its top was 400 and the scroll value 430, the offset is 30, and when
// rows above push its top to 460 the value becomes 490. The anchor must be taken before the loop
// overwrites the old tops. At the very top no anchor is needed.
void HistoryTranscriptContent::restack(bool keepBottom) {
    const int value = verticalScrollBar()->value();
    std::optional<std::pair<std::size_t, int>> anchor;  // the first row in view and how far it is scrolled past
    if (!keepBottom && value > 0 && tops_.size() == lines_.size() && !lines_.empty()) {
        const auto [first, last] = rowsAround(value, value + 1);
        if (first < rowCount()) {
            const auto position = static_cast<std::size_t>(first);
            anchor = std::pair{position, value - tops_[position]};
        }
    }
    int y = contentVerticalPadding;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        tops_[i] = y;
        y += heights_[i] + rowSpacing_;
    }
    layoutCanvas();
    if (keepBottom) {
        stayAtBottom();
    } else if (anchor) {
        verticalScrollBar()->setValue(tops_[anchor->first] + anchor->second);
    }
}

void HistoryTranscriptContent::layoutCanvas() {
    const int inner = measuredWidth_;
    int y = contentVerticalPadding;
    // The last row's bottom without the spacing below it; with no rows the content begins at the
    // top padding.
    if (!lines_.empty()) y = tops_.back() + heights_.back();
    if (!notice_->isHidden()) {
        auto* noticeIcon = canvas_->findChild<LucideIcon*>(QStringLiteral("transcriptNoticeIcon"));
        // A visible icon takes 13 points and a gap of 6, so the notice text moves right by 19 and
        // wraps that much sooner. The width is kept at 1 or more for very narrow views.
        const int iconWidth = noticeIcon->isHidden() ? 0 : 13 + 6;
        const int x = columnLeft() + contentHorizontalPadding;
        noticeIcon->move(x, y + 4 + 2);
        notice_->setGeometry(x + iconWidth, y + 4, std::max(inner - iconWidth, 1),
                             notice_->heightForWidth(std::max(inner - iconWidth, 1)));
        y += 4 + notice_->height();
    }
    // The live list ends with a one-point marker: being able to see it means being at the bottom.
    if (liveRows_) y += (lines_.empty() ? 0 : rowSpacing_) + 1;
    y += contentVerticalPadding;
    canvas_->resize(viewport()->width(), y);
    // Rows already on screen are moved and resized in place, so they keep their state and the
    // keyboard focus.
    for (auto& [position, row] : built_) {
        row->setGeometry(columnLeft() + contentHorizontalPadding, tops_[static_cast<std::size_t>(position)], inner,
                         heights_[static_cast<std::size_t>(position)]);
    }
}

void HistoryTranscriptContent::measureStaleLater() {
    if (staleTimer_ == nullptr) {
        staleTimer_ = new QTimer(this);
        staleTimer_->setSingleShot(true);
        staleTimer_->setInterval(0);
        QObject::connect(staleTimer_, &QTimer::timeout, this, [this] {
            // A rebuild of the visible view between two steps leaves no stale rows, and a measure
            // while hidden leaves the width negative. Either one ends the chain here.
            if (!isMeasured() || staleCount_ == 0) return;
            // A step costs about as much as a screenful of rows.
            constexpr int transcriptStaleStep = 64;
            int measured = 0;
            int position = 0;
            // Each step searches from the top again and relies on exact_ to pass over finished
            // rows, so rows that scrolling has measured in the meantime are not measured twice.
            // With 200 rows stale, at most four steps follow: 64, 64, 64 and 8.
            while (position < rowCount() && measured < transcriptStaleStep) {
                if (!exact_[static_cast<std::size_t>(position)]) {
                    measureStale(position, position + 1);
                    ++measured;
                }
                ++position;
            }
            restack(followsBottom());
            placeRows();
            if (staleCount_ > 0) staleTimer_->start();
        });
    }
    staleTimer_->start();
}

// Has to hold before tops_ or heights_ is indexed by a line's position: a rebuild while hidden
// changes lines_ but leaves both arrays as they were.
bool HistoryTranscriptContent::isMeasured() const {
    return measuredWidth_ >= 0 && heights_.size() == lines_.size() && tops_.size() == lines_.size();
}

// Finds the rows that touch the span, as a first position and one past the last. With tops 10, 60
// and 110 and heights of 30, the span 45 to 100 first lands on row 0; its bottom at 40 lies above
// 45, so the result is {1, 2}. The binary search needs tops_ in ascending order. Without rows both
// ends are 0.
std::pair<int, int> HistoryTranscriptContent::rowsAround(int from, int until) const {
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), from) - tops_.begin();
    int begin = static_cast<int>(std::max<std::ptrdiff_t>(first - 1, 0));
    while (begin < rowCount() && tops_[static_cast<std::size_t>(begin)] + heights_[static_cast<std::size_t>(begin)] < from) {
        ++begin;
    }
    int end = begin;
    while (end < rowCount() && tops_[static_cast<std::size_t>(end)] < until) ++end;
    return {begin, end};
}

void HistoryTranscriptContent::placeRows() {
    // Restacking moves the scroll bar, which places rows again: the outer call finishes the job.
    if (!isMeasured() || placing_) return;
    placing_ = true;
    const int viewHeight = viewport()->height();
    const int overscan = static_cast<int>(viewHeight * transcriptContentOverscan);
    auto window = [&] {
        const int value = verticalScrollBar()->value();
        // With a viewport of 600 scrolled to 1000, this asks for the rows between 400 and 2200.
        return rowsAround(value - overscan, value + viewHeight + overscan);
    };
    auto [begin, end] = window();
    // Rows from an earlier width are measured before they are built; the heights change, so look again.
    for (int pass = 0; pass < 4 && measureStale(begin, end); ++pass) {
        restack(followsBottom());
        std::tie(begin, end) = window();
    }
    for (auto it = built_.begin(); it != built_.end();) {
        if (it->first < begin || it->first >= end) {
            delete it->second;
            it = built_.erase(it);
        } else {
            ++it;
        }
    }
    const int inner = measuredWidth_;
    for (int position = begin; position < end; ++position) {
        // Rows that stay in range keep their widget; only newly reached positions are built. They
        // start with the current state, as refreshStates passes over rows that are not built.
        if (built_.contains(position)) continue;
        auto* row = new HistoryTranscriptRowView(lines_[static_cast<std::size_t>(position)], rowState(position), inner,
                                                 [this](int index) { model_.playSentence(index); }, canvas_);
        row->setGeometry(columnLeft() + contentHorizontalPadding, tops_[static_cast<std::size_t>(position)], inner,
                         heights_[static_cast<std::size_t>(position)]);
        row->show();
        built_.emplace(position, row);
    }
    placing_ = false;
}

// Works out a row's look from the model each time, so a row built late matches those already
// there. Live rows have only the caret: no highlight, no chip and no focused word.
HistoryTranscriptRowView::State HistoryTranscriptContent::rowState(int position) const {
    const auto& line = lines_[static_cast<std::size_t>(position)];
    HistoryTranscriptRowView::State state;
    if (liveRows_) {
        state.caret = position + 1 == rowCount() && environment_.live != nullptr && environment_.live->isListening.get();
        return state;
    }
    const auto highlighted = model_.displayActiveSentenceIndex();
    // With sentence 3 highlighted, row 3 is active and row 2 is past, the latter only in the
    // source-only view. With no highlight, neither applies to any row.
    state.isActive = highlighted && *highlighted == line.sentenceIndex;
    state.isPast = highlighted && line.sentenceIndex < *highlighted &&
                   model_.presentation() == HistoryTranscriptPresentation::sourceOnly;
    state.chipEnabled = environment_.model.audio.isLoaded().get();
    if (const auto& request = model_.focusedWordRequest(); request && request->sentenceIndex == line.sentenceIndex) {
        const std::string text = line.primary.toStdString();
        if (const auto range = model_.focusedWordRange(line.sentenceIndex, text)) {
            // The model's range counts UTF-8 bytes while QString counts UTF-16 units, so each end
            // is converted by decoding the text before it. In "你好 hi" the word "hi" spans bytes 7
            // to 9, which become 3 and 5.
            state.focusedRange = std::pair{static_cast<int>(QString::fromUtf8(text.data(), range->begin).size()),
                                           static_cast<int>(QString::fromUtf8(text.data(), range->end).size())};
        }
    }
    return state;
}

void HistoryTranscriptContent::refreshStates() {
    for (auto& [position, row] : built_) {
        const auto state = rowState(position);
        if (!(state == row->state())) row->setState(state);
    }
}

void HistoryTranscriptContent::scrollToSentence(int sentenceIndex) {
    // The binary search relies on lines_ being in ascending order of sentenceIndex. Indices may
    // have gaps, so the line found is checked, and a sentence without a line causes no scrolling.
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), sentenceIndex,
                                        [](const auto& line, int index) { return line.sentenceIndex < index; });
    if (found == lines_.end() || found->sentenceIndex != sentenceIndex || !isMeasured()) return;
    const auto position = static_cast<std::size_t>(found - lines_.begin());
    // The row's place depends on every row above it.
    if (measureStale(0, static_cast<int>(position) + 1)) restack();
    // Aims the row's middle at the middle of the view: a row at 2000 with height 100 in a viewport
    // of 600 gives 2050 - 300 = 1750. Near either end the target is clamped to the bar's range.
    const int centre = tops_[position] + heights_[position] / 2 - viewport()->height() / 2;
    const int target = std::clamp(centre, 0, verticalScrollBar()->maximum());
    lastScrollTarget_ = target;
    scrollAnimation_->stop();
    scrollAnimation_->setDuration(250);
    scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Read after restacking, which may have moved the bar, so the animation starts from what is on
    // screen now.
    scrollAnimation_->setStartValue(verticalScrollBar()->value());
    scrollAnimation_->setEndValue(target);
    scrollAnimation_->start();
}

void HistoryTranscriptContent::scrolled() {
    placeRows();
    if (!liveRows_) return;
    // Finds the marker layoutCanvas put above the bottom padding. If the last row ends at 500 and
    // the spacing is 7, the canvas is 508 plus the padding high and the marker's top is at 507.
    const int markerTop = canvas_->height() - contentVerticalPadding - 1;
    const bool markerVisible = verticalScrollBar()->value() + viewport()->height() >= markerTop;
    if (markerVisible) {
        isAtBottom_ = true;
    } else if (!justUpdated_) {
        isAtBottom_ = false;
    }
}

bool HistoryTranscriptContent::rebuildLiveWhenShown() {
    // The history window stays built while it is closed: copying the whole session into its rows at every update
    // would cost more the longer the session runs, for nobody. Shown again, it rebuilds once.
    if (!isVisible()) {
        liveStale_ = true;
        return false;
    }
    rebuild();
    return true;
}

void HistoryTranscriptContent::liveTextChanged() {
    if (!model_.inputs().isLive || !rebuildLiveWhenShown()) return;
    // A reader who has scrolled up to earlier text is left there.
    if (!isAtBottom_) return;
    justUpdated_ = true;
    // Runs on the next turn of the event loop and reads the bar's position and maximum only then.
    // Being tied to this object, it is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        scrollAnimation_->stop();
        scrollAnimation_->setDuration(180);
        scrollAnimation_->setEasingCurve(QEasingCurve::OutQuad);
        scrollAnimation_->setStartValue(verticalScrollBar()->value());
        scrollAnimation_->setEndValue(verticalScrollBar()->maximum());
        scrollAnimation_->start();
    });
    // Each update starts the window again, so a quick series of updates is covered until
    // justUpdatedWindow after the last.
    justUpdatedTimer_.cancel();
    justUpdatedTimer_ = environment_.timers.after(justUpdatedWindow, [this] { justUpdated_ = false; });
}

std::optional<int> HistoryTranscriptContent::focusedRowPosition() const {
    const QWidget* focused = QApplication::focusWidget();
    for (const auto& [position, row] : built_) {
        // The focus usually sits on the chip inside a row, not on the row itself, so both are
        // accepted.
        if (focused != nullptr && (row == focused || row->isAncestorOf(focused))) return position;
    }
    return std::nullopt;
}

// Looks for the next row with a chip, leaving out the starting row: with chips in rows 2 and 5, a
// step of 1 from 2 gives 5, and from 5 gives nothing. The start may lie just outside the list, at
// -1 or at rowCount. Live rows and audio that is not loaded offer no chip to go to.
std::optional<int> HistoryTranscriptContent::chipRowFrom(int from, int step) const {
    if (liveRows_ || !environment_.model.audio.isLoaded().get()) return std::nullopt;
    for (int position = from + step; position >= 0 && position < rowCount(); position += step) {
        if (lines_[static_cast<std::size_t>(position)].chipTime) return position;
    }
    return std::nullopt;
}

void HistoryTranscriptContent::focusChip(int position, Qt::FocusReason reason) {
    if (!isMeasured()) return;
    const auto at = static_cast<std::size_t>(position);
    // A running animation would carry the view away from the chip again.
    scrollAnimation_->stop();
    QScrollBar& bar = *verticalScrollBar();
    int value = bar.value();
    const int bottom = tops_[at] + heights_[at] + contentVerticalPadding;
    // Moves only as far as needed. In a viewport of 400 at value 100 with a padding of 20, a row
    // at 550 of height 60 ends at 630, so the value becomes 230. The top is tested second and
    // wins, so a row taller than the view shows its beginning.
    if (bottom > value + viewport()->height()) value = bottom - viewport()->height();
    if (tops_[at] - contentVerticalPadding < value) value = tops_[at] - contentVerticalPadding;
    bar.setValue(std::clamp(value, 0, bar.maximum()));
    // The chip exists only once its row is built, and a bar that did not move sends no signal to
    // build it.
    placeRows();
    if (HistoryTranscriptRowView* row = builtRow(position); row != nullptr && row->chip() != nullptr)
        row->chip()->setFocus(reason);
}

// Walks Qt's focus chain past this view and everything inside it to the next widget that takes
// Tab. The chain is a ring, so coming back to this view means there is no such widget, and the
// focus stays where it is.
void HistoryTranscriptContent::focusOutside(bool next) {
    QWidget* candidate = this;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == this) return;
        if (isAncestorOf(candidate) || candidate->isWindow()) continue;
        if ((candidate->focusPolicy() & Qt::TabFocus) != 0 && candidate->isEnabled() && candidate->isVisible()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void HistoryTranscriptContent::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    // A focus that came by other means, such as the window becoming active, stays on the view and
    // is not passed to a chip.
    if (!forward && event->reason() != Qt::BacktabFocusReason) return;
    if (!isMeasured()) return;
    // From the rows in view: the first chip going forward, the last going back.
    const int value = verticalScrollBar()->value();
    const auto [begin, end] = rowsAround(value, value + viewport()->height());
    // The starting points lie one outside the visible rows, because chipRowFrom leaves its start
    // out. If no row in view has a chip, the search goes on beyond them and focusChip scrolls
    // there.
    const auto chip = forward ? chipRowFrom(begin - 1, 1) : chipRowFrom(end, -1);
    if (!chip) return;
    focusChip(*chip, event->reason());
    // Qt tells a screen reader of this view's focus only once this handler returns, after the chip's: the reader
    // would stay on the view and never speak the chip that has the focus. The chip's focus is told again after it.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !isAncestorOf(focused)) return;
    // Tied to the chip rather than to the view, so the call is dropped if its row is deleted
    // first.
    QTimer::singleShot(0, focused, [focused] {
        if (!focused->hasFocus()) return;
        QAccessibleEvent told(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
    });
}

// Qt passes Tab up from the focused chip to its parents, so this view decides the order of the
// chips. That matters because the next chip's row may not be built yet and so may be missing from
// Qt's own chain. From the first or last chip, or from the view itself, the focus leaves the
// transcript.
bool HistoryTranscriptContent::focusNextPrevChild(bool next) {
    const QWidget* focused = QApplication::focusWidget();
    if (focused != this && (focused == nullptr || !isAncestorOf(focused))) return QScrollArea::focusNextPrevChild(next);
    const auto from = focusedRowPosition();
    if (const auto chip = from ? chipRowFrom(*from, next ? 1 : -1) : std::nullopt) {
        focusChip(*chip, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
        focusOutside(next);
    }
    return true;
}

}  // namespace lumenvale
