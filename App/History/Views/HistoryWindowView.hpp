#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "App/History/Shared/HistoryItem.hpp"
#include "App/History/HistoryWindowModel.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QLabel;
class QVariantAnimation;


namespace lumenvale {

class FileTranscriptionProgress;
class SharedTicker;

class ClearHistoryButton;
class HistoryDetailPlaceholder;
class HistoryEmpty;
class HistoryExportNotice;
class HistorySelectionEventMonitor;
class HistorySidebarList;
class LoadingIndicator;
class PaneResizeDivider;
class RoundedWindow;
class TitleBarDoubleClickPreference;
class ToolbarIconButton;

// The content of the window "历史记录": the sidebar with its day-grouped list and footer, the drag handle, the
// detail column (the recording's detail pane, or the placeholder) and the title band's buttons; the empty state
// when there is no recording. It draws the HistoryWindowModel it is given and reports the user's steps and the window's
// states to it. GUI thread only.
class HistoryWindowView final : public QWidget {
public:
    // The detail pane of one row; a new one is made whenever another recording is shown, once the window is.
    using DetailFactory = std::function<QWidget*(const HistoryItem& row, HistoryWindowModel& view, QWidget* parent)>;

    struct Environment {
        HistoryWindowModel& view;
        // Without it the detail column shows the placeholder.
        DetailFactory makeDetail;
        // Brings the window "实时字幕" forward (the empty state's button).
        std::function<void()> showSubtitleWindow;
        // The title band's double click; without it the band does nothing.
        const TitleBarDoubleClickPreference* titleBarPreference = nullptr;
        // The display store's historySidebarLiveRowRenders; none counts nothing.
        double* liveRowRenders = nullptr;
        // How far transcriptions in flight have got, for the rows, read again on the window's beat (the one its
        // detail panes step on); without both the rows show notes only.
        const FileTranscriptionProgress* transcriptionProgress = nullptr;
        SharedTicker* ticker = nullptr;
    };

    explicit HistoryWindowView(Environment environment, QWidget* parent = nullptr);
    ~HistoryWindowView() override;

    HistoryWindowModel& view() const { return environment_.view; }
    HistorySidebarList& sidebarList() const { return *list_; }
    ClearHistoryButton& clearButton() const { return *clearButton_; }
    HistorySelectionEventMonitor& selectionMonitor() const { return *monitor_; }
    // The open delete alert, if any.
    QMessageBox* openAlert() const { return alertBox_; }
    QWidget* detailPane() const { return detail_; }
    bool showsPlaceholder() const;
    bool showsEmptyState() const;
    // The loading state, shown until the first listing arrives.
    const LoadingIndicator* loadingState() const;
    bool showsInspectorToggle() const;
    bool showsExportNotice() const;
    // The banner that tells how far the start's rebuild of the recording list has come; null text when hidden.
    QString rebuildBannerText() const;
    QRect rebuildBannerGeometry() const;
    // The sidebar is sliding in or out.
    bool isSidebarAnimating() const;

    // The alert of a delete request: its destructive button and "取消", the default (Return cancels).
    static QMessageBox* makeAlert(HistoryWindowModel::Alert alert, int batchCount, QWidget* parent);

    static constexpr int titleBandHeight = 60;
    static constexpr int footerHeight = 56;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // The steps of build, in the order they run (the order children are made is their stacking order).
    ToolbarIconButton* buildSidebar();
    ToolbarIconButton* buildTitleBandButtons();
    void setUpKeyboardReach(ToolbarIconButton* settings, ToolbarIconButton* importButton);
    void buildRebuildBanner();
    void buildSidebarAnimation();
    void scheduleRefresh();
    void refresh();
    void layoutColumns();
    void placeInspectorTogglesInTabOrder();
    void updateDetail();
    void syncWindowState();
    void watchWindow();
    void windowShown();
    void windowHidden();
    void dropDetail();
    void showAlertIfNeeded();
    void showNotice(const std::string& text);
    bool forwardToTitleBand(QEvent& event);
    void followSidebarCollapse();

    Environment environment_;
    RoundedWindow* rounded_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* titleBand_ = nullptr;
    QWidget* sidebar_ = nullptr;
    HistorySidebarList* list_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* rebuildBanner_ = nullptr;
    void placeRebuildBanner(int width, int height);
    ClearHistoryButton* clearButton_ = nullptr;
    PaneResizeDivider* divider_ = nullptr;
    QWidget* detailColumn_ = nullptr;
    HistoryDetailPlaceholder* placeholder_ = nullptr;
    QPointer<QWidget> detail_;
    std::optional<Uuid> detailRecording_;
    HistoryEmpty* empty_ = nullptr;
    LoadingIndicator* loading_ = nullptr;
    HistoryExportNotice* exportNotice_ = nullptr;
    QVariantAnimation* sidebarAnimation_ = nullptr;
    // 1 with the sidebar in view, 0 collapsed, in between while it moves.
    double sidebarShown_ = 1;
    QWidget* sidebarGroup_ = nullptr;
    ToolbarIconButton* sidebarToggle_ = nullptr;
    ToolbarIconButton* sidebarClosedToggle_ = nullptr;
    ToolbarIconButton* inspectorToggle_ = nullptr;
    ToolbarIconButton* inspectorClosedToggle_ = nullptr;
    HistorySelectionEventMonitor* monitor_ = nullptr;
    QPointer<QMessageBox> alertBox_;
    QPointer<QWidget> watchedWindow_;
    bool refreshPending_ = false;
    // The window was too narrow for the list beside the transcript and the open inspector at the last layout.
    bool crowded_ = false;
    // The list was put away at the last layout: the next one knows when the person brought it back.
    bool listWasCollapsed_ = false;
    bool shown_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
