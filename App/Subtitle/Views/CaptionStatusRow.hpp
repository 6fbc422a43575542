#pragma once
#include "App/Subtitle/Views/CaptionRow.hpp"

class QHBoxLayout;
class QVariantAnimation;
class QToolButton;

namespace lumenvale {

class CaptionTextView;

// The translation status line with its retry button, full (wrapping, 28 px button) or compact (one line cut at the
// tail, 20 px button, a reserved height that folds to nothing and fades when there is nothing to report).
class CaptionStatusRow final : public CaptionRow {
public:
    static constexpr int fullButtonSide = 28;
    static constexpr int compactButtonSide = 20;
    static constexpr int fadeMilliseconds = 180;

    CaptionStatusRow(CaptionRowPlan::Kind kind, QWidget* parent = nullptr);

    void apply(const CaptionRowPlan& plan, const CaptionRowContext& context) override;

    CaptionTextView* textView() const { return text_; }
    QToolButton* retryButton() const { return retry_; }
    double statusFontSize() const { return fontSize_; }
    bool reserved() const { return reserve_; }
    double opacity() const { return opacity_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    void setOpacity(double opacity);
    bool compact() const { return kind() == CaptionRowPlan::Kind::compactStatus; }

    QHBoxLayout* layout_;
    CaptionTextView* text_;
    QToolButton* retry_;
    QVariantAnimation* fade_ = nullptr;
    QString statusText_;
    QColor statusColor_;
    double opacity_ = 1;
    std::function<void()> retryAction_;
    double fontSize_ = 0;
    double reservedHeight_ = 0;
    bool reserve_ = true;
    bool applied_ = false;
};

}  // namespace lumenvale
