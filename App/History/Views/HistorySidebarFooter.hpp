#pragma once
#include <QPainter>
#include <QWidget>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The footer: a hairline along its top edge.
class HistorySidebarFooter final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::line());
    }
};

}  // namespace lumenvale
