#pragma once
#include <QPointer>
#include <QWidget>

namespace lumenvale {

// The band across the top of the subtitle window, 46 high. While the chrome is shown it draws its black backdrop
// (top corners rounded like the window, a faint line along the bottom) under the toolbar and takes clicks;
// otherwise it is a clear strip the mouse passes through.
class SubtitleToolbarBand final : public QWidget {
public:
    explicit SubtitleToolbarBand(QWidget* parent = nullptr);

    void setPresented(bool presented);
    bool isPresented() const { return presented_; }
    // The toolbar the band hosts while presented; the band owns it.
    void setToolbar(QWidget* toolbar);
    QWidget* toolbar() const { return toolbar_; }

    static constexpr int height = 46;
    static constexpr double cornerRadius = 24;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool presented_ = false;
    QPointer<QWidget> toolbar_;
};

}  // namespace lumenvale
