/*
 * Turns the C library's calendar fields into LocalTime and back, and keeps the device values that
 * need checking before they are stored. The constructor installs the system clock, so GetLocalTime
 * has something to call from the start. Screen sizes are filtered on entry, while the play area is
 * computed from them on request and never stored.
 */
#include "engine/device/Device.h"

#include "engine/log/Log.h"

#include <cmath>
#include <ctime>
#include <string>

namespace Engine {
namespace {

LocalTime SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    // The reentrant form: plain localtime shares one buffer with every other caller.
    localtime_r(&now, &fields);
    // A std::tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0
    // become 2024 and 1.
    return {.year = fields.tm_year + 1900,
            .month = fields.tm_mon + 1,
            .day = fields.tm_mday,
            .hour = fields.tm_hour,
            .minute = fields.tm_min,
            .second = fields.tm_sec,
            .utcOffsetSeconds = static_cast<int>(fields.tm_gmtoff)};
}

} // namespace

int SystemUtcOffsetSeconds(const LocalTime& wallTime) {
    std::tm fields{};
    fields.tm_year = wallTime.year - 1900;
    fields.tm_mon = wallTime.month - 1;
    fields.tm_mday = wallTime.day;
    fields.tm_hour = wallTime.hour;
    fields.tm_min = wallTime.minute;
    fields.tm_sec = wallTime.second;
    // A negative flag makes mktime work out whether daylight saving applies; 0 would claim
    // standard time even in summer. The call also fills in tm_gmtoff, which is read below.
    fields.tm_isdst = -1;
    if (std::mktime(&fields) == static_cast<std::time_t>(-1)) {
        return 0;
    }
    return static_cast<int>(fields.tm_gmtoff);
}

Device::Device() : localClock(&SystemLocalTime) {}

void Device::SetScreenSize(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) {
        Log::Warning("Device: ignored screen size " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                     ", keeping " + std::to_string(screenSize.x) + " x " + std::to_string(screenSize.y));
        return;
    }
    screenSize = size;
}

PixelArea Device::PlayAreaOf(glm::ivec2 screen) {
    // Callers may pass any size to this static function, so each axis is raised to at least 1.
    const glm::ivec2 size = glm::max(screen, glm::ivec2(1));
    // For 1920 x 1080 the widest is 1080 * 0.75 = 810, giving an area 810 wide at x = (1920 - 810)
    // / 2 = 555. An odd leftover pixel falls on the right.
    const int widest = static_cast<int>(std::lround(static_cast<double>(size.y) * WidestDesignedAspect));
    if (size.x <= widest) {
        return {glm::ivec2(0), size};
    }
    return {{(size.x - widest) / 2, 0}, {widest, size.y}};
}

LocalTime Device::GetLocalTime() const { return localClock(); }

void Device::SetLocalClock(std::function<LocalTime()> clock) {
    // Calling an empty std::function throws, so localClock must never be left empty.
    localClock = clock ? std::move(clock) : std::function<LocalTime()>(&SystemLocalTime);
}

bool Device::OpenUrl(const std::string& address) {
    if (address.empty()) {
        Log::Warning("Device: asked to open an empty address");
        return false;
    }
    openedUrls.push_back(address);
    if (!urlOpener) {
        Log::Info("Device: no way to open " + Log::Escaped(address) + " here");
        return false;
    }
    return urlOpener(address);
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener = std::move(opener); }

} // namespace Engine
