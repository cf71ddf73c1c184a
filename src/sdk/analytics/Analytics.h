// Analytics: events reported by name, for the advert failures the game wants to count.
//
// Implements: the interface the game logs through (one event by name, no parameters) and the
// one installed logger (with none installed, events are dropped).
// Does not: limit or rewrite names (they are passed as the game builds them), batch, or send
// anything anywhere: that is the installed logger's business.
// Needs: nothing beyond the standard library.
//
// Main thread only.
#pragma once

#include <string_view>

namespace Sdk::Analytics {

class AnalyticsLogger {
public:
    virtual ~AnalyticsLogger() = default;

    // Never fails the caller: a logger that cannot record says so in the log.
    virtual void LogEvent(std::string_view name) = 0;
};

// Not owned: the start-up code keeps the logger alive while it is installed. Null uninstalls.
void SetLogger(AnalyticsLogger* logger);
// The installed logger, or one that drops every event.
AnalyticsLogger& GetLogger();

} // namespace Sdk::Analytics
