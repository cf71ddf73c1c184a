// Suffixes of the ranking board identifiers: the board is the package id's third part followed
// by one of these (Util::GetGameCenterBundleId() + GameCenterKey::Ranking).
#pragma once

#include <string_view>

namespace Common {

struct GameCenterKey {
    static constexpr std::string_view Ranking = "_ranking";
};

} // namespace Common
