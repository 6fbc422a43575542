#pragma once
#include <QAbstractButton>
#include <QString>

namespace lumenvale {

// A sentence's start time in the transcript's gutter; hovered while a recording is loaded it turns into a play
// button for that sentence, as it is while Tab has put the keyboard on it. Without loaded audio it is disabled and
// keeps showing the time.
class TimestampPlaybackChip final : public QAbstractButton {
public:
    TimestampPlaybackChip(const QString& timeText, int width, QWidget* parent = nullptr);

    QString timeText() const { return timeText_; }
    // The play symbol is drawn (rather than the time).
    bool showsPlaySymbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString timeText_;
};

}  // namespace lumenvale
