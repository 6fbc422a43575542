#pragma once
#include <QScrollArea>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "App/History/HistoryTranscriptContentModel.hpp"
#include "App/History/Views/HistoryTranscriptRowView.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

class QLabel;
class QVariantAnimation;
class QTimer;

namespace lumenvale {

class AppSettings;
class HistoryDetail;
class LiveCaptionDisplayStore;
class LiveTranscriptStore;

// The scrolling transcript of the history detail pane. For a saved recording: source paragraphs or bilingual
// blocks with their timestamp chips, the sentence under the playback position highlighted and brought to the
// middle, the word a statistics jump asks for coloured. For the live row: the session's running transcript,
// following the newest text while the reader stays at the bottom. Only the rows in view (and a screen's worth
// around them) exist as widgets; the others are measured and placed. Tab enters at the first chip in view and
// walks the chips in reading order, scrolling each into sight. GUI thread only.
class HistoryTranscriptContent final : public QScrollArea {
    Q_OBJECT

public:
    struct Environment {
        HistoryTranscriptContentModel::Environment model;
        TimerService& timers;
        // The session store; none shows the live row's empty state.
        LiveTranscriptStore* live = nullptr;
        // Where the live views count their draws; none counts nothing.
        LiveCaptionDisplayStore* captionDisplay = nullptr;
        // Followed for the playback log switch and the translation back end; none follows nothing.
        const AppSettings* settings = nullptr;
    };

    static constexpr int contentHorizontalPadding = 22;
    static constexpr int contentVerticalPadding = 18;
    static constexpr int readingMeasure = 700;
    static constexpr double justUpdatedWindow = 0.3;

    HistoryTranscriptContent(Environment environment, HistoryTranscriptContentModel::Inputs inputs,
                             QWidget* parent = nullptr);
    ~HistoryTranscriptContent() override;

    // The transcript of a detail pane, kept in step with the pane's texts, presentation, timeline and occurrence
    // focus. `environment.model.audio` is the pane's player.
    static HistoryTranscriptContent* forDetail(HistoryDetail& detail, Environment environment, QWidget* parent);
    static HistoryTranscriptContentModel::Inputs inputs(const HistoryDetail& detail);

    HistoryTranscriptContentModel& model() { return model_; }
    void setInputs(HistoryTranscriptContentModel::Inputs inputs);

    // --- What is shown ---
    int rowCount() const { return static_cast<int>(lines_.size()); }
    // The row of that list position when it is built (in or near view), else none.
    HistoryTranscriptRowView* builtRow(int position) const;
    int builtRowCount() const { return static_cast<int>(built_.size()); }
    // The top of a row in the scrolled content.
    int rowTop(int position) const;
    // The empty or missing-translation notice; empty while rows are shown.
    QString noticeText() const;
    // Where the last scroll to a sentence was headed (the scroll bar's value).
    std::optional<int> lastScrollTarget() const { return lastScrollTarget_; }

    // --- Live following ---
    bool isAtBottom() const { return isAtBottom_; }
    bool justUpdated() const { return justUpdated_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    void rebuildLive();
    void measure();
    bool isMeasured() const;
    int rowHeight(std::size_t position) const;
    // Measures the rows of [begin, end) whose height is from another width; answers whether there were any.
    bool measureStale(int begin, int end);
    // Tops from the heights; the first row in view keeps its place on screen, or with `keepBottom` the end of the
    // list stays in view.
    void restack(bool keepBottom = false);
    // Whether a re-wrap or resize keeps the reader at the end: the live list while they are there.
    bool followsBottom() const;
    void stayAtBottom();
    // The canvas, the notice and the built rows at the column's place.
    void layoutCanvas();
    // The rows at and around [from, until) of the canvas.
    std::pair<int, int> rowsAround(int from, int until) const;
    void measureStaleLater();
    void placeRows();
    HistoryTranscriptRowView::State rowState(int position) const;
    void refreshStates();
    void scrollToSentence(int sentenceIndex);
    void scrolled();
    void liveTextChanged();
    // Rebuilds the live rows now when shown, else once it is shown; answers whether it rebuilt.
    bool rebuildLiveWhenShown();
    int columnLeft() const;
    int columnWidth() const;
    // The keyboard's walk through the timestamp chips: the chips are built and dropped as the list scrolls, so
    // Tab goes from chip to chip in the transcript's order here rather than along the window's focus chain.
    // The list position of the row that holds the focus, when one does.
    std::optional<int> focusedRowPosition() const;
    // The nearest row after (`step` 1) or before (-1) `from` whose chip plays a sentence.
    std::optional<int> chipRowFrom(int from, int step) const;
    // Scrolls the row into sight and puts the keyboard on its chip.
    void focusChip(int position, Qt::FocusReason reason);
    // Tab past the last chip or Shift+Tab before the first: the window's next control outside the transcript.
    void focusOutside(bool next);

    Environment environment_;
    HistoryTranscriptContentModel model_;
    QWidget* canvas_ = nullptr;
    QLabel* notice_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    std::vector<HistoryTranscriptRowView::Line> lines_;
    std::vector<int> heights_;
    std::vector<int> tops_;
    // Whether heights_[i] was measured at measuredWidth_; the others are from an earlier width until measured.
    std::vector<char> exact_;
    std::size_t staleCount_ = 0;
    QTimer* staleTimer_ = nullptr;
    bool placing_ = false;
    int rowSpacing_ = 20;
    int measuredWidth_ = -1;
    bool liveRows_ = false;
    // The live session changed while the transcript was hidden.
    bool liveStale_ = false;
    std::map<int, HistoryTranscriptRowView*> built_;
    std::optional<int> lastScrollTarget_;
    bool onScreen_ = false;
    bool isAtBottom_ = true;
    bool justUpdated_ = false;
    TimerHandle justUpdatedTimer_;
    std::vector<Subscription> subscriptions_;
    std::vector<Subscription> liveSubscriptions_;
};

}  // namespace lumenvale
