/*
 * Combines a title, a value badge, an optional explanation and a slider into one row. The slider
 * works on the binding it was given, while the badge shows whatever the caller's formatter returns
 * at the time of refresh(). That runs once at the end of construction and, after follow(), on each
 * announcement of the store. A warning line is created only when it is first needed and is then
 * hidden and shown again.
 */
#include "App/Settings/Views/Controls/SSliderRow.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "App/Settings/Views/Controls/SettingsSlider.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The value in a capsule: monospaced digits, so the badge keeps its width while a drag counts through values.
class SSliderRow::Badge final : public QWidget {
public:
    Badge() {
        font_ = Theme::font(12.5, Theme::Weight::semibold);
        font_.setStyleHint(QFont::Monospace);
        // Replaces the theme's family but keeps its size and weight; the second family supplies
        // glyphs that the first lacks.
        font_.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setText(const QString& text) {
        // Refreshes often bring the same text, and returning early spares a new layout and
        // repaint.
        if (text == text_) return;
        text_ = text;
        // The size hint depends on the text, so the layout must be told to ask for it again, or a
        // longer value would be cut off.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font_);
        // Rounded up so that the text fits: an advance of 30.2 px plus 2 * 10 makes 50.2, hence
        // 51.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * insetX)),
                static_cast<int>(std::ceil(metrics.height() + 2 * insetY))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        const double radius = frame.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(frame, radius, radius);
        painter.fillPath(capsule, Theme::white(0.07));
        QPainterPath outline;
        // A 0.5 px pen reaches 0.25 px to either side of its path, so this inset keeps the whole
        // stroke within the widget.
        outline.addRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
        painter.strokePath(outline, QPen(Theme::white(0.10), 0.5));
        painter.setFont(font_);
        painter.setPen(Qt::white);
        painter.drawText(frame, Qt::AlignCenter, text_);
    }

private:
    static constexpr double insetX = 10;
    static constexpr double insetY = 3;
    QFont font_;
    QString text_;
};

SSliderRow::SSliderRow(const QString& label, std::function<QString()> valueText, const std::optional<QString>& sub,
                       DoubleBinding value, double lower, double upper, double step, QWidget* parent)
    : QWidget(parent),
      valueText_(std::move(valueText)),
      title_(new QLabel(label)),
      badge_(new Badge),
      slider_(new SettingsSlider(std::move(value), lower, upper, step, {6, 28, 16})) {
    title_->setFont(Theme::font(13.5, Theme::Weight::semibold));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Theme::txPrimary());
    title_->setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // An empty explanation counts as none: sub_ stays null and the column gets no extra spacing.
    if (sub && !sub->isEmpty()) {
        sub_ = new WrappingText(*sub, Theme::font(12), Theme::txTertiary(), 2);
        column->addWidget(sub_);
    }
    column->addWidget(slider_);
    Accessibility::labelControls(slider_, label, sub.value_or(QString()));
    // Uses the member, because the parameter of the similar name was moved from in the initializer
    // list.
    slider_->setValueText(valueText_);
    refresh();
}

void SSliderRow::follow(Signal<>& storeWillChange, Executor& mainExecutor) {
    // The callback captures this, so the subscription is kept in the row itself. Calling follow()
    // again replaces the stored one.
    storeWillChange_ = storeWillChange.connect(mainExecutor, [this] { refresh(); });
}

void SSliderRow::refresh() {
    badge_->setText(valueText_ ? valueText_() : QString());
    slider_->update();
}

void SSliderRow::setNotice(const QString& text) {
    if (notice_ == nullptr) {
        if (text.isEmpty()) return;
        notice_ = new WrappingText(text, Theme::font(12), Theme::warning(), 2);
        // Appended to the column, which puts it below the slider because that was added last in
        // the constructor.
        layout()->addWidget(notice_);
    }
    notice_->setText(text);
    // A hidden widget takes no room in the layout, so the row shrinks back when the notice is
    // cleared.
    notice_->setVisible(!text.isEmpty());
}

// Returns what the badge shows since the last refresh, without calling the formatter again.
QString SSliderRow::valueText() const { return badge_->text(); }

}  // namespace lumenvale
