#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QTextDocument;
class QTextEdit;
class QVariantAnimation;

namespace lumenvale {

class TimestampPlaybackChip;

// One row of the history transcript: an optional timestamp chip in the gutter, the accent bar, the sentence and,
// in the bilingual presentation, its translation below; highlighted with an accent background when active. Heights
// come from measure(), which lays the texts out exactly as the row does, so a list can place rows it has not built.
class HistoryTranscriptRowView final : public QWidget {
public:
    struct Line {
        int sentenceIndex = 0;
        QString primary;
        QString secondary;  // the translation; empty shows none
        std::optional<QString> chipTime;
        double secondaryFontSize = 14;
        double secondaryLineSpacing = 5;
        double textSpacing = 9;  // between the sentence and its translation
        double barInset = 2;
    };
    // What changes without a new layout, except `caret`, which adds text.
    struct State {
        bool isActive = false;
        bool isPast = false;
        bool chipEnabled = false;
        bool caret = false;
        // UTF-16 range of the coloured word in `primary`.
        std::optional<std::pair<int, int>> focusedRange;

        friend bool operator==(const State&, const State&) = default;
    };

    static constexpr int gutterWidth = 40;
    static constexpr int gutterSpacing = 8;
    static constexpr int textLeadingPadding = 14;
    static constexpr int verticalPadding = 8;

    HistoryTranscriptRowView(Line line, State state, int width, std::function<void(int)> playSentence,
                             QWidget* parent = nullptr);

    // The row's height at `width` (the text column without the view's padding).
    static int measure(const Line& line, bool caret, int width);

    const Line& line() const { return spec_; }
    const State& state() const { return state_; }
    void setState(const State& state);
    TimestampPlaybackChip* chip() const { return chip_; }
    QTextEdit* primaryText() const { return primary_; }
    QTextEdit* secondaryText() const { return secondary_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The texts are laid out again at every new width, so they wrap inside the row and stack without gaps.
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRow();

    Line spec_;
    State state_;
    TimestampPlaybackChip* chip_ = nullptr;
    QTextEdit* primary_ = nullptr;
    QTextEdit* secondary_ = nullptr;
    double highlight_ = 0;  // 0 … 1, animated
    QVariantAnimation* highlightAnimation_ = nullptr;
};

}  // namespace lumenvale
