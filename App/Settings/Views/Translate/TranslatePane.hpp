#pragma once
#include <QScrollArea>
#include <vector>

#include "App/Settings/Translate/TranslatePaneModel.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

class QComboBox;

namespace lumenvale {

class PushButton;
class SRow;
class SettingsRowSlot;
class TranslationRowValue;
class TranslationStaticValue;

// The settings window's "翻译" section: the fixed source language, the target menu, and the one-sentence test of
// the device translator with its status and result. The test's state lives as long as the pane.
class TranslatePane final : public QScrollArea {
public:
    explicit TranslatePane(TranslatePaneModel::Environment model, QWidget* parent = nullptr);
    ~TranslatePane() override;

    TranslatePaneModel& model() { return model_; }
    // Brings the rows in line with the settings and the test state.
    void refresh();

    TranslationStaticValue* sourceValue() const { return sourceValue_; }
    QComboBox* targetMenu() const { return targetMenu_; }
    TranslationRowValue* sampleValue() const { return sampleValue_; }
    SRow* testRow() const;
    PushButton* testButton() const;
    TranslationRowValue* resultValue() const { return resultValue_; }

    static constexpr double targetMenuWidth = 184;
    // The test sentence and its result beside their labels: narrow enough for the pane of a window that gave its
    // width up to a small screen.
    static constexpr double valueWidth = 280;

private:
    void scheduleRefresh();
    void markUnselectableTargets();

    TranslatePaneModel model_;
    TranslationStaticValue* sourceValue_ = nullptr;
    QComboBox* targetMenu_ = nullptr;
    TranslationRowValue* sampleValue_ = nullptr;
    SettingsRowSlot* testSlot_ = nullptr;
    TranslationRowValue* resultValue_ = nullptr;
    std::vector<Subscription> subscriptions_;
    bool refreshPending_ = false;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
