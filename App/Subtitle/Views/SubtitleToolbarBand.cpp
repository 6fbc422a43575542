/*
 * Shows and hides the subtitle toolbar's strip. One flag, presented_, decides together whether the
 * backdrop is painted, the hosted toolbar is visible and the mouse is taken, and a toolbar handed
 * in later picks the flag up as it stands.
 */
#include "App/Subtitle/Views/SubtitleToolbarBand.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/RoundedWindow.hpp"

namespace lumenvale {

SubtitleToolbarBand::SubtitleToolbarBand(QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setPresented(false);
}

void SubtitleToolbarBand::setPresented(bool presented) {
    presented_ = presented;
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    if (toolbar_ != nullptr) toolbar_->setVisible(presented);
    update();
}

void SubtitleToolbarBand::setToolbar(QWidget* toolbar) {
    delete toolbar_;
    toolbar_ = toolbar;
    if (toolbar_ == nullptr) return;
    toolbar_->setParent(this);
    toolbar_->setGeometry(rect());
    // setParent hides a widget, so visibility has to be set after it, or a toolbar given while the
    // band is presented would stay invisible.
    toolbar_->setVisible(presented_);
}

void SubtitleToolbarBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (toolbar_ != nullptr) toolbar_->setGeometry(rect());
}

void SubtitleToolbarBand::paintEvent(QPaintEvent*) {
    if (!presented_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape =
        RoundedWindow::shape(QRectF(rect()), 0, RectangleCornerRadii{cornerRadius, 0, 0, cornerRadius});
    painter.fillPath(shape, Qt::black);
    painter.fillRect(QRectF(0, height - 1, width(), 1), Theme::white(0.06));
}

}  // namespace lumenvale
