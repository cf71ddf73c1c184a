// A link to the operating system's settings page for this app.
//
// Implements: the call the screens make, inert: the Android build never needed the link, and
// this build opens no settings page on any platform.
// Needs: nothing. Main thread only.
#pragma once

namespace Common::Velmo {

class OpenSetting {
public:
    OpenSetting() = delete;

    static void OpenSettingUrl();
};

} // namespace Common::Velmo
