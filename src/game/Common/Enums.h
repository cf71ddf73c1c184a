// Enumerations shared by several screens.
#pragma once

#include <cstdint>

namespace Common::Enums {

// The kinds of modal dialog a screen can ask for (the dialog presenter draws them).
enum class DialogType : std::int32_t {
    NetWorkErrorRetry = 0,
    NetWorkErrorOk = 1,
    GameCenterError = 2,
    AppUpdate = 3,
    Continue = 4,
    Tracking1 = 5,
    Tracking2 = 6,
};

} // namespace Common::Enums
