/*
 * Converts between plain text and apertium's stream, and tidies the spacing of the result.
 * deformat and reformat are a pair: what one escapes, brackets or appends, the other has to undo,
 * so a change to either needs its match in the other. asWritten works on plain text, after
 * reformat, and must not be given a stream, whose brackets and escapes it would treat as ordinary
 * characters.
 */
#include "Platform/Translation/ApertiumStreamFormat.hpp"

namespace lumenvale {
namespace ApertiumStreamFormat {
namespace {

bool isReserved(char c) {
    constexpr std::string_view reserved = "\\[]^$@/<>{}";
    return reserved.find(c) != std::string_view::npos;
}

// Blank characters that go into superblanks; '~' has a meaning to the analyser, so it travels there too.
bool isSuperblankCharacter(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '~'; }

}  // namespace

std::string deformat(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 4);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\0') {
            ++i;
            continue;
        }
        // A single space between words stays plain. It joins a superblank only when another blank
        // or '~' follows: "a  b" becomes "a[  ]b", and "a \nb" puts both the space and the line
        // break in the brackets.
        const bool startsBlankRun =
            isSuperblankCharacter(c) ||
            (c == ' ' && i + 1 < text.size() && (text[i + 1] == ' ' || isSuperblankCharacter(text[i + 1])));
        if (startsBlankRun) {
            out += '[';
            while (i < text.size() && (text[i] == ' ' || isSuperblankCharacter(text[i]) || text[i] == '\0')) {
                // Nothing needs escaping here, as only blanks and '~' get in.
                if (text[i] != '\0') out += text[i];
                ++i;
            }
            out += ']';
            continue;
        }
        if (isReserved(c)) out += '\\';
        out += c;
        ++i;
    }
    // Added even when the text has its own full stop: "Hola." becomes "Hola..[]", and reformat
    // takes one of the two off again.
    out += ".[]";
    return out;
}

std::string reformat(std::string_view stream) {
    std::string out;
    out.reserve(stream.size());
    bool lastWasPlainPeriod = false;
    size_t i = 0;
    while (i < stream.size()) {
        const char c = stream[i];
        if (c == '\\' && i + 1 < stream.size()) {
            out += stream[i + 1];
            i += 2;
            lastWasPlainPeriod = false;
            continue;
        }
        if (c == '[') {
            size_t j = i + 1;
            std::string content;
            while (j < stream.size() && stream[j] != ']') {
                // An escaped ']' belongs to the content and does not close the superblank.
                if (stream[j] == '\\' && j + 1 < stream.size()) ++j;
                content += stream[j];
                ++j;
            }
            // The marker is recognised by an empty superblank right after an unescaped full stop.
            // In "a.[\n]b" the brackets hold a line break, so the full stop stays.
            if (content.empty() && lastWasPlainPeriod) out.pop_back();
            out += content;
            // A superblank that is never closed takes the rest of the stream.
            i = j < stream.size() ? j + 1 : j;
            lastWasPlainPeriod = false;
            continue;
        }
        out += c;
        lastWasPlainPeriod = c == '.';
        ++i;
    }
    return out;
}

std::string asWritten(std::string_view text) {
    // A mark a space does not go before; "." only where no digit follows it (".5" is a number).
    const auto closes = [&](std::size_t at) {
        constexpr std::string_view marks = ",;:?!)]}";
        constexpr std::string_view closingQuotes[] = {"\u00BB", "\u201D", "\u2026"};  // » ” …
        const char c = text[at];
        if (marks.find(c) != std::string_view::npos) return true;
        // The space in "cuesta .5" is therefore kept, while the one in "fin ." goes.
        if (c == '.') return at + 1 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9';
        for (const auto quote : closingQuotes) {
            if (text.substr(at).starts_with(quote)) return true;
        }
        return false;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            std::size_t next = i;
            while (next < text.size() && text[next] == ' ') ++next;
            const bool atEnd = next == text.size() || text[next] == '\n';
            // atEnd is tested before closes, which reads text[next] and needs it to exist. "a  b
            // ." comes out as "a b.": the first run shrinks to one space and the second vanishes
            // before the full stop.
            if (!out.empty() && out.back() != '\n' && !atEnd && !closes(next)) out += ' ';
            // Steps back by one because the loop's own increment then lands on the first character
            // after the run.
            i = next - 1;
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace ApertiumStreamFormat
}  // namespace lumenvale
