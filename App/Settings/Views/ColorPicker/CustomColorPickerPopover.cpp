/*
 * Lays out a colour picker and keeps its controls in step with one model. Drags, typed text and a
 * sampled screen colour go into the model, which alone holds the colour values; the controls are
 * then set again from it in a single refresh. Typing is the exception: it reaches the model
 * without a refresh, so the text is not rewritten under the cursor. The model is told once when
 * the picker first appears and again when its owner closes it, which must happen while the
 * controls still exist.
 */
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "App/Settings/ColorPicker/ScreenColorSampler.hpp"
#include "App/Settings/Views/ColorPicker/ColorPickerIndicatorCircle.hpp"
#include "App/Settings/Views/ColorPicker/HueSlider.hpp"
#include "App/Settings/Views/ColorPicker/SaturationBrightnessGrid.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

using Channel = CustomColorPickerModel::Channel;

// The fill and the line are drawn separately, since they have different opacities. The line is
// centred on the area's edge, so when the area is the whole widget only the inner half of the line
// shows.
void paintRoundedField(QPainter& painter, const QRectF& area, double fillOpacity, double lineOpacity) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::white(fillOpacity));
    painter.drawRoundedRect(area, 8, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::white(lineOpacity), 0.5));
    painter.drawRoundedRect(area, 8, 8);
}

// Covers the picking block's corners with the popover's background, antialiased, and draws the block's outline:
// the field and the strip stay separate widgets while the block looks clipped to one rounded rectangle.
class BlockCorners final : public QWidget {
public:
    // It covers the whole block, so mouse events must pass through to the controls beneath it.
    explicit BlockCorners(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), 8, 8);
        // The full rectangle minus the rounded one leaves just the four corners. They get the same
        // colour as the popover's own background, or they would show as patches.
        painter.fillPath(outside.subtracted(inside), Theme::bgElevated());
        painter.setPen(QPen(Theme::white(0.15), 0.5));
        painter.drawPath(inside);
    }
};

// The channel field's backdrop: a faint rounded rectangle holding a borderless line edit.
class ChannelBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRoundedField(painter, QRectF(rect()), 0.06, 0.12);
    }
};

// The eyedropper's button, painted by hand in the style of the channel fields; its symbol takes a
// fainter colour while the button is disabled.
class EyedropperButton final : public QAbstractButton {
public:
    explicit EyedropperButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(CustomColorPickerPopover::eyedropperWidth, CustomColorPickerPopover::channelHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRoundedField(painter, QRectF(rect()), 0.08, 0.15);
        // The symbol at the size of the 12 px text.
        constexpr double side = 12;
        // In the 32 by 26 px button the 12 px symbol starts at (10, 7).
        SymbolImages::draw(painter, "eyedropper.halffull",
                           QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                           isEnabled() ? Theme::txPrimary() : Theme::txTertiary());
    }
};

}  // namespace

CustomColorPickerPopover::CustomColorPickerPopover(ColorBinding selectedColor, ScreenColorSampler& sampler,
                                                   QWidget* parent)
    : QWidget(parent), model_(std::move(selectedColor)), sampler_(sampler) {
    // The row is 12 + 3 + 26 = 41 px high and the block 260 + 2 + 14 = 276 px. With margins and
    // the gap between them the picker measures 284 by 351 px, and the row starts at 298.
    const int rowHeight = labelHeight + labelGap + channelHeight;
    const int blockHeight = fieldSide + stripGap + stripHeight;
    setFixedSize(2 * margin + fieldSide, 2 * margin + blockHeight + blockGap + rowHeight);
    buildPickingBlock(blockHeight);
    buildChannelRow(margin + blockHeight + blockGap);
}

void CustomColorPickerPopover::buildPickingBlock(int blockHeight) {
    auto* block = new QWidget(this);
    block->setGeometry(margin, margin, fieldSide, blockHeight);
    // Both drag callbacks pass the position together with the field's size, so the model can turn
    // it into relative values; the refresh then moves the marker and updates the strip and the
    // texts.
    grid_ = new SaturationBrightnessGrid({[this](ColorPickerGeometry::Point at, ColorPickerGeometry::Size size) {
                                              model_.gridDragChanged(at, size);
                                              refresh();
                                          },
                                          [this](ColorPickerGeometry::Point at, ColorPickerGeometry::Size size) {
                                              model_.gridDragEnded(at, size);
                                              refresh();
                                          }},
                                         block);
    grid_->setGeometry(0, 0, fieldSide, fieldSide);
    strip_ = new HueSlider(
        ColorPickerGeometry::hueStops(),
        [this](double x, double width) {
            model_.stripDragged(x, width);
            refresh();
        },
        block);
    // The widget is taller than the strip by the overhang at both ends. Starting it that much
    // higher keeps the 14 px strip itself at 262 to 276 px in the block.
    strip_->setGeometry(0, fieldSide + stripGap - HueSlider::overhang, fieldSide,
                        stripHeight + 2 * HueSlider::overhang);
    grid_->marker()->raise();
    // Made last and raised, the corners lie above the field and the strip; otherwise those would
    // paint over the rounding and the outline.
    auto* corners = new BlockCorners(block);
    corners->setGeometry(block->rect());
    corners->raise();
}

void CustomColorPickerPopover::buildChannelRow(int rowTop) {
    // The items need 268 px: three fields, the eyedropper and four gaps (the empty flexible space between the fields
    // and the eyedropper counts as an item). Centred on the 260 px row they reach 4 px beyond it at each end.
    const int itemsWidth = 3 * channelWidth + eyedropperWidth + 4 * itemGap;
    // This gives 12 + (260 - 268) / 2 = 8, so the fields start at 8, 84 and 160 px.
    int x = margin + (fieldSide - itemsWidth) / 2;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::textPixels(13));
    mono.setWeight(QFont::Medium);
    // This is the order on screen only; the fields are stored by channel value, so changing it
    // does not affect the lookup.
    const std::array<std::pair<Channel, const char*>, 3> order = {
        {{Channel::red, "Red"}, {Channel::blue, "Blue"}, {Channel::green, "Green"}}};
    for (const auto& [channel, name] : order) {
        addChannelField(channel, name, QPoint(x, rowTop), mono);
        x += channelWidth + itemGap;
    }
    // The flexible space before the eyedropper has no width but keeps a gap on both of its sides.
    eyedropper_ = new EyedropperButton(this);
    eyedropper_->setAccessibleName(QStringLiteral("取色器"));
    // After the third field x is 236; one more gap puts the button at 244 px, ending at 276, which
    // is 8 px from the right edge, as on the left.
    eyedropper_->move(x + itemGap, rowTop + labelHeight + labelGap);
    connect(eyedropper_, &QAbstractButton::clicked, this, [this] { startSampling(); });
    if (LumenvaleApplication::isNativeWayland()) {
        // Wayland gives no program the screen's pixels.
        eyedropper_->setEnabled(false);
        eyedropper_->setToolTip(QStringLiteral("原生 Wayland 窗口无法读取屏幕颜色，取色器不可用。"));
    }
}

// Builds one column: the label on top and, 3 px below it, the backdrop with the edit inside. The
// label is not tied to the edit, so the edit carries the name for assistive tools itself.
void CustomColorPickerPopover::addChannelField(Channel channel, const char* name, QPoint at, const QFont& mono) {
    auto* label = new QLabel(QString::fromLatin1(name), this);
    label->setFont(Theme::font(10, Theme::Weight::semibold));
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, Theme::txSecondary());
    label->setPalette(labelPalette);
    label->setGeometry(at.x(), at.y(), channelWidth, labelHeight);
    auto* backdrop = new ChannelBackdrop(this);
    backdrop->setGeometry(at.x(), at.y() + labelHeight + labelGap, channelWidth, channelHeight);
    auto* edit = new QLineEdit(backdrop);
    edit->setAccessibleName(QString::fromLatin1(name));
    edit->setGeometry(0, 3, channelWidth, channelHeight - 6);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(mono);
    // A style sheet, not a palette: the popover that holds the picker is styled by one, which would paint the
    // field's base white over the backdrop.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                            .arg(Theme::txPrimary().name(QColor::HexArgb)));
    // textEdited reports typing only, not setText(), so the texts written by a refresh do not come
    // back to the model as input.
    connect(edit, &QLineEdit::textEdited, this,
            [this, channel](const QString& text) { model_.setText(channel, text.toStdString()); });
    // Return lets the model act on the typed texts; the refresh then shows what it made of them in
    // all the controls.
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        model_.returnPressed();
        refresh();
    });
    // The channel's value is the index, so the three channels must keep the values 0 to 2.
    fields_[static_cast<std::size_t>(channel)] = edit;
}

QLineEdit* CustomColorPickerPopover::field(Channel channel) const { return fields_[static_cast<std::size_t>(channel)]; }

// A widget can be shown more than once, but the model is told only the first time, so a later show
// does not start it over.
void CustomColorPickerPopover::showEvent(QShowEvent*) {
    if (shown_) return;
    shown_ = true;
    model_.shown();
    refresh();
}

// The model commits first, so the refresh shows the values it settled on. The owner calls this
// before the picker is deleted.
void CustomColorPickerPopover::closed() {
    model_.closed();
    refresh();
}

// Copies the model's state into the controls and writes nothing back. Call it after any change to
// the model that the controls should show.
void CustomColorPickerPopover::refresh() {
    grid_->setValues(model_.hue(), model_.saturation(), model_.brightness(), model_.isDraggingGrid());
    strip_->setHue(model_.hue());
    for (const Channel channel : {Channel::red, Channel::green, Channel::blue}) {
        QLineEdit* edit = field(channel);
        const QString text = QString::fromStdString(model_.text(channel));
        // Setting the same text again would still move the cursor to the end and drop the
        // selection, so an unchanged field is left alone.
        if (edit->text() != text) edit->setText(text);
    }
}

void CustomColorPickerPopover::startSampling() {
    // One request at a time: further clicks are ignored until the sampler has answered.
    if (sampling_) return;
    sampling_ = true;
    // The sampler covers the screens with windows of its own, which take the click; the picker stays in place.
    sampler_.sample([self = QPointer<CustomColorPickerPopover>(this)](std::optional<SrgbColor> color) {
        // The answer comes later, and the picker may have been closed and deleted by then; the
        // guarded pointer is null in that case and the colour is dropped.
        if (!self) return;
        self->sampling_ = false;
        // An empty result is passed on too, and the flag above is cleared either way, so the
        // eyedropper can be used again.
        self->model_.sampled(color);
        self->refresh();
    });
}

void CustomColorPickerPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bgElevated());
}

}  // namespace lumenvale
