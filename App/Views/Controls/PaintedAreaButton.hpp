#pragma once
#include <QAbstractButton>
#include <QString>

namespace lumenvale {

// A button over an area its parent paints (a field's add button, a search box's clear button): it draws nothing
// of its own, and gives that area what a painted shape lacks: a name a screen reader reads, a place in the Tab
// order with the focus ring around it, Space and Return, and the click. The parent places it over the area and
// shows, hides or disables it with what it paints.
class PaintedAreaButton final : public QAbstractButton {
public:
    PaintedAreaButton(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
