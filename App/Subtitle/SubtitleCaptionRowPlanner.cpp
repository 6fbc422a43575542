#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"

#include <algorithm>

#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"

namespace lumenvale {

namespace subtitle_caption_row_planner {

constexpr double settledLineSpacing = 0.3;
constexpr double sourceBlockLineSpacing = 0.34;
constexpr double translationLineSpacing = 0.36;
constexpr double ghostOpacity = 0.62;
constexpr double olderTranslationOpacity = 0.74;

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
    row.key = "message";
    row.lines.push_back(std::move(line));
    row.bottomSpacing = SubtitleCaptionStageModel::captionRowSpacing;
    return row;
}

CaptionRowPlan statusRow(CaptionRowPlan::Kind kind, const SubtitleTranslationStatusViewState& status, bool reserve,
                         double bottomSpacing) {
    CaptionRowPlan row;
    row.kind = kind;
    row.key = kind == CaptionRowPlan::Kind::fullStatus ? "status" : "compactStatus";
    row.status = status;
    row.reserve = reserve;
    row.bottomSpacing = bottomSpacing;
    return row;
}

bool compactStatusShown(const SubtitleTranslationStatusViewState& status) {
    return status.hasIncomplete && !status.text.empty();
}

// The preview stands in for the translation of the one row it was made from, and only while that row has none.
bool ghostAppliesTo(const LiveCaptionDisplaySegment& segment, const std::string& ghostSourceKey) {
    return !ghostSourceKey.empty() && segment.normalizedSourceKey == ghostSourceKey && segment.translatedText.empty();
}

// Calls visit(segment, key) for the settled rows, then the live-tail rows.
template <class Visit>
void forEachSettledRow(const ChunkedList<LiveCaptionDisplaySegment>& settled,
                       const std::vector<LiveCaptionDisplaySegment>& liveTail, Visit&& visit) {
    for (const LiveCaptionDisplaySegment& segment : settled) visit(segment, "s:" + segment.id.uuidString());
    for (const LiveCaptionDisplaySegment& segment : liveTail) visit(segment, "t:" + segment.id.uuidString());
}

}  // namespace subtitle_caption_row_planner

namespace planner = subtitle_caption_row_planner;

double SubtitleCaptionRowPlanner::bottomInset(const SubtitleCaptionSettingsViewState& settings) {
    return std::max(static_cast<double>(settings.subtitleBottomPadding), minimumBottomInset);
}

double SubtitleCaptionRowPlanner::compactStatusFontSize(double translationFontSize) {
    return std::max(0.6 * translationFontSize, 11.0);
}

double SubtitleCaptionRowPlanner::compactStatusHeight(double translationFontSize) {
    return std::max(0.9 * translationFontSize, 16.0);
}

double SubtitleCaptionRowPlanner::retryIconSize(double statusFontSize) { return std::max(0.72 * statusFontSize, 10.0); }

std::optional<Uuid> SubtitleCaptionRowPlanner::newestSettledId(const ChunkedList<LiveCaptionDisplaySegment>& settled,
                                                               const std::vector<LiveCaptionDisplaySegment>& liveTail,
                                                               bool partialPresent) {
    if (partialPresent) return std::nullopt;
    if (!liveTail.empty()) return liveTail.back().id;
    if (!settled.empty()) return settled[settled.size() - 1].id;
    return std::nullopt;
}

std::vector<CaptionRowPlan> SubtitleCaptionRowPlanner::sourceRows(const LiveCaptionDisplayFrame& frame,
                                                                  const SubtitleCaptionSettingsViewState& settings) {
    std::vector<CaptionRowPlan> rows;
    const bool partialPresent = frame.livePartialRow.has_value();
    if (frame.sourceTextTail.empty() && frame.liveTailRows.empty() && !partialPresent) {
        CaptionLinePlan line;
        line.text = frame.statusMessage;
        line.fontSize = static_cast<double>(settings.sourceFontSize);
        line.semibold = true;
        line.color = SrgbColor{1, 1, 1};
        line.lineSpacing = planner::sourceBlockLineSpacing * line.fontSize;
        rows.push_back(planner::messageRow(std::move(line)));
        return rows;
    }
    const std::optional<Uuid> newest = newestSettledId(frame.sourceTextTail, frame.liveTailRows, partialPresent);
    const auto add = [&](const LiveCaptionDisplaySegment& segment, std::string key, bool isNewest, double spacing) {
        const bool live = segment.state == CaptionSegmentState::partial;
        CaptionRowPlan row;
        row.key = std::move(key);
        row.lines.push_back(
            planner::sourceLine(segment.sourceText, live, isNewest, planner::sourceBlockLineSpacing, settings));
        row.isCurrent = live || isNewest;
        row.bottomSpacing = spacing;
        rows.push_back(std::move(row));
    };
    planner::forEachSettledRow(frame.sourceTextTail, frame.liveTailRows,
                               [&](const LiveCaptionDisplaySegment& segment, std::string key) {
                                   const bool isNewest = newest && segment.id == *newest;
                                   add(segment, std::move(key), isNewest, isNewest ? 0 : SubtitleCaptionStageModel::captionRowSpacing);
                               });
    if (partialPresent) add(*frame.livePartialRow, "partial", false, 0);
    return rows;
}

std::string SubtitleCaptionRowPlanner::shownGhostTranslation(const LiveCaptionDisplayFrame& frame) {
    if (frame.ghostTranslationText.empty()) return {};
    const std::string key = GhostTranslationPlanner::normalizedKey(frame.ghostTranslationSourceText);
    bool applies = frame.livePartialRow.has_value() && planner::ghostAppliesTo(*frame.livePartialRow, key);
    planner::forEachSettledRow(frame.sourceTextTail, frame.liveTailRows,
                               [&](const LiveCaptionDisplaySegment& segment, const std::string&) {
                                   applies = applies || planner::ghostAppliesTo(segment, key);
                               });
    return applies ? frame.ghostTranslationText : std::string();
}

std::vector<std::string> SubtitleCaptionRowPlanner::translationLines(const LiveCaptionDisplayFrame& frame) {
    std::vector<std::string> lines(frame.translationTail.begin(), frame.translationTail.end());
    std::string ghost = shownGhostTranslation(frame);
    if (!ghost.empty()) lines.push_back(std::move(ghost));
    return lines;
}

std::vector<CaptionRowPlan> SubtitleCaptionRowPlanner::translationRows(
    const std::vector<std::string>& translations, const std::string& ghost,
    const SubtitleTranslationStatusViewState& status, const SubtitleCaptionSettingsViewState& settings) {
    std::vector<CaptionRowPlan> rows;
    if (translations.empty()) {
        rows.push_back(planner::statusRow(CaptionRowPlan::Kind::fullStatus, status, false, SubtitleCaptionStageModel::captionRowSpacing));
        return rows;
    }
    const bool compact = planner::compactStatusShown(status);
    const SrgbColor color = SubtitleCaptionStageModel::translationPrimaryColor(settings);
    const std::size_t n = translations.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        const bool ghostRow = !ghost.empty() && last;
        const bool newest = ghost.empty() && last;
        const double opacity = ghostRow ? planner::ghostOpacity : newest ? 1.0 : planner::olderTranslationOpacity;
        CaptionRowPlan row;
        row.key = "i:" + std::to_string(i);
        row.lines.push_back(planner::translationLine(translations[i], color, opacity, settings));
        row.isCurrent = last;
        row.bottomSpacing = !last || compact ? SubtitleCaptionStageModel::captionRowSpacing : 0;
        rows.push_back(std::move(row));
    }
    rows.push_back(planner::statusRow(CaptionRowPlan::Kind::compactStatus, status, compact, 0));
    return rows;
}

std::vector<CaptionRowPlan> SubtitleCaptionRowPlanner::bilingualRows(const LiveCaptionDisplayFrame& frame,
                                                                     const SubtitleCaptionSettingsViewState& settings) {
    std::vector<CaptionRowPlan> rows;
    const bool merged = settings.mergeBilingualRows;
    const ChunkedList<LiveCaptionDisplaySegment>& settled =
        merged ? frame.mergedBilingualSourceTail : frame.sourceTextTail;
    const std::vector<LiveCaptionDisplaySegment>& liveTail =
        merged ? frame.mergedBilingualLiveTailRows : frame.liveTailRows;
    const bool partialPresent = frame.livePartialRow.has_value();
    const SubtitleTranslationStatusViewState& status = frame.translationStatus;
    if (settled.empty() && liveTail.empty() && !partialPresent) {
        CaptionLinePlan line;
        line.text = frame.statusMessage;
        line.fontSize = static_cast<double>(settings.sourceFontSize);
        line.semibold = true;
        line.color = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
        rows.push_back(planner::messageRow(std::move(line)));
        if (!status.text.empty()) {
            rows.push_back(
                planner::statusRow(CaptionRowPlan::Kind::fullStatus, status, false, SubtitleCaptionStageModel::captionRowSpacing));
        }
        return rows;
    }
    const std::string ghost(UnicodeText::trimmed(frame.ghostTranslationText));
    const std::string ghostSourceKey = GhostTranslationPlanner::normalizedKey(frame.ghostTranslationSourceText);
    const std::optional<Uuid> newest = newestSettledId(settled, liveTail, partialPresent);
    const bool compact = planner::compactStatusShown(status);
    const double lastSpacing = compact ? SubtitleCaptionStageModel::captionRowSpacing : 0;
    const auto add = [&](const LiveCaptionDisplaySegment& segment, std::string key, bool isNewest, double spacing) {
        const bool live = segment.state == CaptionSegmentState::partial;
        const bool ghostApplies = !ghost.empty() && planner::ghostAppliesTo(segment, ghostSourceKey);
        const std::string& shown = ghostApplies ? ghost : segment.translatedText;
        const bool current = live || isNewest;
        CaptionRowPlan row;
        row.key = std::move(key);
        row.lines.push_back(planner::sourceLine(segment.sourceText, live, isNewest, 0, settings));
        if (!shown.empty()) {
            SrgbColor color = SubtitleCaptionStageModel::translationPrimaryColor(settings);
            double opacity = 1;
            if (!current && ghostApplies) {
                opacity = planner::ghostOpacity;
            } else if (!current) {
                color = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
                opacity = SubtitleCaptionStageModel::sourceSecondaryOpacity;
            }
            CaptionLinePlan translation = planner::translationLine(shown, color, opacity, settings);
            if (settings.swapCaptionOrder) {
                row.lines.insert(row.lines.begin(), std::move(translation));
            } else {
                row.lines.push_back(std::move(translation));
            }
        }
        row.isCurrent = current;
        row.bottomSpacing = spacing;
        rows.push_back(std::move(row));
    };
    planner::forEachSettledRow(settled, liveTail, [&](const LiveCaptionDisplaySegment& segment, std::string key) {
        const bool isNewest = newest && segment.id == *newest;
        add(segment, std::move(key), isNewest, isNewest ? lastSpacing : SubtitleCaptionStageModel::captionRowSpacing);
    });
    if (partialPresent) add(*frame.livePartialRow, "partial", false, lastSpacing);
    rows.push_back(planner::statusRow(CaptionRowPlan::Kind::compactStatus, status, compact, 0));
    return rows;
}

}  // namespace lumenvale
