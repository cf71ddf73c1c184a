// The desktop analytics logger: every event goes to the debug log and is appended, with the
// time it was logged, to a table in the data folder.
//
// Implements: LogEvent as one row of `analytics_events` (id, logged_at in UTC as
// "YYYY-MM-DDTHH:MM:SS.mmmZ", name, the session of this process), written through before it returns, and one line
// "Analytics event: <name>" in the debug log; the events of this process in order (for the
// automation interface and tests).
// Does not: send anything off the machine, or read back the events of earlier sessions.
// A damaged file is moved aside ("<file>.damaged-<n>") and a new table started. A file that
// cannot be opened or written is logged once and the events of this session are still kept in
// memory and in the debug log.
// Needs: the engine's storage module.
#pragma once

#include "sdk/analytics/Analytics.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Sdk::Analytics {

struct LoggedEvent {
    std::string loggedAt;
    std::string name;
};

class DesktopAnalytics final : public AnalyticsLogger {
public:
    // The table in `file` (its folder is made), or in memory only for an empty name.
    static std::unique_ptr<DesktopAnalytics> Open(const std::string& file);
    ~DesktopAnalytics() override;
    DesktopAnalytics(const DesktopAnalytics&) = delete;
    DesktopAnalytics& operator=(const DesktopAnalytics&) = delete;

    void LogEvent(std::string_view name) override;

    // Logged by this process, oldest first: read back from the table, followed by those kept in
    // memory because the table could not take them.
    std::vector<LoggedEvent> GetEvents() const;
    // False once the table could not be opened or written.
    bool IsStoring() const;

    struct Store;

private:
    DesktopAnalytics();

    std::unique_ptr<Store> store;
    // Only events the table could not take, the oldest dropped past a bound.
    std::deque<LoggedEvent> unstored;
};

} // namespace Sdk::Analytics
