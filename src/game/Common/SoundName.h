// The names of the clips the game plays: each is a file name without extension, in the folder
// noted. The result screen's "se_result" has no constant of its own.
#pragma once

#include <string_view>

namespace Common {

struct SoundName {
    // Audio/BGM: the title screen's music.
    static constexpr std::string_view Bgm = "bgm_game";
    // Audio/SE: the clear popup.
    static constexpr std::string_view CorrectSe = "se_correct";
    // Audio/SE: the miss popup.
    static constexpr std::string_view MissSe = "se_miss";
    // Audio/SE: the characters' cheer on a clear.
    static constexpr std::string_view VictorySe = "se_victory";
    // Audio/SE: the blast on the table after a miss.
    static constexpr std::string_view BumpSe = "se_bump";
};

} // namespace Common
