/*
 * Shows the stored layout mode in a header and a row of cards, and writes the mode of a clicked
 * card. The picker keeps no copy of the chosen mode: refresh() reads it through selection_.get and
 * passes it to the explanation, the badge and the cards. The constructor ends with refresh(), and
 * a click calls selection_.set before it, so the display follows what get returns rather than
 * which card was hit. Both functions are called unchecked and must be set, get already during
 * construction.
 */
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePicker.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModeOption.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// The chosen mode's short name on an accent capsule.
class SubtitleLayoutModePicker::Badge final : public QWidget {
public:
    Badge() {
        setFont(Theme::font(12, Theme::Weight::semibold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        // The fixed size policy ties the width to sizeHint(), so the layout has to ask again when
        // the text changes.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        // A name 50 px wide gives a badge of 50 + 2 × 9 = 68 by 24 px.
        return {fontMetrics().horizontalAdvance(text_) + 2 * horizontalInset, height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int horizontalInset = 9;
    static constexpr int height = 24;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        // Half the height, 12 px at 24, makes the ends full semicircles.
        const double radius = bounds.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, radius, radius);
        QColor fill = Theme::accent();
        fill.setAlphaF(0.12f);
        painter.fillPath(capsule, fill);
        QColor stroke = Theme::accent();
        stroke.setAlphaF(0.26f);
        painter.setPen(QPen(stroke, 0.6));
        painter.drawRoundedRect(bounds.adjusted(0.3, 0.3, -0.3, -0.3), radius - 0.3, radius - 0.3);
        painter.setPen(Theme::accent());
        painter.drawText(bounds, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

SubtitleLayoutModePicker::SubtitleLayoutModePicker(Selection selection, QWidget* parent)
    : QWidget(parent),
      selection_(std::move(selection)),
      title_(new QLabel(qt(localized("排版模式")))),
      subtitle_(new WrappingText(QString(), Theme::font(12), Theme::txTertiary(), 2)),
      badge_(new Badge) {
    title_->setFont(Theme::font(13.5));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Theme::txPrimary());
    title_->setPalette(palette);

    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(3);
    headerText->addWidget(title_);
    headerText->addWidget(subtitle_);
    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    header->addLayout(headerText, 1);
    header->addWidget(badge_, 0, Qt::AlignTop);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(cardSpacing);
    for (std::size_t index = 0; index < allSubtitleLayoutModes.size(); ++index) {
        const SubtitleLayoutMode mode = allSubtitleLayoutModes[index];
        // Created unselected; the refresh() at the end of the constructor marks the right card.
        // The picker is not on screen yet, so that card takes its selected frame without an
        // animation.
        auto* option = new SubtitleLayoutModeOption(mode, false);
        connect(option, &QAbstractButton::clicked, this, [this, mode] {
            selection_.set(mode);
            refresh();
        });
        cards->addWidget(option, 1);
        // options_ has two slots, filled in the order of the modes. The list must hold exactly
        // that many: refresh() walks every slot without checking for null.
        options_[index] = option;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    column->setSpacing(spacing);
    column->addLayout(header);
    column->addLayout(cards);
    refresh();
}

void SubtitleLayoutModePicker::refresh() {
    const SubtitleLayoutMode mode = selection_.get();
    subtitle_->setText(qt(settingsSubtitle(mode)));
    badge_->setText(qt(settingsShortTitle(mode)));
    // Cards whose state stays the same return at once, so only those that change animate and
    // announce it.
    for (SubtitleLayoutModeOption* option : options_) option->setSelected(option->mode() == mode);
}

// Badge is complete only in this source file, so its accessors cannot be inline in the header.
QString SubtitleLayoutModePicker::badgeText() const { return badge_->text(); }

QWidget* SubtitleLayoutModePicker::badge() const { return badge_; }

}  // namespace lumenvale
