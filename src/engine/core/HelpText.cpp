/*
 * Turns help rows into terminal text in two columns. Rows builds each left-hand term and hands it
 * to Wrapped, which places the description beside or below it and ends the paragraph with a
 * newline, so the results join without separators.
 */
#include "engine/core/HelpText.h"

#include <utility>

namespace Engine::HelpText {
namespace {

// `text` in lines of at most `width` characters, all starting at column `indent`: the first
// after `first` when that leaves a space, else on a line of its own.
std::string Wrapped(std::string first, std::string_view text, std::size_t indent, std::size_t width) {
    std::string out = std::move(first);
    std::size_t column = out.size();
    const std::string margin(indent, ' ');
    // One space must remain between term and text: a 22-character term with indent 23 still shares
    // the line, a 23-character one pushes the text below.
    if (column + 1 > indent) {
        out += "\n" + margin;
        column = indent;
    } else {
        out += std::string(indent - column, ' ');
        column = indent;
    }
    bool lineEmpty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word = text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        // Runs of spaces yield empty words, so they collapse to one space.
        if (word.empty()) {
            continue;
        }
        // With width 79 and column 75, a 3-letter word fits exactly and a 4-letter one wraps. A
        // word too long for any line is kept whole, since an empty line never breaks.
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += "\n" + margin;
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

} // namespace

std::string Rows(std::span<const Row> rows) {
    constexpr std::size_t Indent = 23;
    constexpr std::size_t Width = 79;
    std::string text;
    for (const Row& row : rows) {
        std::string term = "  " + std::string(row.term);
        if (!row.value.empty()) {
            term += " " + std::string(row.value);
        }
        text += Wrapped(std::move(term), row.text, Indent, Width);
    }
    return text;
}

} // namespace Engine::HelpText
