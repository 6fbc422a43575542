#pragma once
#include <QWidget>
#include <functional>

class QLineEdit;

namespace lumenvale {

// The field that adds a word to the shown list: a plus, the text field and the add button, which is dimmed and
// inert while the typed text holds no word. Return in the field adds as the button does.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Actions actions_;
    QLineEdit* field_;
    bool canAdd_ = false;
    bool pressed_ = false;
};

}  // namespace lumenvale
