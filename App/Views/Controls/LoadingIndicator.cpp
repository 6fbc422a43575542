/*
 * Stacks a spinner and a plain-text label between two equal stretches, which keeps the pair
 * vertically centred at whatever height the widget gets. Both are its children, so they are
 * destroyed with it, and the spinner starts and stops by itself as this widget is shown or hidden.
 */
#include "App/Views/Controls/LoadingIndicator.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

LoadingIndicator::LoadingIndicator(const QString& text, double textSize, QWidget* parent)
    : QWidget(parent), spinner_(new ArcSpinner(this)), label_(new QLabel(text, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Theme::font(textSize, Theme::Weight::medium));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Theme::txSecondary());
    label_->setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString LoadingIndicator::text() const { return label_->text(); }

}  // namespace lumenvale
