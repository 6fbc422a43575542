#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <vector>

#include "App/Settings/Advanced/AdvancedPaneModel.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsStorageSettingsSection.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QComboBox;
class QVariantAnimation;


namespace lumenvale {

class DeveloperTierHeader;
class PushButton;
class SControlRow;
class SettingsRowSlot;
class SSliderRow;
class SwitchToggle;

// The settings window's "高级" section: tuning profiles and the snapshot copy, sentence cutting and freezing,
// translation, the folded developer tier (diagnostics and recording, recogniser switches, sampling) and the reset.
// Every row reads the settings store and the live session again after each of their changes.
class AdvancedPane final : public QScrollArea {
public:
    AdvancedPane(AdvancedPaneModel::Environment model, DiagnosticsStorageSettingsSection::Environment storage,
                 QWidget* parent = nullptr);
    ~AdvancedPane() override;

    AdvancedPaneModel& model() { return model_; }
    // Brings every row in line with the settings, the session and the pane's state.
    void refresh();

    const std::array<PushButton*, 4>& presetButtons() const { return presetButtons_; }
    PushButton* copyButton() const { return copyButton_; }
    PushButton* resetButton() const { return resetButton_; }
    SControlRow* recommendedProfileRow() const { return recommendedRow_; }
    SControlRow* resetRow() const { return resetRow_; }
    QWidget* clearRecordingsRow() const;
    PushButton* clearRecordingsButton() const;
    // Null while no action has run.
    QWidget* recentActionRow() const;
    // Says why the presets wait; shown while a session listens.
    QWidget* presetsWaitingRow() const { return waitingRow_; }
    QWidget* trueFreezeRow() const;
    QWidget* freezeStableRow() const;
    SSliderRow* duplicateWindowRow() const { return duplicateWindowRow_; }
    SSliderRow* drainRow() const { return drainRow_; }
    QWidget* queueRow() const;
    SwitchToggle* apertiumTranslationSwitch() const;
    DeveloperTierHeader* tierHeader() const { return tierHeader_; }
    QWidget* tier() const { return tier_; }
    // 1 once the tier has opened all the way, 0 once it has folded.
    double tierShown() const { return tierShown_; }
    QWidget* captureStatusRow() const;
    QWidget* levelRow() const;
    QComboBox* levelMenu() const;
    QWidget* captureContentsRow() const;
    QWidget* captureContentsDetails() const { return captureContentsDetails_; }
    DiagnosticsStorageSettingsSection* storageSection() const { return storage_; }
    SSliderRow* sampleIntervalRow() const { return sampleIntervalRow_; }
    // The open delete-all question, or null.
    QMessageBox* clearRecordingsAlert() const { return alert_; }

private:
    void scheduleRefresh();
    QWidget* buildPresetGroup();
    QWidget* buildSegmentationGroup();
    QWidget* buildTranslationGroup();
    QWidget* buildTier(DiagnosticsStorageSettingsSection::Environment storage);
    QWidget* buildResetGroup();
    void refreshTier();
    void applyTierFraction();
    void presentClearRecordingsAlert();

    AdvancedPaneModel model_;
    std::vector<Subscription> subscriptions_;
    bool refreshPending_ = false;

    std::array<PushButton*, 4> presetButtons_{};
    QWidget* waitingRow_ = nullptr;
    QWidget* waitingDivider_ = nullptr;
    PushButton* copyButton_ = nullptr;
    PushButton* resetButton_ = nullptr;
    SControlRow* recommendedRow_ = nullptr;
    SControlRow* resetRow_ = nullptr;
    QWidget* recentDivider_ = nullptr;
    SettingsRowSlot* recentSlot_ = nullptr;
    SettingsRowSlot* trueFreezeSlot_ = nullptr;
    SettingsRowSlot* freezeStableSlot_ = nullptr;
    SSliderRow* duplicateWindowRow_ = nullptr;
    SSliderRow* drainRow_ = nullptr;
    SettingsRowSlot* queueSlot_ = nullptr;
    SettingsRowSlot* apertiumSlot_ = nullptr;
    DeveloperTierHeader* tierHeader_ = nullptr;
    QWidget* tier_ = nullptr;
    // How much of the tier shows, 0 … 1; it moves over 0.18 s, easing in and out.
    QVariantAnimation* tierAnimation_ = nullptr;
    double tierShown_ = 0;
    SettingsRowSlot* captureStatusSlot_ = nullptr;
    SettingsRowSlot* levelSlot_ = nullptr;
    SettingsRowSlot* captureContentsSlot_ = nullptr;
    QWidget* captureContentsDetails_ = nullptr;
    DiagnosticsStorageSettingsSection* storage_ = nullptr;
    SettingsRowSlot* clearRecordingsSlot_ = nullptr;
    SSliderRow* sampleIntervalRow_ = nullptr;
    QPointer<QMessageBox> alert_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
