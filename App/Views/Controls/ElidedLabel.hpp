#pragma once
#include <QLabel>

namespace lumenvale {

// A one-line plain-text label that shows as much of its text as its width holds, ending in "…" where it cuts, and
// asks for no width of its own: on a small screen or at a large scale it gives way instead of pushing its
// neighbours out. The whole text stays its accessible name.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Where `text` does not fit, `shorter` stands in for it when given (the part that must be seen), elided in turn.
    void setFullText(const QString& text, const QString& shorter = {});
    const QString& fullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString full_;
    QString shorter_;
};

}  // namespace lumenvale
