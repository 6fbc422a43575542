#pragma once
#include <cmath>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "App/History/HistoryDetail.hpp"
#include "App/History/Views/HistoryDetailTitleBar.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QLabel;

namespace lumenvale {

class HistoryPlayerBar;
class HistoryWindowModel;
class PaneResizeDivider;

// The history window's detail pane for one recording: the title bar, the transcript area with the transcribing
// overlay, the player bar and, when the window renders it, the word-statistics inspector column. It keeps the
// pane's HistoryDetail in step with the window's model and draws what it derives. A new recording gets a new pane.
// GUI thread only.
class HistoryDetailView final : public QWidget {
public:
    // Content that other parts of the history window draw inside the pane.
    using ContentFactory = std::function<QWidget*(HistoryDetail& detail, QWidget* parent)>;

    struct Environment {
        HistoryDetail::Environment detail;
        HistoryWindowModel& view;
        // The window's beat: the overlay's spinner steps on it and its figures are read again on it.
        SharedTicker& ticker;
        // The transcript area's content; without it the area stays empty.
        ContentFactory makeTranscriptContent;
        // The inspector's panel; without it the column shows only its header.
        ContentFactory makeWordStatsPanel;
    };

    HistoryDetailView(Environment environment, const HistoryItem& row, QWidget* parent = nullptr);
    ~HistoryDetailView() override;

    HistoryDetail& detail() const { return *detail_; }
    HistoryDetailTitleBar& titleBar() const { return *titleBar_; }
    HistoryPlayerBar& playerBar() const { return *playerBar_; }
    QWidget& transcriptArea() const { return *transcriptArea_; }
    QWidget& transcribingOverlay() const { return *overlay_; }
    const QLabel& transcriptionProgressLabel() const { return *progressLabel_; }
    PushButton& transcriptionCancelButton() const { return *cancelButton_; }
    PushButton& transcribeAgainButton() const { return *transcribeAgainButton_; }
    QLabel& captureLossLabel() const { return *captureLossLabel_; }
    QWidget& transcriptionStatusRow() const { return *statusRow_; }
    const QLabel& transcriptionStatusLabel() const { return *statusLabel_; }
    PushButton& statusCancelButton() const { return *statusCancelButton_; }
    bool showsTranscribingOverlay() const;
    QWidget& inspectorColumn() const { return *inspector_; }
    PaneResizeDivider& inspectorDivider() const { return *divider_; }
    bool isInspectorAnimating() const { return inspectorAnimation_->state() == QAbstractAnimation::Running; }

    // 180 while the sidebar is collapsed (the window's buttons sit over the title bar), else 22.
    static double titlebarLeadingInset(bool sidebarCollapsed) { return sidebarCollapsed ? 180 : 22; }
    static constexpr int mainColumnMinimumWidth = 320;
    // The inspector's narrowest useful width: a seven-letter word whole beside its count and buttons.
    static constexpr int inspectorFloorWidth = 232;
    // The pane's narrowest width that gives an inspector of `wanted` at least its floor beside the transcript.
    static int roomForInspector(double wanted) {
        return wanted <= inspectorFloorWidth
                   ? mainColumnMinimumWidth + inspectorFloorWidth
                   : static_cast<int>(std::ceil(inspectorFloorWidth * (mainColumnMinimumWidth + wanted) / wanted));
    }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The steps of the constructor, each making one part of the pane.
    HistoryDetailTitleBar* makeTitleBar();
    QWidget* makeTranscribingOverlay();
    QWidget* makeInspector();
    QVariantAnimation* makeInspectorAnimation();
    void followView();
    void refresh();
    void showTranscriptionProgress();
    QWidget* makeTranscriptionStatusRow();
    void followProgressReads();
    void layoutInspector();
    void followInspectorPresentation();

    Environment environment_;
    Uuid rowID_;
    std::unique_ptr<HistoryDetail> detail_;
    bool onScreen_ = false;
    QWidget* mainColumn_ = nullptr;
    HistoryDetailTitleBar* titleBar_ = nullptr;
    QWidget* transcriptArea_ = nullptr;
    QWidget* overlay_ = nullptr;
    // The transcription's figures under the overlay's spinner, read again every second while it shows.
    QLabel* progressLabel_ = nullptr;
    QLabel* captureLossLabel_ = nullptr;
    PushButton* cancelButton_ = nullptr;
    // Above the text of a recording transcribed again.
    QWidget* statusRow_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    PushButton* statusCancelButton_ = nullptr;
    Subscription progressReads_;
    // Shown, minimised windows apart (whose spontaneous hide leaves the pane's life alone).
    bool showing_ = false;
    // Under the transcript area's notice of a recording without text.
    PushButton* transcribeAgainButton_ = nullptr;
    QPointer<QWidget> transcriptContent_;
    HistoryPlayerBar* playerBar_ = nullptr;
    PaneResizeDivider* divider_ = nullptr;
    QWidget* inspector_ = nullptr;
    // How much of the inspector's width shows: 0 hidden, 1 whole; moves over the view's animation time.
    QVariantAnimation* inspectorAnimation_ = nullptr;
    double inspectorShown_ = 1;
    // Restarting the width animation reports a value at once, which lays the inspector out again inside itself.
    bool layingOutInspector_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
