#pragma once
#include <vector>

#include "App/Subtitle/Views/CaptionRow.hpp"

class QVBoxLayout;

namespace lumenvale {

class CaptionTextView;

// A caption row: its lines indented past the accent stripe (or, for a message row, unindented without a stripe),
// with its bottom spacing under them.
class CaptionStripedRow final : public CaptionRow {
public:
    CaptionStripedRow(CaptionRowPlan::Kind kind, QWidget* parent = nullptr);

    void apply(const CaptionRowPlan& plan, const CaptionRowContext& context) override;
    void setReviewing(bool reviewing) override;
    void setTailRoom(int room) override;

    bool isCurrent() const { return isCurrent_; }
    double stripeOpacity() const;
    const std::vector<CaptionTextView*>& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitTail();

    QVBoxLayout* layout_;
    std::vector<CaptionTextView*> lines_;
    std::vector<bool> streaming_;
    bool isCurrent_ = false;
    bool reviewing_ = false;
    bool keepsTail_ = false;
    int tailRoom_ = 0;
};

}  // namespace lumenvale
