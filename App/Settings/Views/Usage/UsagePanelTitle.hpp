#pragma once
#include <QWidget>

namespace lumenvale {

// The two-line title of a usage card header: the card's name over one line that describes what it shows.
class UsagePanelTitle final : public QWidget {
public:
    UsagePanelTitle(const QString& title, double subtitleMinimumScale, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    const QString& subtitle() const { return subtitle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double titleSize = 13.5;
    static constexpr double subtitleSize = 11.5;
    static constexpr double spacing = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString subtitle_;
    double subtitleMinimumScale_;
};

}  // namespace lumenvale
