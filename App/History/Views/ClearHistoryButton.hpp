#pragma once
#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace lumenvale {

// The sidebar footer's delete button: a trash symbol, with the number of recordings it acts on when there are
// any. With a count of 0 it stands for clearing the whole history. Never disabled.
class ClearHistoryButton final : public QAbstractButton {
public:
    ClearHistoryButton(int count, std::function<void()> action, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    bool isHovered() const { return hover_; }

    struct Look {
        QColor label;
        QColor fill;
        QColor border;
        double horizontalPadding;
    };
    static Look look(int count, bool hovered);
    static QString toolTipText(int count);

    QSize sizeHint() const override;

    static constexpr double height = 24;
    static constexpr double cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString countText() const;

    int count_;
    bool hover_ = false;
};

}  // namespace lumenvale
