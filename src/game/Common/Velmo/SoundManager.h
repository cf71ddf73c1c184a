// The one component that plays the game's music and sound effects.
//
// Implements: one looping music channel and 16 effect channels on its own scene object; every
// clip of "Audio/SE" and "Audio/BGM", found by name; effect requests queued and started one per
// frame, a request already waiting not queued twice; `volume` applied to every channel every
// frame.
// Does not: save the mute choice (the screens do, through the settings store), fade, or
// decide which device is heard (the engine's audio backend).
// Needs: the engine's audio model and asset roots.
//
// A name that no clip bears is logged as an error and plays nothing; the lookups return
// `NoClip` for it. A second manager switches itself off when it is created.
#pragma once

#include "game/Common/Velmo/SceneSingleton.h"
#include "game/Common/Velmo/SoundVolume.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class AudioChannel;
struct AudioClip;
} // namespace Engine

namespace Common::Velmo {

class SoundManager final : public SceneSingleton<SoundManager> {
public:
    static constexpr int NoClip = -1;

    SoundVolume volume;

    // Goes on without restarting when that clip is already on the music channel.
    void PlayBgm(std::string_view name);
    // An index outside the music clips is ignored.
    void PlayBgm(int index);
    // Stops the music and clears its clip, so the next PlayBgm starts from the beginning.
    void StopBgm();

    void PlaySe(std::string_view name);
    // Queued unless already waiting; an index outside the effect clips is dropped when its
    // turn comes.
    void PlaySe(int index);
    // Drops the waiting requests, then stops every effect channel and clears its clip.
    void StopSe();
    void ClearAllSeRequest();

    int GetSeIndex(std::string_view name) const;
    int GetBgmIndex(std::string_view name) const;

    void OnCreate() override;
    void OnUpdate() override;

private:
    static constexpr int cNumChannel = 16;

    using ClipList = std::vector<std::shared_ptr<const Engine::AudioClip>>;
    using IndexMap = std::map<std::string, int, std::less<>>;

    void SwitchOffAsDuplicate();
    void ApplyVolume();
    void StartSe(int index);
    static IndexMap IndexByName(const ClipList& clips, std::string_view folder);
    static int Lookup(const IndexMap& indexes, std::string_view name, std::string_view folder);

    ClipList seClips;
    ClipList bgmClips;
    IndexMap seIndexes;
    IndexMap bgmIndexes;
    // Owned by this component's object, as components are; empty on a switched-off duplicate.
    Engine::AudioChannel* bgmSource = nullptr;
    std::array<Engine::AudioChannel*, cNumChannel> seSources{};
    // Oldest first; never the same index twice. Reserved once, so a request allocates nothing.
    std::vector<int> seRequestQueue;
};

} // namespace Common::Velmo
