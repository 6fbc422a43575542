#pragma once
#include <QWidget>
#include <functional>

class QLineEdit;

namespace lumenvale {

class PaintedAreaButton;

// The field that adds a word to the shown list: a plus, the text field and the add button, which is dimmed and
// inert while the typed text holds no word. Return in the field adds as the button does; the button ("添加") is a
// control of its own for the keyboard and screen readers.
class VocabularyAddField final : public QWidget {
public:
    struct Actions {
        std::function<void(const QString&)> edited;
        std::function<void()> add;
    };

    explicit VocabularyAddField(Actions actions, QWidget* parent = nullptr);

    void setContent(const QString& text, const QString& placeholder, bool canAdd);
    QLineEdit* field() const { return field_; }
    bool canAdd() const { return canAdd_; }
    QRectF addButtonRect() const;
    PaintedAreaButton* addButton() const { return addButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Actions actions_;
    QLineEdit* field_;
    PaintedAreaButton* addButton_;
    bool canAdd_ = false;
};

}  // namespace lumenvale
