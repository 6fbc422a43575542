#pragma once
#include <QWidget>

namespace lumenvale {

// What the detail column shows without a listed recording to show: a waveform symbol, "选择一条录音" and a hint.
class HistoryDetailPlaceholder final : public QWidget {
public:
    explicit HistoryDetailPlaceholder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
