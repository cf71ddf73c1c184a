// The rows a program's --help prints (its flags, keys, exit statuses), held as data so that the
// manual page is made from the same rows (packaging/ManPageMain.cpp) and the two cannot drift.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Engine::HelpText {

struct Row {
    // The flag, key or status ("--data-dir", "F11", "2").
    std::string_view term;
    // The value a flag takes, as written after it ("DIR", "FILE|-"); empty: none.
    std::string_view value;
    // One paragraph, wrapped by whoever prints it.
    std::string_view text;
};

// "  term value" with the text beside it from column 23 (below it when the term is longer),
// wrapped within 79 columns, a row a paragraph.
std::string Rows(std::span<const Row> rows);

} // namespace Engine::HelpText
