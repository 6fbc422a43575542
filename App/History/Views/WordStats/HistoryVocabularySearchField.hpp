#pragma once
#include <QWidget>
#include <memory>

#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"
#include "Core/Runtime/Executors/Executor.hpp"

class QLabel;
class QLineEdit;

namespace lumenvale {

class ElidedLabel;

// The search field: a label with the placeholder until clicked, then a text field; clear button and counter. Tab
// reaches it as one stop and hands the keyboard to its text field.
class HistoryVocabularySearchField final : public QWidget {
public:
    HistoryVocabularySearchField(HistoryWordStatsPanelModel& model, Executor& mainExecutor, QWidget* parent);

    void refresh();
    QLineEdit* textField() const { return edit_; }
    ElidedLabel* placeholderLabel() const { return label_; }
    QWidget* clearButton() const { return clear_; }
    QLabel* counter() const { return counter_; }

    static constexpr int height = 38;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginEditing(Qt::FocusReason reason = Qt::MouseFocusReason);

    HistoryWordStatsPanelModel& model_;
    Executor& mainExecutor_;
    ElidedLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QWidget* clear_ = nullptr;
    QLabel* counter_ = nullptr;
    // Shift+Tab left the text field: the stop before the field comes next, not the text field again.
    bool leavingBackward_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumenvale
