#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <string>

namespace lumenvale {

// A permission's state as a tinted capsule: the symbol and the text on one line, 24 px high, exactly as wide as its
// content (a row never squeezes it). Its tooltip is the text.
class PermissionStatusBadge final : public QWidget {
public:
    PermissionStatusBadge(const QString& title, std::string systemImage, const QColor& tint,
                          QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const std::string& systemImage() const { return systemImage_; }
    const QColor& tint() const { return tint_; }

    QSize sizeHint() const override;

    static constexpr double fontSize = 12;
    static constexpr double symbolSize = 12;
    static constexpr double spacing = 4;
    static constexpr double horizontalPadding = 7;
    static constexpr int badgeHeight = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::string systemImage_;
    QColor tint_;
};

}  // namespace lumenvale
