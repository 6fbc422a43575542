#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Look/SrgbColor.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Shared/SubtitleTranslationStatusViewState.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One line of text in a caption row.
struct CaptionLinePlan {
    std::string text;
    bool streaming = false;  // revealed word by word (a live source sentence)
    double fontSize = 0;
    bool semibold = false;   // semibold source text; medium translation text otherwise
    SrgbColor color;
    double opacity = 1;
    double lineSpacing = 0;  // extra points between wrapped lines

    friend bool operator==(const CaptionLinePlan&, const CaptionLinePlan&) = default;
};

// One row of a caption list, as the renderers decide it from a display frame and the caption settings.
struct CaptionRowPlan {
    enum class Kind { message, striped, fullStatus, compactStatus };

    Kind kind = Kind::striped;
    std::string key;  // reuse identity within its list
    std::vector<CaptionLinePlan> lines;
    bool isCurrent = false;   // the strong stripe
    double bottomSpacing = 0;
    bool reserve = false;     // a compact status row that takes room and shows
    bool alignsWithCaptions = false;  // a message row whose text starts where the captions' text does
    // The newest sentence with its translation: when the two are taller than the room left for them, each shows its
    // newest lines, so neither is pushed out of view by the other.
    bool keepsTail = false;
    SubtitleTranslationStatusViewState status;

    friend bool operator==(const CaptionRowPlan&, const CaptionRowPlan&) = default;
};

// What the caption lists of the subtitle window show: the source column, the translation column and the bilingual
// comparison, each as rows in order.
namespace SubtitleCaptionRowPlanner {

constexpr double minimumBottomInset = 20;

double bottomInset(const SubtitleCaptionSettingsViewState& settings);
// Sizes of the status rows for a translation font size.
double compactStatusFontSize(double translationFontSize);
double compactStatusHeight(double translationFontSize);
double retryIconSize(double statusFontSize);

}  // namespace SubtitleCaptionRowPlanner

// Which rows of a caption list an update may have changed.
struct CaptionRowChanges {
    bool all = true;                // any row: the first update, other settings
    std::vector<std::size_t> rows;  // otherwise these positions, ascending, every one past the settled rows included
};

// The rows of one caption list, kept from frame to frame. A frame shares the chunks of its settled rows with the
// frame before, so an update plans again only the settled rows the two do not share, the ones that become or stop
// being the newest or whose preview translation changes (found by their key, not by a scan), and the rows after
// the settled ones (live tail, partial, status): it costs what changed, not the length of the session.
// Main thread only.
class CaptionRowPlanList {
public:
    // The source column, the translation column, or the bilingual comparison.
    enum class Column { source, translation, bilingual };

    explicit CaptionRowPlanList(Column column) : column_(column) {}

    void update(const LiveCaptionDisplayFrame& frame, const SubtitleCaptionSettingsViewState& settings);
    const std::vector<CaptionRowPlan>& rows() const { return rows_; }
    // What the last update changed against the one before.
    const CaptionRowChanges& changes() const { return changes_; }

    // One update of a new list: the frame's rows, planned whole.
    static std::vector<CaptionRowPlan> planned(Column column, const LiveCaptionDisplayFrame& frame,
                                               const SubtitleCaptionSettingsViewState& settings);

private:
    // The settled rows' positions by preview key, those with an empty key left out.
    using PositionsByKey = std::unordered_map<std::string, std::vector<std::size_t>>;

    struct Ghost {
        std::string text;  // the preview translation shown on its rows; empty when none is
        std::string key;   // the normalized key of the preview's source

        friend bool operator==(const Ghost&, const Ghost&) = default;
    };

    // The settled segment rows of the list: the merged ones when the comparison merges rows.
    const ChunkedList<LiveCaptionDisplaySegment>& settledRows(const LiveCaptionDisplayFrame& frame) const;
    const std::vector<LiveCaptionDisplaySegment>& liveTailRows(const LiveCaptionDisplayFrame& frame) const;
    // Keeps `byKey` on the rows of `now`, given the positions changed since `before`.
    static void reindex(PositionsByKey& byKey, const ChunkedList<LiveCaptionDisplaySegment>& before,
                        const ChunkedList<LiveCaptionDisplaySegment>& now, const std::vector<std::size_t>& changed);
    // Whether the preview stands in for the translation of any row shown.
    bool ghostShown(const LiveCaptionDisplayFrame& frame, const std::string& key) const;
    void addRowsOfKey(std::vector<std::size_t>& positions, const std::string& key, std::size_t count) const;
    CaptionRowPlan settledPlan(const LiveCaptionDisplayFrame& frame, std::size_t index) const;
    void appendTailPlans(const LiveCaptionDisplayFrame& frame);

    Column column_;
    std::optional<SubtitleCaptionSettingsViewState> settings_;
    std::vector<CaptionRowPlan> rows_;
    std::size_t settledCount_ = 0;  // rows_ begins with the settled rows' plans
    CaptionRowChanges changes_;
    // What the settled rows' plans were made from.
    ChunkedList<LiveCaptionDisplaySegment> settled_;  // the source rows (the translation column's preview too)
    ChunkedList<std::string> translations_;           // the translation column's
    std::optional<std::size_t> newest_;               // the settled row planned as the newest one
    Ghost ghost_;
    bool compact_ = false;                            // the compact status row shows
    PositionsByKey byKey_;                            // of settled_, for the preview
};

}  // namespace lumenvale
