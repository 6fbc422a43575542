// A transcript exported as HTML, whatever its title, note, text and sentence times: the page holds only the
// export's own elements, every '&' outside them begins an entity and no '>' stands alone, so nothing of the
// transcript can become markup; well-formed UTF-8 in gives well-formed UTF-8 out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "App/History/Export/HistoryTranscriptExportDocument.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// The input is a content byte, then the title, note and text separated by NUL bytes, then the sentences' start
// times as 8-byte doubles.
std::string_view nextPiece(std::string_view& rest) {
    const auto end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return piece;
}

const std::set<std::string_view> elements = {"!doctype", "html",    "head",   "meta", "title",   "style", "body",
                                             "main",     "article", "header", "h1",   "section", "div",   "br"};

void requireOnlyOwnMarkup(std::string_view page) {
    const auto styleStart = page.find("<style>");
    const auto styleEnd = page.find("</style>");
    FuzzSupport::require(
        styleStart != std::string_view::npos && styleEnd != std::string_view::npos && styleStart < styleEnd,
        "the page has no style sheet");
    // The style sheet is the export's own: it is skipped whole.
    for (std::size_t at = 0; at < page.size();) {
        if (at == styleStart + 7) at = styleEnd;
        const char c = page[at];
        if (c == '<') {
            const auto close = page.find('>', at);
            FuzzSupport::require(close != std::string_view::npos, "an unclosed tag");
            const std::string_view tag = page.substr(at + 1, close - at - 1);
            FuzzSupport::require(tag.find('<') == std::string_view::npos, "a '<' inside a tag");
            std::string_view name = tag.substr(tag.starts_with('/') ? 1 : 0);
            name = name.substr(0, name.find(' '));
            FuzzSupport::require(elements.contains(name), "an element the export does not make");
            at = close + 1;
            continue;
        }
        FuzzSupport::require(c != '>', "a '>' outside a tag");
        if (c == '&') {
            const std::string_view entity = page.substr(at, page.find(';', at) - at + 1);
            FuzzSupport::require(
                entity == "&amp;" || entity == "&lt;" || entity == "&gt;" || entity == "&quot;" || entity == "&#39;",
                "an '&' that begins no entity");
        }
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    HistoryTranscriptExportDocument document;
    document.content =
        (data[0] & 1) ? HistoryTranscriptExportContent::bilingual : HistoryTranscriptExportContent::source;
    document.title = nextPiece(rest);
    document.note = nextPiece(rest);
    document.text = nextPiece(rest);
    for (; rest.size() >= sizeof(double); rest.remove_prefix(sizeof(double))) {
        HistoryWordTimeline::Sentence sentence;
        std::memcpy(&sentence.start, rest.data(), sizeof(double));
        sentence.end = sentence.start;
        document.sentenceTimings.push_back(std::move(sentence));
    }

    const std::string page = document.html();
    requireOnlyOwnMarkup(page);
    if (UnicodeText::isValidUtf8(document.title) && UnicodeText::isValidUtf8(document.note) &&
        UnicodeText::isValidUtf8(document.text)) {
        FuzzSupport::require(UnicodeText::isValidUtf8(page), "well-formed text gave an ill-formed page");
    }
    // The PDF export reads the same rows.
    (void)document.pdfDocument();
    return 0;
}
