#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "App/Preferences/PermissionsManager.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QHBoxLayout;
class QLabel;

namespace lumenvale {

class PushButton;
class SControlRow;

// A permission in the general settings: title and explanation, then, right-aligned in a 186 px column, the state's
// badge and "打开设置". A row without a state shows its own grey text (or "未启用") and no button. When the sound
// settings cannot be started, a line under the button says so until a later press starts them.
class PermissionRow final : public QWidget {
public:
    using Status = PermissionStatus;

    PermissionRow(const QString& title, const QString& sub, std::optional<Status> status,
                  std::optional<QString> customStatusText, std::function<bool()> openSettings,
                  QWidget* parent = nullptr);

    // Shows the published state from now on, updated in place on `mainExecutor` after every change.
    void follow(const Published<Status, PermissionsManager>& state, Executor& mainExecutor);
    void setStatus(std::optional<Status> status);
    const std::optional<Status>& status() const { return status_; }

    // What the badge shows for a state: a badge with a symbol, or (no state) plain text without one.
    struct BadgeLook {
        std::string text;
        std::optional<std::string> systemImage;
        QColor color;
    };
    static BadgeLook badgeLook(const std::optional<Status>& status, const std::optional<QString>& customStatusText);

    // The badge or the plain text.
    QWidget* badge() const { return badge_; }
    // Null without a state.
    PushButton* openSettingsButton() const { return button_; }
    SControlRow* row() const { return row_; }
    // The line saying that the settings could not be started; hidden until a press fails.
    QLabel* failureNote() const { return failureNote_; }

    static constexpr double valueWidth = 186;
    static constexpr int trailingSpacing = 10;

private:
    void rebuildTrailing();

    std::optional<Status> status_;
    QString title_;
    std::optional<QString> customStatusText_;
    std::function<bool()> openSettings_;
    SControlRow* row_;
    QHBoxLayout* trailing_;
    QWidget* badge_ = nullptr;
    PushButton* button_ = nullptr;
    QLabel* failureNote_ = nullptr;
    Subscription stateChanges_;
};

}  // namespace lumenvale
