/*
 * Sets a title and a trailing widget side by side over a bottom hairline, with a floor under the
 * row's height.
 */
#include "App/Settings/Views/Usage/UsagePanelHeader.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

UsagePanelHeader::UsagePanelHeader(QWidget* title, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    // Overrides the title's horizontal policy but keeps its vertical one.
    title->setSizePolicy(QSizePolicy::Expanding, title->sizePolicy().verticalPolicy());
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    // Held at its hint: the scroll view would otherwise squeeze the column down to minimum sizes.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize UsagePanelHeader::sizeHint() const {
    // The layout's hint already includes the vertical insets: content of 28 gives 54, raised to
    // 56, while content of 32 gives 58 and stays.
    const QSize hint = QWidget::sizeHint();
    return {hint.width(), std::max(hint.height(), minimumHeight)};
}

void UsagePanelHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::line());
}

}  // namespace lumenvale
