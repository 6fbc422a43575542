#pragma once
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

namespace lumenvale {

// A small arc in the accent colour turning over a faint ring, while it is shown.
class ArcSpinner final : public QWidget {
public:
    explicit ArcSpinner(QWidget* parent = nullptr);

    static constexpr int side = 16;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation spin_;
    double angle_ = 0;
};

// What a view shows in its middle while its content is on its way: the spinner above a line of secondary text
// ("正在统计…", "正在载入录音…").
class LoadingIndicator final : public QWidget {
public:
    LoadingIndicator(const QString& text, double textSize, QWidget* parent = nullptr);

    QString text() const;
    const ArcSpinner& spinner() const { return *spinner_; }

private:
    ArcSpinner* spinner_;
    QLabel* label_;
};

}  // namespace lumenvale
