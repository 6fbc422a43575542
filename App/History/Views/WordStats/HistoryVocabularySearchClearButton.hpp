#pragma once
#include <QAbstractButton>

namespace lumenvale {

// The clear button of the vocabulary search field.
class HistoryVocabularySearchClearButton final : public QAbstractButton {
public:
    explicit HistoryVocabularySearchClearButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
