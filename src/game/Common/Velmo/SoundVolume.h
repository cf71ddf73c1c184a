// The volumes and the mute choice the sound manager applies to its channels every frame.
// Other screens change only `mute`.
#pragma once

namespace Common::Velmo {

struct SoundVolume {
    // Music, 0 to 1.
    float bgm = 0.2f;
    // Effects, 0 to 1.
    float se = 0.75f;
    // Every channel silent; playback goes on underneath.
    bool mute = false;

    void Reset();
};

} // namespace Common::Velmo
