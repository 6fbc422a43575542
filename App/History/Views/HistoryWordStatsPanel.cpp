/*
 * Keeps the panel supplied with a snapshot of what its detail pane knows. A change signal from the
 * pane or from its statistics model rebuilds the whole Arguments value, and setArguments stores it
 * and asks for a repaint, so nothing is patched field by field. The actions inside that value run
 * the other way, into the inspector model.
 */
#include "App/History/Views/HistoryWordStatsPanel.hpp"

#include "App/History/HistoryDetail.hpp"

namespace lumenvale {

HistoryWordStatsPanel::HistoryWordStatsPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void HistoryWordStatsPanel::setArguments(Arguments arguments) {
    arguments_ = std::move(arguments);
    update();
}

HistoryWordStatsPanel::Arguments HistoryWordStatsPanel::arguments(HistoryDetail& detail, std::function<void()> close) {
    HistoryWordStatsInspectorModel& model = detail.wordStats();
    const bool live = detail.row().live;
    const bool hasSourceText = !detail.transcriptPayload().sourceText.empty();
    // Loading holds only for a saved row that has source text but no statistics yet. The two
    // vocabulary actions hold the model by reference, so they must not be called once the detail
    // is gone.
    return {
        .stats = model.wordStats(),
        .isLoading = !live && hasSourceText && !model.wordStats(),
        .isLive = live,
        .hasSourceText = hasSourceText,
        .activeNavigationKey = model.activeWordJumpKey(),
        .activeNavigationCursor = model.activeNavigationCursor(),
        .onClose = std::move(close),
        .onVocabularyNavigate =
            [&model](const HistoryWordStats::VocabularyEntry& entry, HistoryWordStatsNavigationDirection direction) {
                model.focusOccurrence(HistoryWordStatsInspectorModel::vocabularyKey(entry), entry.occurrences,
                                      direction);
            },
        .onVocabularyClear =
            [&model](const HistoryWordStats::VocabularyEntry& entry) {
                model.clearOccurrenceFocus(HistoryWordStatsInspectorModel::vocabularyKey(entry));
            },
    };
}

HistoryWordStatsPanel* HistoryWordStatsPanel::forDetail(HistoryDetail& detail, std::function<void()> close,
                                                        QWidget* parent) {
    auto* panel = new HistoryWordStatsPanel(parent);
    const auto refresh = [panel, &detail, close] { panel->setArguments(arguments(detail, close)); };
    panel->subscriptions_.push_back(detail.changed.connect(refresh));
    panel->subscriptions_.push_back(detail.wordStats().changed.connect(refresh));
    // Both signals share this one refresh; calling it here fills the panel before either has
    // fired.
    refresh();
    return panel;
}

}  // namespace lumenvale
