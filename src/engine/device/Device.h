// What the game may ask of the device and the installed app.
//
// Implements: screen size (the drawable's, in pixels), the play area in it (the portrait part
// the interface and the adverts are laid out in), platform, package identifier, app
// version, network reachability, the local clock and "open this address in the browser".
// Each is injectable, so tests and the debug panel can pose as another device.
// Does not: talk to any system service itself except the local clock. The backend sets the
// screen size from the window and plugs in the system's browser opener.
// Needs: nothing.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

enum class Platform { Desktop, Android, IOS };
enum class Reachability { NotReachable, ViaCarrierData, ViaLocalArea };

// Calendar fields as people read them: month 1-12, day 1-31, hour 0-23; and how far this wall
// clock runs ahead of UTC, so a moment written down can be placed among others.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int utcOffsetSeconds = 0;
};

// The system zone's offset from UTC in force at this wall time (daylight saving included); a
// time the zone skips or repeats takes the offset the C library picks.
int SystemUtcOffsetSeconds(const LocalTime& wallTime);

// A rectangle of whole screen pixels, from the top-left corner.
struct PixelArea {
    glm::ivec2 offset{0};
    glm::ivec2 size{0};

    bool operator==(const PixelArea&) const = default;
};

class Device {
public:
    // The shapes of phone and tablet screens the interface is designed for, as width / height:
    // 9:16 to 3:4.
    static constexpr float NarrowestDesignedAspect = 9.0f / 16.0f;
    static constexpr float WidestDesignedAspect = 3.0f / 4.0f;

    Device();

    glm::ivec2 GetScreenSize() const { return screenSize; }
    // A minimised window reports 0 x 0; everything downstream divides by the size, so a
    // size that is not positive on both axes is logged and the last good one kept.
    void SetScreenSize(glm::ivec2 size);
    // The part of the screen that stands for the phone or tablet the game was designed on: the
    // whole screen while it is no wider than 3:4 (a tall narrow one included), else the widest
    // designed shape, 3:4 at the full height, centred. A landscape or square window thus holds
    // a portrait play area and the 3D scene fills the rest; it follows every size change.
    PixelArea GetPlayArea() const { return PlayAreaOf(screenSize); }
    static PixelArea PlayAreaOf(glm::ivec2 screen);

    Platform GetPlatform() const { return platform; }
    void SetPlatform(Platform value) { platform = value; }

    const std::string& GetPackageId() const { return packageId; }
    void SetPackageId(std::string value) { packageId = std::move(value); }

    const std::string& GetAppVersion() const { return appVersion; }
    void SetAppVersion(std::string value) { appVersion = std::move(value); }

    Reachability GetReachability() const { return reachability; }
    void SetReachability(Reachability value) { reachability = value; }

    LocalTime GetLocalTime() const;
    // An empty clock puts the system's local time back.
    void SetLocalClock(std::function<LocalTime()> clock);

    // Every address asked for is recorded (the debug panel and tests read them); it is then
    // handed to the opener, whose answer is returned. False with no opener or an empty address.
    bool OpenUrl(const std::string& address);
    void SetUrlOpener(std::function<bool(const std::string&)> opener);
    const std::vector<std::string>& GetOpenedUrls() const { return openedUrls; }

private:
    // A 9:16 phone held upright, the layout's reference.
    glm::ivec2 screenSize{1080, 1920};
    Platform platform = Platform::Desktop;
    std::string packageId;
    std::string appVersion;
    Reachability reachability = Reachability::ViaLocalArea;
    // Default: the system's local time, the one place in the game that reads the wall clock.
    std::function<LocalTime()> localClock;
    std::function<bool(const std::string&)> urlOpener;
    std::vector<std::string> openedUrls;
};

} // namespace Engine
