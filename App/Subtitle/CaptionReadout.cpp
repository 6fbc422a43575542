/*
 * Turns successive display frames into the utterances a reader should hear, and a single frame
 * into a plain transcript. Between frames, update remembers the last row it reached, that row's
 * text and the sentences still without a translation. Each call first settles those waiting
 * sentences, then walks the rows after the remembered one, so late translations come before new
 * sentences. An empty frame forgets the remembered row and the waiting sentences.
 */
#include "App/Subtitle/CaptionReadout.hpp"

#include <algorithm>
#include <unordered_map>

namespace lumenvale {

std::string CaptionReadout::translationOf(const LiveCaptionDisplayFrame& frame, const Uuid& id) {
    const auto& rows = frame.sourceTextTail;
    // Counting back from 1 searches the newest rows first and keeps the unsigned index from
    // wrapping below zero.
    for (std::size_t back = 1; back <= std::min(rows.size(), translationReach); ++back) {
        const LiveCaptionDisplaySegment& row = rows[rows.size() - back];
        if (row.id != id) continue;
        if (!row.translatedText.empty()) return row.translatedText;
        // The sentence is found but has no translation of its own, so older rows are pointless and
        // the merged rows are tried.
        break;
    }
    // A sentence of a translation unit gets its translation on the unit's merged row, which carries the id of the
    // unit's last sentence.
    const auto& merged = frame.mergedBilingualSourceTail;
    for (std::size_t back = 1; back <= std::min(merged.size(), translationReach); ++back) {
        const LiveCaptionDisplaySegment& row = merged[merged.size() - back];
        if (row.id == id) return row.translatedText;
    }
    return {};
}

std::vector<CaptionUtterance> CaptionReadout::update(const LiveCaptionDisplayFrame& frame, CaptionReadAloud readAloud) {
    std::vector<CaptionUtterance> spoken;
    const bool originals = readAloud != CaptionReadAloud::translation;
    const bool translations = readAloud != CaptionReadAloud::original;
    const auto sayTranslation = [&](std::string text, const Uuid& sentence) {
        // The filter sits here rather than around the callers, so awaiting_ is kept up the same
        // way whichever kinds are read aloud.
        if (translations) spoken.push_back({std::move(text), CaptionUtterance::Kind::translation, sentence});
    };
    const auto& rows = frame.sourceTextTail;
    if (rows.empty()) {
        newest_.reset();
        newestText_.clear();
        awaiting_.clear();
        return spoken;
    }
    // Waiting sentences are looked up again only when the revision moves, which spares the search
    // on other frames.
    if (frame.translationRevision != translationRevision_) {
        translationRevision_ = frame.translationRevision;
        for (auto waiting = awaiting_.begin(); waiting != awaiting_.end();) {
            std::string translation = translationOf(frame, *waiting);
            if (translation.empty()) {
                ++waiting;
                continue;
            }
            // The id is passed on before the erase, since `waiting` points into the deque.
            sayTranslation(std::move(translation), *waiting);
            waiting = awaiting_.erase(waiting);
        }
    }
    // The rows after the newest sentence spoken; on the first frame (or after a clear) only the newest row.
    std::size_t first = rows.size() - 1;
    if (newest_) {
        for (std::size_t back = 1; back <= rows.size(); ++back) {
            const LiveCaptionDisplaySegment& row = rows[rows.size() - back];
            if (row.id != *newest_) continue;
            // A sentence corrected in place is spoken again.
            first = row.sourceText != newestText_ ? rows.size() - back : rows.size() - back + 1;
            break;
        }
    }
    for (std::size_t index = first; index < rows.size(); ++index) {
        const LiveCaptionDisplaySegment& row = rows[index];
        if (row.sourceText.empty()) continue;
        if (originals) spoken.push_back({row.sourceText, CaptionUtterance::Kind::sentence, row.id});
        // A corrected sentence may already be waiting from its first reading; removing it keeps
        // each id in the queue once.
        std::erase(awaiting_, row.id);
        if (std::string translation = translationOf(frame, row.id); !translation.empty()) {
            sayTranslation(std::move(translation), row.id);
        } else {
            awaiting_.push_back(row.id);
            if (awaiting_.size() > awaitedTranslations) awaiting_.pop_front();
        }
    }
    // The last row is remembered even if its text was empty and skipped; once filled in, it
    // differs from newestText_ and is spoken.
    newest_ = rows[rows.size() - 1].id;
    newestText_ = rows[rows.size() - 1].sourceText;
    return spoken;
}

std::string CaptionReadout::transcript(const LiveCaptionDisplayFrame& frame) {
    // A translation unit's translation stands on its merged row, under the id of the unit's last sentence.
    std::unordered_map<Uuid, const std::string*> merged;
    // The map points at strings inside the frame, so it must not outlive it. If rows A and B share
    // a merged row under B's id with translation T, the transcript reads A, B, T on three lines.
    for (const LiveCaptionDisplaySegment& row : frame.mergedBilingualSourceTail) {
        if (!row.translatedText.empty()) merged[row.id] = &row.translatedText;
    }
    std::string text;
    for (const LiveCaptionDisplaySegment& row : frame.sourceTextTail) {
        if (!text.empty()) text += '\n';
        text += row.sourceText;
        const std::string* translation = &row.translatedText;
        if (translation->empty()) {
            if (const auto found = merged.find(row.id); found != merged.end()) translation = found->second;
        }
        if (!translation->empty()) text += '\n' + *translation;
    }
    return text;
}

}  // namespace lumenvale
