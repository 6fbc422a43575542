#pragma once
#include <QWidget>
#include <vector>

namespace lumenvale {

// Buttons side by side at the trailing edge when the width allows, else stacked in a column at the trailing edge;
// 8 px between them either way. Its height follows its width.
class DiagnosticsButtonGroup final : public QWidget {
public:
    // The group takes the buttons.
    explicit DiagnosticsButtonGroup(const std::vector<QWidget*>& buttons, QWidget* parent = nullptr);

    bool isStacked() const { return isStacked(width()); }
    const std::vector<QWidget*>& buttons() const { return buttons_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int spacing = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isStacked(int width) const;
    int rowWidth() const;
    void place();

    std::vector<QWidget*> buttons_;
};

}  // namespace lumenvale
