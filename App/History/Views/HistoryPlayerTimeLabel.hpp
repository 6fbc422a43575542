#pragma once
#include <QLabel>
#include <QString>
#include <optional>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// A time of the player bar (已播放 00:53, 总时长 04:17). It changes every second while a recording plays: a screen
// reader reads it afresh when it asks, and is never told of each change (the seek bar says the times when the
// keyboard is on it).
class HistoryPlayerTimeLabel final : public QLabel, public AccessibleControl {
public:
    HistoryPlayerTimeLabel(const QString& title, QWidget* parent);

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    std::optional<QString> accessibleName() const override;
};

}  // namespace lumenvale
