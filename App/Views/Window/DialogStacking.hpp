#pragma once
#include <QObject>

class QWidget;

namespace lumenvale {

// Message boxes, file panels and other dialogs come up above the application's kept-on-top windows and active:
// a dialog under the floating subtitle window is one the person never sees while the program waits on it.
// Installed as an application event filter; GUI thread only.
class DialogStacking final : public QObject {
public:
    // A top-level dialog that is about to be mapped; tooltips, menus and the application's own windows are not.
    static bool isDialog(const QWidget& widget);
    // Whether a shown window of the application stays above the others.
    static bool anyWindowKeptAbove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumenvale
