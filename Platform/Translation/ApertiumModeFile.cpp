/*
 * Splits a mode's command line into stages and arguments, then checks each stage and turns it into
 * an argument vector. The first pass of parse handles blanks, pipes and single quotes and refuses
 * other shell syntax; the second checks the program names, replaces variables and adds the
 * null-flush option. Tokens carry a quoted flag between the passes, because quoted text is literal
 * in the second. The first problem found ends the parse with an error, so a caller gets the whole
 * pipeline or none of it.
 */
#include "Platform/Translation/ApertiumModeFile.hpp"

#include <algorithm>
#include <array>

namespace lumenvale {
namespace ApertiumModeFile {
namespace {

constexpr std::array<std::string_view, 6> toolPrograms{"lt-proc",   "lrx-proc", "cg-proc",
                                                       "hfst-proc", "rtx-proc", "lsx-proc"};

bool isKnownProgram(std::string_view name) {
    if (std::find(toolPrograms.begin(), toolPrograms.end(), name) != toolPrograms.end()) return true;
    constexpr std::string_view prefix = "apertium-";
    // The bare prefix is refused. What follows it may hold only lower-case letters and hyphens, so
    // "apertium-tagger" passes while a name with a slash, dot or digit does not.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that would mean something to a shell outside quotes.
bool isShellSyntax(char c) {
    // The pipe, the dollar sign and the single quote are left out because parse gives them a
    // meaning of its own.
    constexpr std::string_view special = "\"\\`;&<>(){}*?[]~#!=";
    return special.find(c) != std::string_view::npos;
}

struct Token {
    std::string text;
    bool quoted = false;
};

}  // namespace

std::variant<std::vector<Stage>, ParseError> parse(std::string_view modeText, std::string_view generationOption) {
    // An argument vector ends each argument at a NUL, so the program would be given less than the file says.
    if (modeText.find('\0') != std::string_view::npos) return ParseError{"NUL byte in the mode"};
    // Starting with one empty stage means that empty text, or a pipe at the start, at the end or
    // next to another, leaves a stage without tokens, which the second pass reports.
    std::vector<std::vector<Token>> stages(1);
    size_t i = 0;
    while (i < modeText.size()) {
        const char c = modeText[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '|') {
            stages.emplace_back();
            ++i;
            continue;
        }
        Token token;
        // Quoted and bare pieces that touch form one argument, as in a shell: a'b c'd becomes "ab
        // cd". Blanks and pipes inside quotes do not split it.
        while (i < modeText.size() && !isBlank(modeText[i]) && modeText[i] != '|') {
            const char d = modeText[i];
            if (d == '\'') {
                const auto close = modeText.find('\'', i + 1);
                if (close == std::string_view::npos) return ParseError{"unterminated quote"};
                token.text.append(modeText.substr(i + 1, close - i - 1));
                token.quoted = true;
                i = close + 1;
                continue;
            }
            if (isShellSyntax(d)) return ParseError{std::string("unsupported shell syntax '") + d + "'"};
            token.text += d;
            ++i;
        }
        stages.back().push_back(std::move(token));
    }

    std::vector<Stage> out;
    for (auto& tokens : stages) {
        if (tokens.empty()) return ParseError{"empty pipeline stage"};
        const auto& program = tokens.front();
        if (program.quoted || !isKnownProgram(program.text)) {
            return ParseError{"unexpected program '" + program.text + "'"};
        }
        Stage stage{program.text};
        // Only an unquoted -z counts as present. A missing one goes straight after the program
        // name, ahead of the file's own arguments: lt-proc $1 'a.bin' with the option "-g" becomes
        // lt-proc, -z, -g, a.bin.
        const bool hasNullFlush =
            std::any_of(tokens.begin() + 1, tokens.end(), [](const Token& t) { return !t.quoted && t.text == "-z"; });
        if (!hasNullFlush) stage.emplace_back("-z");
        for (auto it = tokens.begin() + 1; it != tokens.end(); ++it) {
            // A dollar sign in a quoted token stays literal. Unquoted, the token must be exactly
            // $1 or $2, so a variable joined to other text is an error.
            if (!it->quoted && it->text.find('$') != std::string::npos) {
                if (it->text == "$1") {
                    // An empty option adds nothing, since an empty string would still reach the
                    // program as an argument.
                    if (!generationOption.empty()) stage.emplace_back(generationOption);
                } else if (it->text != "$2") {
                    return ParseError{"unexpected variable '" + it->text + "'"};
                }
                continue;
            }
            stage.push_back(std::move(it->text));
        }
        out.push_back(std::move(stage));
    }
    return out;
}

}  // namespace ApertiumModeFile
}  // namespace lumenvale
