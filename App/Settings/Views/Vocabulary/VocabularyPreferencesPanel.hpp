#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "App/Words/VocabularyDictionaryProvider.hpp"
#include "App/Words/VocabularyPronunciationSource.hpp"

namespace lumenvale {

// The vocabulary pane's default dictionary (a grid of seven buttons, four to a row) and default pronunciation
// (four cards, each an American button with a British pill laid over its trailing end). It keeps no choice of its
// own: a click reports the value, and the pane redraws it from the preferences.
class VocabularyPreferencesPanel final : public QWidget {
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

protected:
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
};

}  // namespace lumenvale
