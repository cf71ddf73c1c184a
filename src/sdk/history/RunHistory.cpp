/*
 * Keeps finished runs in memory, picks the store that callers get, and converts finish times
 * between local clock fields, text and Unix seconds. The sort and the CSV export build on those
 * conversions: order comes from the Unix seconds, and the first CSV column from the text form. The
 * fallback store and the installed pointer are globals without a lock, so the calls belong on one
 * thread.
 */
#include "sdk/history/RunHistory.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace Sdk::History {

namespace {

MemoryRunHistory sessionOnly;
// Not owned: a store must stay alive while installed, or be replaced first with SetStore(nullptr),
// which brings the session store back.
RunHistoryStore* installed = nullptr;

// to_chars ignores the locale, so the decimal mark is a point and can't split a CSV field.
std::string Shortest(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// Takes exactly `digits` characters, so signs and blanks fail. A failure may leave `value` half
// read.
bool ReadNumber(std::string_view text, std::size_t at, std::size_t digits, int& value) {
    if (at + digits > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

bool MemoryRunHistory::Append(const RunRecord& run) {
    runs.push_back(run);
    return true;
}

std::vector<RunRecord> MemoryRunHistory::LoadAll() const {
    // The copy is sorted; `runs` itself stays in the order of appending.
    std::vector<RunRecord> all = runs;
    SortOldestFirst(all);
    return all;
}

void SetStore(RunHistoryStore* store) { installed = store; }

RunHistoryStore& GetStore() { return installed != nullptr ? *installed : sessionOnly; }

std::int64_t ToUnixSeconds(const Engine::LocalTime& time) {
    using namespace std::chrono;
    const sys_days day{year(time.year) / month(static_cast<unsigned>(time.month)) / static_cast<unsigned>(time.day)};
    // Widened before multiplying, as a 32-bit product would overflow in 2038. 23:44:21 at +09:00
    // is 85461 - 32400 = 53061 seconds into the UTC day.
    return static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400 + time.hour * 3600 + time.minute * 60 +
           time.second - time.utcOffsetSeconds;
}

std::string FormatFinishedAt(const Engine::LocalTime& time) {
    const int offset = time.utcOffsetSeconds;
    // The sign is printed apart from the digits: -19800 gives 19800, then "-05:30".
    const int magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, offset < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    return text;
}

std::optional<Engine::LocalTime> ParseFinishedAt(std::string_view text) {
    Engine::LocalTime time;
    // The length is tested first, which makes the fixed positions below safe to index: 19
    // characters of date and time, then at least one of zone.
    const bool fields = text.size() >= 20 && ReadNumber(text, 0, 4, time.year) && text[4] == '-' &&
                        ReadNumber(text, 5, 2, time.month) && text[7] == '-' && ReadNumber(text, 8, 2, time.day) &&
                        text[10] == 'T' && ReadNumber(text, 11, 2, time.hour) && text[13] == ':' &&
                        ReadNumber(text, 14, 2, time.minute) && text[16] == ':' &&
                        ReadNumber(text, 17, 2, time.second);
    if (!fields) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(time.year),
                                           std::chrono::month(static_cast<unsigned>(time.month)),
                                           std::chrono::day(static_cast<unsigned>(time.day))};
    // ReadNumber yields no negatives, so upper bounds are enough. ok() refuses dates such as
    // 2027-02-29.
    if (!date.ok() || time.hour > 23 || time.minute > 59 || time.second > 59) {
        return std::nullopt;
    }
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        return time;
    }
    int hours = 0;
    int minutes = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !ReadNumber(zone, 1, 2, hours) || zone[3] != ':' ||
        !ReadNumber(zone, 4, 2, minutes) || hours > 14 || minutes > 59) {
        return std::nullopt;
    }
    // The sign covers hours and minutes together: "-05:30" gives -19800.
    time.utcOffsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return time;
}

void SortOldestFirst(std::vector<RunRecord>& runs) {
    // Compares moments, not clock readings: 09:00+09:00 comes before 01:00+00:00 of the same date.
    std::stable_sort(runs.begin(), runs.end(), [](const RunRecord& a, const RunRecord& b) {
        return ToUnixSeconds(a.finishedAt) < ToUnixSeconds(b.finishedAt);
    });
}

void WriteCsv(std::ostream& out, const std::vector<RunRecord>& runs) {
    out << CsvHeader << '\n';
    for (const RunRecord& run : runs) {
        out << FormatFinishedAt(run.finishedAt) << ',' << run.stages << ',' << run.firstAnswersRight << ','
            << Shortest(run.ratePercent) << ',' << (run.brainAge ? std::to_string(*run.brainAge) : std::string())
            << ',' << Shortest(run.answerSeconds) << '\n';
    }
}

} // namespace Sdk::History
