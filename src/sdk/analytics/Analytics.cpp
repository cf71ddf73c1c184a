/*
 * Routes events to whichever logger is installed through one process-wide pointer, and to a logger
 * that discards them while the pointer is null.
 */
#include "sdk/analytics/Analytics.h"

namespace Sdk::Analytics {

namespace {

class DroppingLogger final : public AnalyticsLogger {
public:
    void LogEvent(std::string_view) override {}
};

DroppingLogger dropping;
AnalyticsLogger* installed = nullptr;

} // namespace

void SetLogger(AnalyticsLogger* logger) { installed = logger; }

AnalyticsLogger& GetLogger() { return installed != nullptr ? *installed : dropping; }

} // namespace Sdk::Analytics
