#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Words/VocabularyDictionaryProvider.hpp"
#include "App/Words/VocabularyPronunciationSource.hpp"

namespace lumenvale {

// The vocabulary pane's default dictionary (a grid of seven buttons, four to a row) and default pronunciation
// (four cards, each an American button with a British pill laid over its trailing end). It keeps no choice of its
// own: a click reports the value, and the pane redraws it from the preferences. Tab reaches it; the arrow keys move
// a ring from choice to choice (the dictionaries, then each card's American and British voice) and Space or Return
// chooses the one in the ring. A screen reader reads the choices as radio buttons.
class VocabularyPreferencesPanel final : public QWidget, public AccessibleControl {
public:
    struct Actions {
        std::function<void(VocabularyDictionaryProvider)> chooseDictionary;
        std::function<void(VocabularyPronunciationSource)> choosePronunciation;
    };

    explicit VocabularyPreferencesPanel(Actions actions, QWidget* parent = nullptr);

    void setSelection(VocabularyDictionaryProvider dictionary, VocabularyPronunciationSource pronunciation);

    // Click targets, in this widget's coordinates (card index: 0 有道, 1 Cambridge, 2 Collins, 3 Oxford).
    QRectF dictionaryButtonRect(std::size_t index) const;
    QRectF cardRect(std::size_t index) const;
    QRectF britishButtonRect(std::size_t index) const;

    struct Target {
        std::optional<VocabularyDictionaryProvider> dictionary;
        std::optional<VocabularyPronunciationSource> pronunciation;
        bool operator==(const Target&) const = default;
    };
    // What a click at `point` would choose; the British pill lies over its card.
    Target targetAt(QPointF point) const;
    QString toolTipAt(QPointF point) const;

    // The choices in keyboard order: the seven dictionaries, then per card its American and British voice.
    static constexpr int choiceCount = 7 + 8;
    Target choice(int index) const;
    QRectF choiceRect(int index) const;
    int keyboardChoice() const { return keyboardChoice_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    int accessibleItemCount() const override { return choiceCount; }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { pressAccessibleItem(keyboardChoice_); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double sectionTitleHeight() const;
    double pronunciationTop() const;

    Actions actions_;
    VocabularyDictionaryProvider dictionary_ = VocabularyDictionaryProvider::youdaoEnglishChinese;
    VocabularyPronunciationSource pronunciation_ = VocabularyPronunciationSource::youdaoUS;
    Target pressed_;
    int keyboardChoice_ = 0;
};

}  // namespace lumenvale
