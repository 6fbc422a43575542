/*
 * Shows a colour as a small swatch and opens a picker on it when clicked. The colour is read
 * through a binding at each paint, and the picker gets a copy of that binding whose setter also
 * repaints the swatch. Whether the picker counts as open depends on the pointer to its content,
 * not on the frame around it. All ways of closing meet in the frame's closed handler, which clears
 * that pointer, commits the content and schedules the frame for deletion.
 */
#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/Controls/SrgbQColor.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/InWindowPopover.hpp"

namespace lumenvale {

ColorWellBound::ColorWellBound(ColorBinding color, ScreenColorSampler& sampler, QWidget* parent)
    : QAbstractButton(parent), sampler_(sampler) {
    // Every write repaints the swatch.
    color_.get = std::move(color.get);
    // The setter captures the well, and the picker receives a copy of it, so the picker must not
    // write after the well is gone.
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

ColorWellBound::~ColorWellBound() {
    // Cleared first, so that the closed handler returns at its first check if deleting the frame
    // should run it, and does not commit through a well that is being destroyed.
    popover_ = nullptr;
    if (frame_) delete frame_.data();
}

void ColorWellBound::openPicker() {
    // Keeps to one frame per well: one still held is destroyed before its successor is made.
    if (frame_) delete frame_.data();
    QString name = Accessibility::nameOf(this);
    if (name.isEmpty()) name = QStringLiteral("颜色");
    auto* frame = new InWindowPopover(this, name, InWindowPopover::Side::leading, popoverGap);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    popover_ = new CustomColorPickerPopover(color_, sampler_, frame);
    layout->addWidget(popover_);
    // However it closes (the well, Escape, a press elsewhere), the typed values are committed and it goes.
    frame->setOnClosed([this] {
        // An empty pointer means the closing was already handled or the well is being destroyed.
        if (!popover_) return;
        CustomColorPickerPopover* closing = popover_;
        // Cleared before the commit, so the well already counts as closed if a write made by the
        // commit leads back here.
        popover_ = nullptr;
        closing->closed();
        // The frame is still running this handler, so it is deleted later from the event loop.
        // Dropping the pointer now lets the next click build a new frame.
        if (frame_) frame_->deleteLater();
        frame_ = nullptr;
        update();
    });
    frame_ = frame;
    frame->open();
    update();
}

bool ColorWellBound::showPicker() const { return popover_ != nullptr; }

CustomColorPickerPopover* ColorWellBound::popover() const { return popover_; }

InWindowPopover* ColorWellBound::frame() const { return frame_; }

void ColorWellBound::closePicker() {
    if (frame_) frame_->close();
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
    // Moving the 0.5 px line in by 0.25 px keeps its whole width inside the widget; the radius
    // shrinks by the same amount, from 7 to 6.75.
    painter.drawRoundedRect(outer.adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(color_.get()));
    // An inset of 4 px on each side leaves a 20 px colour patch in the 28 px well.
    painter.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 4, 4);
}

}  // namespace lumenvale
