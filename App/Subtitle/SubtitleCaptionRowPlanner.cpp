/*
 * Plans the rows of a caption list and keeps them from frame to frame. CaptionRowPlanList::update
 * compares a frame with the settled rows it kept, plans again those that differ or whose newest or
 * preview role changed, rebuilds the rows after them and records the positions touched. The free
 * functions each make one line or row, and settledPlan and appendTailPlans choose among them by
 * column. Both read members that update sets first (settings, preview, newest row, compact flag),
 * so they depend on its order of steps.
 */
#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"

namespace lumenvale {

namespace subtitle_caption_row_planner {

// The spacings are shares of the font size: 0.3 on a 20 point line adds 6 points between wrapped
// lines.
constexpr double settledLineSpacing = 0.3;
constexpr double sourceBlockLineSpacing = 0.34;
constexpr double translationLineSpacing = 0.36;
constexpr double ghostOpacity = 0.62;
constexpr double olderTranslationOpacity = 0.74;

// A live line takes the caller's spacing and stays at full opacity; `isNewestSettled` matters for
// settled lines only, where the older ones are dimmed.
CaptionLinePlan sourceLine(const std::string& text, bool live, bool isNewestSettled, double liveLineSpacing,
                           const SubtitleCaptionSettingsViewState& settings) {
    CaptionLinePlan line;
    line.text = text;
    line.streaming = live;
    line.fontSize = static_cast<double>(settings.sourceFontSize);
    line.semibold = true;
    line.color = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
    if (live) {
        line.lineSpacing = liveLineSpacing * line.fontSize;
    } else {
        line.opacity = isNewestSettled ? 1 : SubtitleCaptionStageModel::sourceSecondaryOpacity;
        line.lineSpacing = settledLineSpacing * line.fontSize;
    }
    return line;
}

CaptionLinePlan translationLine(const std::string& text, const SrgbColor& color, double opacity,
                                const SubtitleCaptionSettingsViewState& settings) {
    CaptionLinePlan line;
    line.text = text;
    line.fontSize = static_cast<double>(settings.translationFontSize);
    line.color = color;
    line.opacity = opacity;
    line.lineSpacing = translationLineSpacing * line.fontSize;
    return line;
}

CaptionRowPlan messageRow(CaptionLinePlan line) {
    CaptionRowPlan row;
    row.kind = CaptionRowPlan::Kind::message;
    // A fixed key is enough for the one plain message of a list; recognitionNoticeRow replaces it
    // because both rows can stand in the same list.
    row.key = "message";
    row.lines.push_back(std::move(line));
    row.bottomSpacing = SubtitleCaptionStageModel::captionRowSpacing;
    return row;
}

// The recogniser's notice below the live line: smaller than the captions and in amber, so it reads as about them.
CaptionRowPlan recognitionNoticeRow(const std::string& text, const SubtitleCaptionSettingsViewState& settings) {
    CaptionLinePlan line;
    line.text = text;
    // A source size of 40 gives 22; a size of 20 would give 11 and is lifted to 12.
    line.fontSize = std::max(12.0, std::round(static_cast<double>(settings.sourceFontSize) * 0.55));
    line.color = SrgbColor{1.0, 0.76, 0.3};
    line.lineSpacing = translationLineSpacing * line.fontSize;
    CaptionRowPlan row = messageRow(std::move(line));
    row.key = "recognitionNotice";
    row.alignsWithCaptions = true;
    return row;
}

CaptionRowPlan statusRow(CaptionRowPlan::Kind kind, const SubtitleTranslationStatusViewState& status, bool reserve,
                         double bottomSpacing) {
    CaptionRowPlan row;
    row.kind = kind;
    // appendTailPlans adds at most one status row to a list, so a key per kind keeps it unique.
    row.key = kind == CaptionRowPlan::Kind::fullStatus ? "status" : "compactStatus";
    row.status = status;
    row.reserve = reserve;
    row.bottomSpacing = bottomSpacing;
    return row;
}

// Needs both the flag and a text. update keeps the answer in compact_, which decides the gap below
// the last caption row as well as the status row's `reserve`.
bool compactStatusShown(const SubtitleTranslationStatusViewState& status) {
    return status.hasIncomplete && !status.text.empty();
}

// The preview stands in for the translation of the one row it was made from, and only while that row has none.
bool ghostAppliesTo(const LiveCaptionDisplaySegment& segment, const std::string& ghostSourceKey) {
    // The empty key is ruled out first, since it would otherwise match every untranslated row
    // whose own key is empty.
    return !ghostSourceKey.empty() && segment.normalizedSourceKey == ghostSourceKey && segment.translatedText.empty();
}

// A segment's row in the source column.
CaptionRowPlan sourceSegmentRow(const LiveCaptionDisplaySegment& segment, std::string key, bool isNewest,
                                double spacing, const SubtitleCaptionSettingsViewState& settings) {
    const bool live = segment.state == CaptionSegmentState::partial;
    CaptionRowPlan row;
    row.key = std::move(key);
    row.lines.push_back(sourceLine(segment.sourceText, live, isNewest, sourceBlockLineSpacing, settings));
    // The partial row is planned with isNewest false and becomes current through `live`.
    row.isCurrent = live || isNewest;
    row.bottomSpacing = spacing;
    return row;
}

// A segment's row in the bilingual comparison: the source line and its translation or the preview standing in.
CaptionRowPlan bilingualSegmentRow(const LiveCaptionDisplaySegment& segment, std::string key, bool isNewest,
                                   double spacing, const std::string& ghost, const std::string& ghostSourceKey,
                                   const SubtitleCaptionSettingsViewState& settings) {
    const bool live = segment.state == CaptionSegmentState::partial;
    const bool ghostApplies = !ghost.empty() && ghostAppliesTo(segment, ghostSourceKey);
    // Binds to one of two strings that outlive this call, so neither is copied.
    const std::string& shown = ghostApplies ? ghost : segment.translatedText;
    const bool current = live || isNewest;
    CaptionRowPlan row;
    row.key = std::move(key);
    row.lines.push_back(sourceLine(segment.sourceText, live, isNewest, 0, settings));
    if (!shown.empty()) {
        SrgbColor color = SubtitleCaptionStageModel::translationPrimaryColor(settings);
        double opacity = 1;
        // A current row shows its translation or preview in the translation colour at full
        // opacity. An older preview keeps that colour but fades to 0.62, while an older real
        // translation takes the source colour and its secondary opacity.
        if (!current && ghostApplies) {
            opacity = ghostOpacity;
        } else if (!current) {
            color = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
            opacity = SubtitleCaptionStageModel::sourceSecondaryOpacity;
        }
        CaptionLinePlan translation = translationLine(shown, color, opacity, settings);
        if (settings.swapCaptionOrder) {
            row.lines.insert(row.lines.begin(), std::move(translation));
        } else {
            row.lines.push_back(std::move(translation));
        }
    }
    row.isCurrent = current;
    // Only a row that holds both lines has room to divide between them; a lone source line leaves
    // this false.
    row.keepsTail = current && row.lines.size() > 1;
    row.bottomSpacing = spacing;
    return row;
}

// Line `index` of the translation column; `last` is the column's last line, the preview when `ghostRow`.
CaptionRowPlan translationColumnRow(const std::string& text, std::size_t index, bool last, bool ghostRow,
                                    bool compact, const SubtitleCaptionSettingsViewState& settings) {
    // The preview is the last row yet not the newest translation: it counts as current but is
    // drawn at 0.62 instead of 1.
    const bool newest = !ghostRow && last;
    const double opacity = ghostRow ? ghostOpacity : newest ? 1.0 : olderTranslationOpacity;
    CaptionRowPlan row;
    // Keyed by position, so a preview after five settled rows is "i:5", the same key the sixth
    // settled translation gets when it takes that place.
    row.key = "i:" + std::to_string(index);
    row.lines.push_back(translationLine(text, SubtitleCaptionStageModel::translationPrimaryColor(settings), opacity,
                                        settings));
    row.isCurrent = last;
    // Only the last row goes without a gap, and it too gets one when the compact status shows
    // below it.
    row.bottomSpacing = !last || compact ? SubtitleCaptionStageModel::captionRowSpacing : 0;
    return row;
}

// The positions of `now` that differ from `before`, ascending, those past `before`'s end included.
template <class T>
std::vector<std::size_t> changedPositions(const ChunkedList<T>& before, const ChunkedList<T>& now) {
    // Runs of shared chunks are skipped. Elements in the other runs are still compared one by one,
    // because an unshared chunk can hold equal elements.
    std::vector<std::size_t> changed;
    now.forEachUnsharedRun(before, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (!(now[i] == before[i])) changed.push_back(i);
        }
    });
    // Positions that `now` lost are not reported: going from 5 elements to 3 says nothing of 3 and
    // 4, so callers handle a shrunken end themselves.
    for (std::size_t i = std::min(before.size(), now.size()); i < now.size(); ++i) changed.push_back(i);
    return changed;
}

}  // namespace subtitle_caption_row_planner

namespace planner = subtitle_caption_row_planner;

double SubtitleCaptionRowPlanner::bottomInset(const SubtitleCaptionSettingsViewState& settings) {
    return std::max(static_cast<double>(settings.subtitleBottomPadding), minimumBottomInset);
}

double SubtitleCaptionRowPlanner::compactStatusFontSize(double translationFontSize) {
    // A translation size of 30 gives 18; a size of 15 would give 9 and is lifted to 11. The height
    // and icon size below have floors of the same sort.
    return std::max(0.6 * translationFontSize, 11.0);
}

double SubtitleCaptionRowPlanner::compactStatusHeight(double translationFontSize) {
    return std::max(0.9 * translationFontSize, 16.0);
}

double SubtitleCaptionRowPlanner::retryIconSize(double statusFontSize) { return std::max(0.72 * statusFontSize, 10.0); }

std::vector<CaptionRowPlan> CaptionRowPlanList::planned(Column column, const LiveCaptionDisplayFrame& frame,
                                                        const SubtitleCaptionSettingsViewState& settings) {
    // A new list has no settings yet, so this one update plans every row; the rows can be moved
    // out because the list ends here.
    CaptionRowPlanList list(column);
    list.update(frame, settings);
    return std::move(list.rows_);
}

const ChunkedList<LiveCaptionDisplaySegment>& CaptionRowPlanList::settledRows(
    const LiveCaptionDisplayFrame& frame) const {
    // Reads settings_, which must hold a value: update stores the new settings before its first
    // call. Only the comparison can use merged rows.
    const bool merged = column_ == Column::bilingual && settings_->mergeBilingualRows;
    return merged ? frame.mergedBilingualSourceTail : frame.sourceTextTail;
}

const std::vector<LiveCaptionDisplaySegment>& CaptionRowPlanList::liveTailRows(
    const LiveCaptionDisplayFrame& frame) const {
    const bool merged = column_ == Column::bilingual && settings_->mergeBilingualRows;
    return merged ? frame.mergedBilingualLiveTailRows : frame.liveTailRows;
}

void CaptionRowPlanList::reindex(PositionsByKey& byKey, const ChunkedList<LiveCaptionDisplaySegment>& before,
                                 const ChunkedList<LiveCaptionDisplaySegment>& now,
                                 const std::vector<std::size_t>& changed) {
    // Looks up the old key in `before`, so reindex has to run while the caller still holds the
    // former rows.
    const auto remove = [&](std::size_t i) {
        const std::string& key = before[i].normalizedSourceKey;
        if (key.empty()) return;
        const auto found = byKey.find(key);
        if (found == byKey.end()) return;
        std::vector<std::size_t>& positions = found->second;
        if (const auto at = std::find(positions.begin(), positions.end(), i); at != positions.end()) {
            positions.erase(at);
        }
        // Keys without rows are dropped, so the map does not grow with every key once seen.
        if (positions.empty()) byKey.erase(found);
    };
    // The old key goes before the new one is added, since the two may be equal. A position can
    // then move to the end of its key's list, so these lists are not sorted.
    for (const std::size_t i : changed) {
        if (i < before.size()) remove(i);
        if (const std::string& key = now[i].normalizedSourceKey; !key.empty()) byKey[key].push_back(i);
    }
    // Rows beyond the new end are absent from `changed`; left in the index they would make
    // ghostShown read past the end of the frame's rows.
    for (std::size_t i = now.size(); i < before.size(); ++i) remove(i);
}

// Valid for the translation column, where byKey_ indexes frame.sourceTextTail, and only after
// reindex has brought it up to this frame.
bool CaptionRowPlanList::ghostShown(const LiveCaptionDisplayFrame& frame, const std::string& key) const {
    if (frame.ghostTranslationText.empty()) return false;
    const auto applies = [&key](const LiveCaptionDisplaySegment& segment) {
        return planner::ghostAppliesTo(segment, key);
    };
    if (frame.livePartialRow && applies(*frame.livePartialRow)) return true;
    if (std::any_of(frame.liveTailRows.begin(), frame.liveTailRows.end(), applies)) return true;
    const auto found = key.empty() ? byKey_.end() : byKey_.find(key);
    if (found == byKey_.end()) return false;
    // The index knows keys only, so whether a row still lacks its translation is checked here.
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](std::size_t i) { return applies(frame.sourceTextTail[i]); });
}

void CaptionRowPlanList::addRowsOfKey(std::vector<std::size_t>& positions, const std::string& key,
                                      std::size_t count) const {
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        for (const std::size_t i : found->second) {
            // Positions may repeat ones already in the list; update sorts and removes duplicates
            // afterwards.
            if (i < count) positions.push_back(i);
        }
    }
}

CaptionRowPlan CaptionRowPlanList::settledPlan(const LiveCaptionDisplayFrame& frame, std::size_t index) const {
    const SubtitleCaptionSettingsViewState& settings = *settings_;
    // False for every row when newest_ is empty, which is the case when a live, partial or preview
    // row follows the settled ones.
    const bool isNewest = newest_ == index;
    switch (column_) {
        case Column::source: {
            const LiveCaptionDisplaySegment& segment = frame.sourceTextTail[index];
            // The prefixes "s:" and "t:" and the plain key "partial" keep settled, live tail and
            // partial rows apart within one list.
            return planner::sourceSegmentRow(segment, "s:" + segment.id.uuidString(), isNewest,
                                             isNewest ? 0 : SubtitleCaptionStageModel::captionRowSpacing, settings);
        }
        case Column::bilingual: {
            const LiveCaptionDisplaySegment& segment = settledRows(frame)[index];
            // The newest row ends the captions, so it needs a gap below only when the compact
            // status follows visibly.
            const double lastSpacing = compact_ ? SubtitleCaptionStageModel::captionRowSpacing : 0;
            return planner::bilingualSegmentRow(segment, "s:" + segment.id.uuidString(), isNewest,
                                                isNewest ? lastSpacing : SubtitleCaptionStageModel::captionRowSpacing,
                                                ghost_.text, ghost_.key, settings);
        }
        case Column::translation:
            return planner::translationColumnRow(frame.translationTail[index], index, isNewest, false, compact_,
                                                 settings);
    }
    return {};
}

// Expects rows_ to hold just the settled plans and settledCount_ to be their number; everything
// after them is made anew on each update.
void CaptionRowPlanList::appendTailPlans(const LiveCaptionDisplayFrame& frame) {
    const SubtitleCaptionSettingsViewState& settings = *settings_;
    const SubtitleTranslationStatusViewState& status = frame.translationStatus;
    constexpr double rowSpacing = SubtitleCaptionStageModel::captionRowSpacing;
    if (column_ == Column::translation) {
        const bool ghost = !ghost_.text.empty();
        // With neither a translation nor a preview to show, the full status is the column's only
        // row.
        if (settledCount_ == 0 && !ghost) {
            rows_.push_back(planner::statusRow(CaptionRowPlan::Kind::fullStatus, status, false, rowSpacing));
            return;
        }
        if (ghost) {
            rows_.push_back(planner::translationColumnRow(ghost_.text, settledCount_, true, true, compact_, settings));
        }
        // Added even when there is nothing to show; `reserve` then tells that it takes no room, so
        // its key stays in the list.
        rows_.push_back(planner::statusRow(CaptionRowPlan::Kind::compactStatus, status, compact_, 0));
        return;
    }
    const std::vector<LiveCaptionDisplaySegment>& liveTail = liveTailRows(frame);
    const bool partialPresent = frame.livePartialRow.has_value();
    // No caption at all: the status message takes their place, followed by the notice if there is
    // one. The full status is added for the comparison only, as the translation column has
    // returned above and the source column shows none.
    if (settledCount_ == 0 && liveTail.empty() && !partialPresent) {
        CaptionLinePlan line;
        line.text = frame.statusMessage;
        line.fontSize = static_cast<double>(settings.sourceFontSize);
        line.semibold = true;
        if (column_ == Column::source) {
            line.color = SrgbColor{1, 1, 1};
            line.lineSpacing = planner::sourceBlockLineSpacing * line.fontSize;
        } else {
            line.color = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
        }
        rows_.push_back(planner::messageRow(std::move(line)));
        if (!frame.recognitionNotice.empty()) {
            rows_.push_back(planner::recognitionNoticeRow(frame.recognitionNotice, settings));
        }
        if (column_ == Column::bilingual && !status.text.empty()) {
            rows_.push_back(planner::statusRow(CaptionRowPlan::Kind::fullStatus, status, false, rowSpacing));
        }
        return;
    }
    // While a partial row is present it is the current one, so no live tail row counts as newest.
    const std::optional<Uuid> newest = partialPresent || liveTail.empty() ? std::nullopt
                                                                          : std::optional<Uuid>(liveTail.back().id);
    const double lastSpacing = column_ == Column::bilingual && compact_ ? rowSpacing : 0;
    const auto add = [&](const LiveCaptionDisplaySegment& segment, std::string key, bool isNewest) {
        const double spacing = isNewest ? lastSpacing : rowSpacing;
        rows_.push_back(column_ == Column::source
                            ? planner::sourceSegmentRow(segment, std::move(key), isNewest, spacing, settings)
                            : planner::bilingualSegmentRow(segment, std::move(key), isNewest, spacing, ghost_.text,
                                                           ghost_.key, settings));
    };
    for (const LiveCaptionDisplaySegment& segment : liveTail) {
        add(segment, "t:" + segment.id.uuidString(), newest && segment.id == *newest);
    }
    if (partialPresent) {
        // The partial row is the last caption, so it takes the last row's spacing although
        // isNewest is false.
        const double spacing = lastSpacing;
        rows_.push_back(column_ == Column::source
                            ? planner::sourceSegmentRow(*frame.livePartialRow, "partial", false, spacing, settings)
                            : planner::bilingualSegmentRow(*frame.livePartialRow, "partial", false, spacing,
                                                           ghost_.text, ghost_.key, settings));
    }
    if (!frame.recognitionNotice.empty()) {
        rows_.push_back(planner::recognitionNoticeRow(frame.recognitionNotice, settings));
    }
    if (column_ == Column::bilingual) {
        rows_.push_back(planner::statusRow(CaptionRowPlan::Kind::compactStatus, status, compact_, 0));
    }
}

void CaptionRowPlanList::update(const LiveCaptionDisplayFrame& frame,
                                const SubtitleCaptionSettingsViewState& settings) {
    // Compared before the new settings are stored on the next line, which must itself come before
    // settledRows and liveTailRows are called.
    const bool whole = !settings_ || !(*settings_ == settings);
    settings_ = settings;
    // In the translation column these are the source rows, needed to place the preview, while
    // `count` is the number of translations; the two may differ.
    const ChunkedList<LiveCaptionDisplaySegment>& segments =
        column_ == Column::translation ? frame.sourceTextTail : settledRows(frame);
    const std::size_t count = column_ == Column::translation ? frame.translationTail.size() : segments.size();

    // New settings plan every row again, as a first update does.
    if (whole) {
        // Against emptied lists every position counts as changed, so all settled rows are planned
        // again and the index is rebuilt from nothing.
        settled_.clear();
        translations_.clear();
        byKey_.clear();
        newest_.reset();
        ghost_ = {};
    }
    // The settled rows whose own content changed, and the preview's index of the segment rows.
    std::vector<std::size_t> changed = planner::changedPositions(settled_, segments);
    // The source column shows no preview and needs no index. For the translation column the source
    // changes must be used here, before the next line replaces them with the translations' own.
    if (column_ != Column::source) reindex(byKey_, settled_, segments, changed);
    if (column_ == Column::translation) changed = planner::changedPositions(translations_, frame.translationTail);

    // What the settled rows' plans depend on besides their own content.
    const bool partialPresent = frame.livePartialRow.has_value();
    Ghost ghost;
    bool ghostRowShown = false;
    if (column_ == Column::bilingual) {
        // Trimmed, so a preview of blanks only counts as none and its key is left empty.
        ghost.text = std::string(UnicodeText::trimmed(frame.ghostTranslationText));
        if (!ghost.text.empty()) ghost.key = GhostTranslationPlanner::normalizedKey(frame.ghostTranslationSourceText);
    } else if (column_ == Column::translation) {
        const std::string key = GhostTranslationPlanner::normalizedKey(frame.ghostTranslationSourceText);
        // Looks rows up in byKey_, so it has to follow the reindexing above.
        ghostRowShown = ghostShown(frame, key);
        if (ghostRowShown) ghost = {frame.ghostTranslationText, key};
    }
    std::optional<std::size_t> newest;
    if (column_ == Column::translation) {
        // A shown preview row takes the last place, so no settled translation is the newest then.
        if (!ghostRowShown && count > 0) newest = count - 1;
    } else if (!partialPresent && liveTailRows(frame).empty() && count > 0) {
        newest = count - 1;
    }
    const bool compact = planner::compactStatusShown(frame.translationStatus);

    // The former newest row must lose its highlight and the new one gain it. The newest is planned
    // again even when it stays the same, because its bottom spacing depends on the compact status.
    // The bound matters when the list has shrunk.
    if (newest_ && *newest_ < count) changed.push_back(*newest_);
    if (newest) changed.push_back(*newest);
    // Rows under the old key give up the preview and rows under the new key take it. The
    // translation column needs none of this, as its preview is a row of its own.
    if (column_ == Column::bilingual && !(ghost == ghost_)) {
        if (!ghost_.text.empty()) addRowsOfKey(changed, ghost_.key, count);
        if (!ghost.text.empty()) addRowsOfKey(changed, ghost.key, count);
    }
    // The sources above can name the same row, and CaptionRowChanges promises ascending positions.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // settledPlan reads these three members, so they are set before the loop below.
    newest_ = newest;
    ghost_ = std::move(ghost);
    compact_ = compact;

    // Cuts off the old tail rows, then makes room for new settled ones: 5 settled and 2 tail rows
    // with a new count of 6 shrink to 5 and grow to 6. The blank row 5 is among the changed
    // positions and gets its plan below.
    rows_.resize(std::min(settledCount_, count));
    rows_.resize(count);
    for (const std::size_t i : changed) rows_[i] = settledPlan(frame, i);
    // Set before appendTailPlans, which uses it to tell an empty list and to number the preview
    // row.
    settledCount_ = count;
    appendTailPlans(frame);
    // Replaced only now, since the comparisons and the index needed the former rows.
    settled_ = segments;
    if (column_ == Column::translation) translations_ = frame.translationTail;

    changes_.all = whole;
    changes_.rows = std::move(changed);
    // The tail is rebuilt each time, so all its positions are reported, equal or not: 6 settled
    // rows of 8 add 6 and 7. They follow the settled positions, which keeps the order ascending.
    for (std::size_t i = count; i < rows_.size(); ++i) changes_.rows.push_back(i);
}

}  // namespace lumenvale
