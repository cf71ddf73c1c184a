/*
 * Restores the defaults from the struct's member initialisers, mute included.
 */
#include "game/Common/Velmo/SoundVolume.h"

namespace Common::Velmo {

void SoundVolume::Reset() { *this = SoundVolume{}; }

} // namespace Common::Velmo
