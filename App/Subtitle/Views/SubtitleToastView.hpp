#pragma once
#include <QVariantAnimation>
#include <QWidget>
#include <optional>
#include <string>

namespace lumenvale {

// The notice in the middle of the subtitle window: a symbol, and a text under it when the toast has a message.
// It scales up from 0.88 while fading in, and fades out the same way; it never takes a click.
class SubtitleToastView final : public QWidget {
public:
    explicit SubtitleToastView(QWidget* parent = nullptr);

    // Shows (or keeps showing) the toast with this content, or lets it go.
    void present(bool shown, const std::string& icon, const std::optional<std::string>& message);
    // Jumps to the end of a running transition.
    void settle();
    bool isPresented() const { return presented_; }
    const std::optional<std::string>& message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(double target, int milliseconds, QEasingCurve curve);

    bool presented_ = false;
    std::string icon_ = "doc.on.doc.fill";
    std::optional<std::string> message_;
    double progress_ = 0;
    QVariantAnimation transition_;
};

}  // namespace lumenvale
