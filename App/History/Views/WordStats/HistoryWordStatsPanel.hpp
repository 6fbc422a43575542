#pragma once
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Views/Accessibility.hpp"
#include "App/History/HistoryPronunciationAudioPlayer.hpp"
#include "App/History/HistoryWordStatsPanelModel.hpp"
#include "Core/Runtime/Executor.hpp"
#include "Core/Runtime/Subscription.hpp"
#include "Core/Runtime/TaskHandle.hpp"

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace lumenvale {

class ElidedLabel;
class HistoryDetail;
class SegmentedControl;
class WorkspaceOpener;
class HistoryWordStatsOverview;
class HistoryVocabularySearchField;
class HistoryWordFormsPopover;

// The scrolling vocabulary list: draws only the rows in view and answers clicks, hovers and tooltips by the parts
// of the row under the pointer. With nothing to list it shows the empty result. A screen reader finds each word as a
// list item whose press selects it and whose actions are the row's buttons, by their tooltips.
class HistoryVocabularyList final : public QAbstractScrollArea, public AccessibleControl {
public:
    enum class Part { none, row, word, count, previous, position, next, dictionary, favorite, mastered };

    HistoryVocabularyList(HistoryWordStatsPanelModel& model,
                          std::function<void(const HistoryWordStats::VocabularyEntry&)> play,
                          std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary,
                          QWidget* parent);

    static constexpr double rowHeight = 62;
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 6;

    // Re-reads the model's filtered list.
    void refresh();
    int rowCount() const { return static_cast<int>(model_.filtered().size()); }
    // The rows the last paint drew.
    int paintedRowCount() const { return paintedRows_; }
    // In viewport coordinates.
    QRectF rowRect(int index) const;
    // Where the rows end: the list's width less its padding, the scroll bar lying over that padding.
    double rowsRight() const;
    QRectF partRect(int index, Part part) const;
    std::pair<int, Part> hit(QPointF viewportPoint) const;
    // The tooltip of a part of a row.
    std::string tooltip(int index, Part part) const;
    // Presses the part, as a click on it does.
    void press(int index, Part part);
    // The word button's rectangle in global coordinates (the popover hangs from its bottom edge).
    QRect wordButtonGlobalRect(int index) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return rowCount(); }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override { press(index, Part::row); }
    std::vector<ItemButton> accessibleItemButtons(int index) const override;
    void pressAccessibleItemButton(int index, int button) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();
    void hoverAt(QPointF point);
    void paintRow(QPainter& painter, int index, const QRectF& rect);
    void paintEmpty(QPainter& painter);

    HistoryWordStatsPanelModel& model_;
    std::function<void(const HistoryWordStats::VocabularyEntry&)> play_;
    std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary_;
    int paintedRows_ = 0;
    std::string hoveredWord_;  // the key of the word button under the pointer
};

// The inspector beside a recording's transcript: the word statistics of its source text, their vocabulary in two
// buckets with a search, and per word pronunciation, dictionary, favourite and a delayed mastered mark, and the
// steps through its occurrences. State and rules live in HistoryWordStatsPanelModel; this view draws them and
// forwards input. GUI thread only.
class HistoryWordStatsPanel final : public QWidget {
    Q_OBJECT

public:
    using Arguments = HistoryWordStatsPanelModel::Inputs;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // the GUI thread's
        const Clock& clock;
        VocabularyStore& store;
        VocabularyPreferences& preferences;
        HistoryMasteredMarkCommitter& committer;
        HistoryPronunciationAudioPlayer::Environment pronunciation;
        WorkspaceOpener& opener;

        // The application's: shared store, preferences, committer, fetcher, sound and browser.
        static Environment standard();
    };

    HistoryWordStatsPanel(Environment environment, Arguments arguments, QWidget* parent = nullptr);
    ~HistoryWordStatsPanel() override;

    // The panel of a detail pane, kept in step with the pane's statistics and occurrence focus.
    static HistoryWordStatsPanel* forDetail(HistoryDetail& detail, Environment environment, QWidget* parent);
    // The arguments the pane gives its panel now; `stats` is the pane's statistics, shared.
    static Arguments arguments(HistoryDetail& detail, std::shared_ptr<const HistoryWordStats> stats);

    void setArguments(Arguments arguments);
    const Arguments& currentArguments() const { return model_.inputs(); }
    HistoryWordStatsPanelModel& model() { return model_; }

    // What the panel shows now, for tests and screenshots.
    QWidget* placeholderView() const { return placeholder_; }
    QWidget* loadingView() const { return loading_; }
    QWidget* statsView() const { return stats_; }
    HistoryWordStatsOverview* overview() const { return overview_; }
    SegmentedControl* filterControl() const { return filter_; }
    HistoryVocabularySearchField* searchField() const { return search_; }
    HistoryVocabularyList* list() const { return list_; }
    // The forms popover while it is open.
    QWidget* formsPopover() const;

    static constexpr double headerHorizontalPadding = 14;
    static constexpr double headerVerticalPadding = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshCountdowns();
    void followPopover();
    void play(const HistoryWordStats::VocabularyEntry& entry);
    void openDictionary(const HistoryWordStats::VocabularyEntry& entry);

    Environment environment_;
    HistoryWordStatsPanelModel model_;
    HistoryPronunciationAudioPlayer pronunciationAudio_;
    TaskHandle<void> dictionaryTask_;
    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* stats_ = nullptr;
    HistoryWordStatsOverview* overview_ = nullptr;
    SegmentedControl* filter_ = nullptr;
    HistoryVocabularySearchField* search_ = nullptr;
    HistoryVocabularyList* list_ = nullptr;
    QPointer<HistoryWordFormsPopover> popover_;
    std::string popoverKey_;
    bool refreshQueued_ = false;
    // Reads a transcription's figures again every half second while the panel shows (a detail pane's panel only).
    std::function<void()> pollProgress_;
    QTimer progressTimer_;
    std::vector<Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The five tiles at the top of the statistics view.
class HistoryWordStatsOverview final : public QWidget {
public:
    explicit HistoryWordStatsOverview(QWidget* parent = nullptr);

    struct Tile {
        std::string title;
        std::string value;
        std::optional<std::string> caption;
    };
    struct Content {
        Tile tokens, unique, rate, sentences;
        std::string hitTitle;
        int hitCount = 0;
        int totalCount = 0;
    };
    static Content content(const HistoryWordStats& stats, const HistoryWordStatsPanelModel& model);
    void setContent(Content content);
    const Content& currentContent() const { return content_; }

    // The height of a metric tile with or without a caption.
    static double tileHeight(const Tile& tile) { return tile.caption ? 66 : 58; }
    // The fill's width for a bar of `width`: none at 0, never below 5 above it.
    static double barFillWidth(double width, double ratio);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progressTileHeight() const;
    Content content_;
};

// The search field: a label with the placeholder until clicked, then a text field; clear button and counter. Tab
// reaches it as one stop and hands the keyboard to its text field.
class HistoryVocabularySearchField final : public QWidget {
public:
    HistoryVocabularySearchField(HistoryWordStatsPanelModel& model, Executor& mainExecutor, QWidget* parent);

    void refresh();
    QLineEdit* textField() const { return edit_; }
    ElidedLabel* placeholderLabel() const { return label_; }
    QWidget* clearButton() const { return clear_; }
    QLabel* counter() const { return counter_; }

    static constexpr int height = 38;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginEditing(Qt::FocusReason reason = Qt::MouseFocusReason);

    HistoryWordStatsPanelModel& model_;
    Executor& mainExecutor_;
    ElidedLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QWidget* clear_ = nullptr;
    QLabel* counter_ = nullptr;
    // Shift+Tab left the text field: the stop before the field comes next, not the text field again.
    bool leavingBackward_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The forms of a lemma with their counts, hanging below the word button; takes no focus and no clicks.
class HistoryWordFormsPopover final : public QWidget {
public:
    explicit HistoryWordFormsPopover(const HistoryWordStats::VocabularyEntry& entry, QWidget* parent);

    static constexpr int popoverWidth = 180;
    const std::vector<std::pair<std::string, int>>& shownForms() const { return forms_; }
    const std::optional<std::string>& moreText() const { return more_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<std::string, int>> forms_;
    std::optional<std::string> more_;
};

}  // namespace lumenvale
