#pragma once
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/History/WordStats/HistoryWordStats.hpp"

namespace lumenvale {

// The forms of a lemma with their counts, hanging below the word button; takes no focus and no clicks.
class HistoryWordFormsPopover final : public QWidget {
public:
    explicit HistoryWordFormsPopover(const HistoryWordStats::VocabularyEntry& entry, QWidget* parent);

    static constexpr int popoverWidth = 180;
    const std::vector<std::pair<std::string, int>>& shownForms() const { return forms_; }
    const std::optional<std::string>& moreText() const { return more_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<std::string, int>> forms_;
    std::optional<std::string> more_;
};

}  // namespace lumenvale
