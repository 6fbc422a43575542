#pragma once
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "App/Views/Window/LumenvaleHostWindow.hpp"

namespace lumenvale::testing {

// How a widget is known in a failure message: its class, object name and text if it has them.
inline QString describeWidget(const QWidget& widget) {
    QString text = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) text += QStringLiteral(" #") + widget.objectName();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) text += QStringLiteral(" \"") + label->text() + '"';
    if (!widget.accessibleName().isEmpty()) text += QStringLiteral(" [") + widget.accessibleName() + ']';
    return text;
}

// What a person would see cut sideways inside `root`: a shown widget standing past its parent's left or right edge
// (a parent clips its children, so the part past the edge is never drawn), a one-line label whose text is wider than
// the label, and a shown horizontal scroll bar that can move. Vertical overflow is a list's or a pane's own
// scrolling and is left alone.
inline QStringList horizontallyCutWidgets(const QWidget& root) {
    QStringList cut;
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&root) || child->isWindow()) continue;
        const QWidget* parent = child->parentWidget();
        if (parent == nullptr || child->width() == 0 || child->height() == 0) continue;
        // A widget wholly outside its parent (scrolled away, folded, slid out) shows nothing to cut.
        const QRect at = child->geometry();
        if (!at.intersects(parent->rect())) continue;
        if (at.left() < 0 || at.right() >= parent->width()) {
            cut << QStringLiteral("%1 at x %2..%3 in %4 of width %5")
                       .arg(describeWidget(*child))
                       .arg(at.left())
                       .arg(at.right())
                       .arg(describeWidget(*parent))
                       .arg(parent->width());
        }
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            if (!label->wordWrap() && label->textFormat() != Qt::RichText && !label->text().isEmpty() &&
                !label->text().contains('\n') &&
                label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() + 1) {
                cut << QStringLiteral("%1 wider than its %2 px").arg(describeWidget(*label)).arg(label->contentsRect().width());
            }
        }
        if (const auto* bar = qobject_cast<const QScrollBar*>(child)) {
            if (bar->orientation() == Qt::Horizontal && bar->maximum() > bar->minimum()) {
                cut << QStringLiteral("a horizontal scroll bar in %1").arg(describeWidget(*parent));
            }
        }
    }
    return cut;
}

// Shows `root` in `window` on `screen`, kept on it as the application keeps a window; answers a guard that takes the
// root back out of the window (hidden, without a parent) before the window goes, so a fixture keeps owning it.
using LentRootView = std::unique_ptr<QWidget, void (*)(QWidget*)>;
inline LentRootView showOnScreen(LumenvaleHostWindow& window, QScreen& screen, QWidget& root) {
    // Within the screen before it shows, so the window system finds it on that screen and on no neighbour.
    window.setScreen(&screen);
    window.resize(window.size().boundedTo(screen.availableGeometry().size()));
    window.move(screen.availableGeometry().topLeft());
    window.setRootView(&root);
    window.show();
    window.fitIntoScreen();
    return LentRootView(&root, [](QWidget* lent) {
        lent->hide();
        lent->setParent(nullptr);
    });
}

}  // namespace lumenvale::testing
