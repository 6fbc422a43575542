#pragma once
#include <QString>
#include <QWidget>

namespace lumenvale {

// One key of a shortcut drawn as a keyboard cap: a 32 × 32 square for a single character or "...", wider with
// 10 px insets for a longer name.
class KeyCapView final : public QWidget {
public:
    KeyCapView(const QString& text, bool isHighlighted, bool isLocked, QWidget* parent = nullptr);

    void setCap(const QString& text, bool isHighlighted, bool isLocked);
    QString text() const { return text_; }
    bool isHighlighted() const { return highlighted_; }
    bool isLocked() const { return locked_; }
    bool isCompact() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int side = 32;
    static constexpr int wideInset = 10;
    static constexpr double cornerRadius = 8;
    static constexpr double fontSize = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont capFont() const;

    QString text_;
    bool highlighted_;
    bool locked_;
};

}  // namespace lumenvale
