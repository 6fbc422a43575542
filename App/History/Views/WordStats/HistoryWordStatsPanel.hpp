#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSpacerItem;

#include "App/History/HistoryPronunciationAudioPlayer.hpp"
#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

class QStackedLayout;

namespace lumenvale {

class HistoryDetail;
class SegmentedControl;
class DesktopOpener;
class HistoryWordStatsOverview;
class HistoryVocabularySearchField;
class HistoryVocabularyList;
class HistoryWordFormsPopover;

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
        DesktopOpener& opener;
    };

    HistoryWordStatsPanel(Environment environment, Arguments arguments, QWidget* parent = nullptr);
    ~HistoryWordStatsPanel() override;

    // The panel of a detail pane, kept in step with the pane's statistics and occurrence focus; a transcription's
    // figures are read again on the window's beat while the panel shows.
    static HistoryWordStatsPanel* forDetail(HistoryDetail& detail, Environment environment, SharedTicker& ticker,
                                            QWidget* parent);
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
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // On a short window the overview gives its room to the list, which keeps three rows in view.
    void fitOverview();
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
    QSpacerItem* overviewSpacer_ = nullptr;
    static constexpr int overviewSpacing = 12;
    SegmentedControl* filter_ = nullptr;
    HistoryVocabularySearchField* search_ = nullptr;
    HistoryVocabularyList* list_ = nullptr;
    QPointer<HistoryWordFormsPopover> popover_;
    std::string popoverKey_;
    bool refreshQueued_ = false;
    // Reads a transcription's figures again every second while the panel shows (a detail pane's panel only).
    void followProgressReads(bool showing);
    std::function<void()> pollProgress_;
    SharedTicker* ticker_ = nullptr;
    Subscription progressReads_;
    std::vector<Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumenvale
