/*
 * Builds a settings row in one pass: text on the left, then a fixed gap, then a cluster with the
 * help button and the control. Both public constructors delegate to the private one, where a null
 * opener means no help button. Two small widgets paint the symbols, each in a box rounded up to
 * whole pixels with the symbol centred inside.
 */
#include "App/Settings/Views/Controls/SRow.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// A symbol drawn at a text size: the symbol's box is as tall as the size.
class SymbolGlyph final : public QWidget {
public:
    // Only a view of the symbol's name is kept and it is read at every paint, so the text must
    // outlive the widget; a string literal does.
    SymbolGlyph(std::string_view symbol, double size, QColor color) : symbol_(symbol), size_(size), color_(color) {
        setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = (width() - size_) / 2;
        SymbolImages::draw(painter, symbol_, QRectF(inset, inset, size_, size_), color_);
    }

private:
    std::string_view symbol_;
    double size_;
    QColor color_;
};

// Borderless: no bezel and no hover fill, only the question mark.
class HelpButton final : public QAbstractButton {
public:
    // The click handler captures the opener by reference, so the opener must outlive the button.
    explicit HelpButton(DesktopOpener& opener) {
        constexpr double size = 14.5;
        setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(localized("查看帮助文档")));
        // The opener refuses anything but an https address, so a malformed one is simply not opened.
        connect(this, &QAbstractButton::clicked, this, [&opener] { opener.openURL(std::string(SRow::helpAddress)); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 14.5 must match the constructor's local size. The box is rounded up to 15 px, which
        // leaves an inset of 0.25 px on each side.
        const double inset = (width() - 14.5) / 2;
        SymbolImages::draw(painter, "questionmark.circle", QRectF(inset, inset, 14.5, 14.5), Theme::txSecondary());
    }
};

}  // namespace

// The opener is required here even when hasHelp is false, but it is then dropped and no button is
// made.
SRow::SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, bool hasHelp, QWidget* trailing,
           DesktopOpener& opener, QWidget* parent)
    : SRow(label, sub, hasCheck, hasHelp ? &opener : nullptr, trailing, parent) {}

SRow::SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, QWidget* trailing, QWidget* parent)
    : SRow(label, sub, hasCheck, nullptr, trailing, parent) {}

SRow::SRow(const QString& label, const std::optional<QString>& sub, bool hasCheck, DesktopOpener* helpOpener,
           QWidget* trailing, QWidget* parent)
    : QWidget(parent), trailing_(trailing) {
    // Made before the text, which takes the mark as an argument; the pointer stays null when there
    // is no check.
    if (hasCheck) checkMark_ = new SymbolGlyph("checkmark.circle.fill", SettingsRowText::titleSize, Theme::success());
    text_ = new SettingsRowText(label, sub, checkMark_);
    setMinimumHeight(minimumHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(0);
    // The text alone stretches, which pushes the cluster to the right edge.
    row->addWidget(text_, 1, Qt::AlignVCenter);
    // The flexible space between text and controls keeps the row's spacing on both of its sides.
    row->addSpacing(2 * spacing);
    auto* cluster = new QHBoxLayout;
    cluster->setSpacing(clusterSpacing);
    if (helpOpener != nullptr) {
        helpButton_ = new HelpButton(*helpOpener);
        cluster->addWidget(helpButton_, 0, Qt::AlignVCenter);
    }
    // A null control adds nothing to the cluster, while the gap of 2 * 12 = 24 px after the text
    // remains.
    if (trailing) cluster->addWidget(trailing, 0, Qt::AlignVCenter);
    row->addLayout(cluster);
    Accessibility::labelControls(trailing, label, sub.value_or(QString()));
}

}  // namespace lumenvale
