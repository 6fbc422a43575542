#pragma once
#include <QObject>
#include <QPointer>

class QScreen;

namespace lumenvale {

// Which screen a request to show a window came from: the screen of the window the person last pressed or typed in
// (one of the application's windows, its menus, its status icon), else the screen under the pointer, else the
// primary one. Follows the input through an event filter on the application. GUI thread only.
class QtAskingScreen final : public QObject {
public:
    QtAskingScreen();

    QScreen* screen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QScreen> lastInput_;
};

}  // namespace lumenvale
