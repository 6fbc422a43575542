#pragma once
#include <QWidget>

namespace lumenvale {

// The capsule that says "收尾保存中" while a stopped session is being finished and saved.
class SubtitleStoppingPill final : public QWidget {
public:
    explicit SubtitleStoppingPill(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString text() const;

    static constexpr int height = 26;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
