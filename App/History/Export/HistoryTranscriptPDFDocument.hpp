#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// The input of the PDF export: a title, the note line's text and the transcript rows in order.
struct HistoryTranscriptPDFDocument {
    struct Row {
        std::optional<std::string> time;  // nothing: the row has no time; "": a time column without a value
        std::string source;
        std::string translation;  // empty when there is none

        friend bool operator==(const Row&, const Row&) = default;
    };

    std::string title;
    std::string note;  // empty when there is none
    std::vector<Row> rows;

    friend bool operator==(const HistoryTranscriptPDFDocument&, const HistoryTranscriptPDFDocument&) = default;
};

}  // namespace lumenvale
