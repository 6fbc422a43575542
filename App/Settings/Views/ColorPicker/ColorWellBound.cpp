#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/Controls/SrgbQColor.hpp"

namespace lumenvale {

ColorWellBound::ColorWellBound(ColorBinding color, ScreenColorSampler& sampler, QWidget* parent)
    : QAbstractButton(parent), sampler_(sampler) {
    // Every write repaints the swatch.
    color_.get = std::move(color.get);
    color_.set = [this, set = std::move(color.set)](const SrgbColor& value) {
        set(value);
        update();
    };
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (showPicker()) {
            closePicker();
        } else {
            openPicker();
        }
    });
}

void ColorWellBound::openPicker() {
    auto* popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The click on the well that closes the popup must not open it again.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    popover_ = new CustomColorPickerPopover(color_, sampler_, popup);
    layout->addWidget(popover_);
    popup->adjustSize();
    popup->installEventFilter(this);
    popup_ = popup;

    // Leading side: the popup ends just before the well, centred on it, kept on the well's screen.
    const QPoint wellTopLeft = mapToGlobal(QPoint(0, 0));
    QPoint at(wellTopLeft.x() - popupGap - popup->width(), wellTopLeft.y() + (height() - popup->height()) / 2);
    if (const QScreen* display = screen()) {
        const QRect room = display->availableGeometry();
        at.setX(std::max(room.left(), at.x()));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popup->height())));
    }
    popup->move(at);
    popup->show();
    update();
}

bool ColorWellBound::showPicker() const { return popover_ != nullptr; }

CustomColorPickerPopover* ColorWellBound::popover() const { return popover_; }

void ColorWellBound::closePicker() {
    if (popup_) popup_->close();
}

bool ColorWellBound::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && event->type() == QEvent::Hide && popover_ && !popover_->isSampling()) {
        CustomColorPickerPopover* closing = popover_;
        popover_ = nullptr;
        closing->closed();
        // Closed by a click elsewhere or by the well: either way it goes.
        popup_->deleteLater();
        popup_ = nullptr;
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ColorWellBound::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.drawRoundedRect(outer, 7, 7);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.15f), 0.5));
    painter.drawRoundedRect(outer.adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(color_.get()));
    painter.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 4, 4);
}

}  // namespace lumenvale
