#pragma once
#include <QScrollArea>
#include <memory>
#include <vector>

#include "App/Settings/General/GeneralPaneModel.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AppSettings;
class PermissionRow;
class SSliderRow;
class SwitchToggle;

// The settings window's "general" section: the four system switches and the silence auto-stop slider in an
// untitled group, then the two permission rows. From its first showing until it is destroyed (another section
// chosen) its timers keep the permission states fresh; they act only while the settings window is visible.
class GeneralPane final : public QScrollArea {
public:
    GeneralPane(AppSettings& settings, GeneralPaneModel::Environment model, QWidget* parent = nullptr);

    GeneralPaneModel& model() { return model_; }
    const std::vector<SwitchToggle*>& switches() const { return switches_; }
    SSliderRow* inactivityRow() const { return inactivityRow_; }
    PermissionRow* systemAudioRow() const { return systemAudioRow_; }
    PermissionRow* speechRow() const { return speechRow_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    GeneralPaneModel model_;
    std::vector<SwitchToggle*> switches_;
    SSliderRow* inactivityRow_ = nullptr;
    PermissionRow* systemAudioRow_ = nullptr;
    PermissionRow* speechRow_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
