#pragma once
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "App/History/HistoryWordStats.hpp"
#include "App/History/HistoryWordStatsNavigationDirection.hpp"
#include "Core/Runtime/Subscription.hpp"

namespace lumenvale {

class HistoryDetail;

// The word-statistics inspector's panel. The pane hands it the statistics and their state and the actions that
// move through a word's occurrences; what the panel draws of them belongs to the panel. GUI thread only.
class HistoryWordStatsPanel final : public QWidget {
    Q_OBJECT

public:
    struct Arguments {
        std::optional<HistoryWordStats> stats;
        // No statistics yet for a saved recording with text: a build is on its way.
        bool isLoading = false;
        bool isLive = false;
        bool hasSourceText = false;
        std::optional<std::string> activeNavigationKey;
        std::optional<int> activeNavigationCursor;
        std::function<void()> onClose;
        std::function<void(const HistoryWordStats::VocabularyEntry&, HistoryWordStatsNavigationDirection)>
            onVocabularyNavigate;
        std::function<void(const HistoryWordStats::VocabularyEntry&)> onVocabularyClear;
    };

    explicit HistoryWordStatsPanel(QWidget* parent = nullptr);

    // The panel of a detail pane, kept in step with the pane's statistics and occurrence focus; `close` hides the
    // inspector.
    static HistoryWordStatsPanel* forDetail(HistoryDetail& detail, std::function<void()> close, QWidget* parent);
    // The arguments the pane gives its panel now.
    static Arguments arguments(HistoryDetail& detail, std::function<void()> close);

    const Arguments& currentArguments() const { return arguments_; }
    void setArguments(Arguments arguments);

private:
    Arguments arguments_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
