/*
 * Turns a bare QAbstractButton into a header whose child widgets do all the drawing, while the
 * button base supplies the click signal. The constructor lays everything out once; after that
 * setExpanded() swaps the chevron and nothing else. It neither emits a signal nor stores the
 * state, so the owner has to call it whenever the tier folds or opens.
 */
#include "App/Settings/Views/Advanced/DeveloperTierHeader.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/Settings/Views/Controls/SettingsSymbol.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace developer_tier_header {

// The cast drops any fraction before the theme scales the size, so 12.5 would count as 12.
QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(Theme::textPixels(static_cast<int>(size)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace developer_tier_header

DeveloperTierHeader::DeveloperTierHeader(QWidget* parent)
    : QAbstractButton(parent),
      chevron_(new SettingsSymbol("chevron.right", 12, Theme::txSecondary())),
      title_(developer_tier_header::label(qt(localized("开发者 / 诊断")), 13, QFont::DemiBold, Theme::txSecondary())),
      sub_(developer_tier_header::label(qt(localized("日志、采集、性能采样、引擎内部开关；一般用户无需调整")), 11,
                                        QFont::Normal, Theme::txTertiary())) {
    setCursor(Qt::PointingHandCursor);
    Accessibility::name(this, title_->text(), sub_->text());
    auto* outer = new QVBoxLayout(this);
    // The bottom margin lies inside the button, so those 8 px take clicks too.
    outer->setContentsMargins(0, 0, 0, bottomSpace);
    outer->setSpacing(0);
    auto* label = new QWidget;
    // Qt applies this attribute to the children as well, so a press on the chevron also reaches
    // the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(itemSpacing);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(lineSpacing);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(title_);
    lines->addWidget(sub_);
    row->addLayout(lines);
    row->addStretch(1);
    outer->addWidget(label);
}

void DeveloperTierHeader::setExpanded(bool expanded) { chevron_->setSymbol(expanded ? "chevron.down" : "chevron.right"); }

QSize DeveloperTierHeader::sizeHint() const { return layout()->sizeHint(); }

// QAbstractButton leaves this pure virtual, so it has to exist even though the children paint
// themselves.
void DeveloperTierHeader::paintEvent(QPaintEvent*) {}

}  // namespace lumenvale
