/*
 * Cuts a table's text into lines and fields as views, without copying characters. ForEachDataLine
 * consumes the text from the front and calls onLine before moving on to the next line.
 */
#include "game/Data/detail/MasterTableText.h"

#include "engine/log/Log.h"
#include "game/Common/Velmo/Util.h"

#include <algorithm>
#include <string>

namespace Data::detail {

namespace {

// The result has one field more than the line has commas, so "a,,b" gives three. It is never
// empty, which the calls to front() below rely on.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (auto comma = line.find(','); comma != std::string_view::npos; comma = line.find(',')) {
        fields.push_back(line.substr(0, comma));
        line.remove_prefix(comma + 1);
    }
    fields.push_back(line);
    return fields;
}

bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ',' || c == ' ' || c == '\t'; });
}

} // namespace

void ForEachDataLine(std::string_view text, std::string_view tableName,
                     const std::function<void(const DataLine&)>& onLine) {
    int lineNumber = 0;
    bool headerSeen = false;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            // A CR LF pair is removed as one line end; taken singly it would add a blank line and
            // throw off the reported line numbers.
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++lineNumber;

        if (IsBlank(line)) {
            continue;
        }
        DataLine data{.lineNumber = lineNumber, .key = 0, .fields = SplitFields(line)};
        if (const auto key = Common::Velmo::Util::ParseInt32(data.fields.front())) {
            data.key = *key;
            onLine(data);
        } else if (headerSeen) {
            WarnSkippedLine(tableName, lineNumber,
                            "the first field \"" + std::string(data.fields.front()) + "\" is not an integer");
        }
        // Set by the first non-blank line of either kind, so in a table without a header a bad
        // second row is still reported.
        headerSeen = true;
    }
}

void WarnSkippedLine(std::string_view tableName, int lineNumber, std::string_view reason) {
    Engine::Log::Warning(std::string(tableName) + " line " + std::to_string(lineNumber) + ": " + std::string(reason) +
                         "; skipped");
}

} // namespace Data::detail
