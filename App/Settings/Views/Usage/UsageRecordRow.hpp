#pragma once
#include <QWidget>

#include "App/Settings/Usage/UsageStatsRecord.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// One recording of the period: its date and start time, its title with the source and the translation mark, and
// its minutes at the right. A screen reader reads it as a list item with all of these.
class UsageRecordRow final : public QWidget, public AccessibleControl {
public:
    // `dateText`: the start's month and day in the display locale.
    UsageRecordRow(UsageStatsRecord record, QString dateText, QWidget* parent = nullptr);

    const UsageStatsRecord& record() const { return record_; }
    const QString& dateText() const { return dateText_; }

    QSize sizeHint() const override { return {400, minimumHeight}; }
    QSize minimumSizeHint() const override { return {0, minimumHeight}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }

    static constexpr int minimumHeight = 72;
    static constexpr double horizontalInset = 24;
    static constexpr double spacing = 18;
    static constexpr double dateWidth = 96;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UsageStatsRecord record_;
    QString dateText_;
};

}  // namespace lumenvale
