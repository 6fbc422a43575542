#include "App/Settings/Views/Usage/UsagePanel.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"

namespace lumenvale {

UsagePanel::UsagePanel(QWidget* parent) : QWidget(parent), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    stack_->setAlignment(Qt::AlignTop);
    // Held at its content's height: the scroll view would otherwise squeeze the column down to minimum sizes.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsagePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    UsagePanelBackground::paint(painter, QRectF(rect()), cornerRadius);
}

}  // namespace lumenvale
