// The text form shared by the master tables: lines of comma-separated fields, no quoting, no
// escaping, and a row wherever the first field is an integer.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Data::detail {

// A line whose first field is an integer. The views point into the table's text and live as
// long as it does.
struct DataLine {
    // From 1, counting every line of the text, for messages.
    int lineNumber = 0;
    std::int32_t key = 0;
    // Every field, the first one included; white space inside a field is kept.
    std::vector<std::string_view> fields;
};

// Hands every data line of `text` to `onLine`, in file order. Lines end at a line feed, a
// carriage return or both together; the last needs no terminator. Other lines are passed
// over: blank ones (nothing but white space and commas) and the first non-blank one (the
// column header) without a word, any later one with a warning naming its line, so that a row
// whose first column has a typo is not dropped unnoticed.
void ForEachDataLine(std::string_view text, std::string_view tableName,
                     const std::function<void(const DataLine&)>& onLine);

// "Master/answer line 7: <reason>; skipped".
void WarnSkippedLine(std::string_view tableName, int lineNumber, std::string_view reason);

} // namespace Data::detail
