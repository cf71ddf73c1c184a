// What a saved key reads as before the game first writes it, where that is not 0.
#pragma once

namespace Common {

struct PrefsDefaultValue {
    static constexpr bool IsMute = false;
    static constexpr int StageNumber = 1;
    static constexpr int MovieAdCount = 0;
};

} // namespace Common
