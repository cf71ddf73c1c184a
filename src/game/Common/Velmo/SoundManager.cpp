/*
 * Plays music and effects through channels added to the component's own object. Creation loads
 * both clip folders and maps each name to an index; the name overloads resolve to an index and
 * hand over to the index ones. Music requests act at once, while effect requests wait in a queue
 * that OnUpdate drains by one a frame. A null bgmSource marks a manager that was never set up, and
 * the calls that touch channels test it first.
 */
#include "game/Common/Velmo/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <algorithm>

namespace Common::Velmo {
namespace {

constexpr std::string_view SeFolder = "Audio/SE";
constexpr std::string_view BgmFolder = "Audio/BGM";

} // namespace

void SoundManager::OnCreate() {
    // Tested before any channel is added or clip loaded, so a duplicate costs nothing and leaves
    // bgmSource null.
    if (Instance() != this) {
        SwitchOffAsDuplicate();
        return;
    }
    Engine::GameObject& object = GetGameObject();
    bgmSource = &object.AddComponent<Engine::AudioChannel>();
    bgmSource->SetLoop(true);
    for (Engine::AudioChannel*& source : seSources) {
        source = &object.AddComponent<Engine::AudioChannel>();
    }

    Engine::Audio& audio = Engine::GetRuntime().GetAudio();
    seClips = audio.LoadClips(SeFolder);
    bgmClips = audio.LoadClips(BgmFolder);
    // An index is a position in the clip list, so the lists must keep their order once these maps
    // are built.
    seIndexes = IndexByName(seClips, SeFolder);
    bgmIndexes = IndexByName(bgmClips, BgmFolder);
    seRequestQueue.reserve(seClips.size());
    // Music started before the first frame is already at the record's volume.
    ApplyVolume();
}

void SoundManager::SwitchOffAsDuplicate() {
    Engine::GameObject& object = GetGameObject();
    // The engine destroys whole objects. A duplicate alone on its object takes the object
    // along; one that shares its object with anything else must not, and only switches off.
    if (object.GetComponents().size() == 1 && object.GetChildren().empty()) {
        object.Destroy();
        return;
    }
    // The play calls also do nothing on this component from here on, because its bgmSource is
    // still null.
    SetEnabled(false);
    Engine::Log::Warning("A second SoundManager on \"" + object.GetName() +
                         "\" is switched off; the first one plays every sound");
}

void SoundManager::OnUpdate() {
    if (!bgmSource) {
        return;
    }
    // Volume is a plain public field with no setter, so changes are picked up here; doing it first
    // lets an effect started below begin at the current level.
    ApplyVolume();
    // One a frame, so that a burst of requests neither stacks up nor goes off at once.
    if (!seRequestQueue.empty()) {
        const int index = seRequestQueue.front();
        // Once erased, the index may be queued again: with 4, 7, 2 waiting, 4 starts now and a new
        // request for 4 goes behind 2.
        seRequestQueue.erase(seRequestQueue.begin());
        StartSe(index);
    }
}

void SoundManager::ApplyVolume() {
    bgmSource->SetMute(volume.mute);
    for (Engine::AudioChannel* source : seSources) {
        source->SetMute(volume.mute);
    }
    bgmSource->SetVolume(volume.bgm);
    for (Engine::AudioChannel* source : seSources) {
        source->SetVolume(volume.se);
    }
}

void SoundManager::PlayBgm(std::string_view name) {
    if (const int index = GetBgmIndex(name); index != NoClip) {
        PlayBgm(index);
    }
}

void SoundManager::PlayBgm(int index) {
    if (!bgmSource || index < 0 || index >= static_cast<int>(bgmClips.size())) {
        return;
    }
    const auto& clip = bgmClips[static_cast<std::size_t>(index)];
    // Compares the clip held, not whether it is sounding, which is why StopBgm has to clear the
    // clip.
    if (bgmSource->GetClip() == clip) {
        return;
    }
    bgmSource->Stop();
    bgmSource->SetClip(clip);
    bgmSource->Play();
}

void SoundManager::StopBgm() {
    if (!bgmSource) {
        return;
    }
    bgmSource->Stop();
    bgmSource->SetClip(nullptr);
}

void SoundManager::PlaySe(std::string_view name) {
    if (const int index = GetSeIndex(name); index != NoClip) {
        PlaySe(index);
    }
}

void SoundManager::PlaySe(int index) {
    // The index is not range-checked here, so NoClip can be queued too; it uses up one frame's
    // turn before StartSe drops it.
    if (!bgmSource || std::find(seRequestQueue.begin(), seRequestQueue.end(), index) != seRequestQueue.end()) {
        return;
    }
    seRequestQueue.push_back(index);
}

void SoundManager::StopSe() {
    // Without this, a waiting effect would start on the next update, just after everything was
    // silenced.
    ClearAllSeRequest();
    if (!bgmSource) {
        return;
    }
    for (Engine::AudioChannel* source : seSources) {
        source->Stop();
        source->SetClip(nullptr);
    }
}

void SoundManager::ClearAllSeRequest() { seRequestQueue.clear(); }

void SoundManager::StartSe(int index) {
    if (index < 0 || index >= static_cast<int>(seClips.size())) {
        return;
    }
    // The first free channel; with all 16 busy the effect is dropped, not retried.
    for (Engine::AudioChannel* source : seSources) {
        // Taking only idle channels lets effects overlap without cutting each other off.
        if (!source->IsPlaying()) {
            source->SetClip(seClips[static_cast<std::size_t>(index)]);
            source->Play();
            return;
        }
    }
}

int SoundManager::GetSeIndex(std::string_view name) const { return Lookup(seIndexes, name, SeFolder); }

int SoundManager::GetBgmIndex(std::string_view name) const { return Lookup(bgmIndexes, name, BgmFolder); }

SoundManager::IndexMap SoundManager::IndexByName(const ClipList& clips, std::string_view folder) {
    IndexMap indexes;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // The last clip of a name wins: with "tap" at positions 3 and 8, the map ends up holding
        // 8.
        const auto [entry, added] = indexes.insert_or_assign(clips[i]->name, static_cast<int>(i));
        if (!added) {
            Engine::Log::Warning("Sound clips of " + std::string(folder) + " share the name \"" + clips[i]->name +
                                 "\"; " + clips[i]->file + " is the one played");
        }
    }
    return indexes;
}

int SoundManager::Lookup(const IndexMap& indexes, std::string_view name, std::string_view folder) {
    // The map's transparent comparison lets a string_view be searched for without building a
    // string.
    if (auto found = indexes.find(name); found != indexes.end()) {
        return found->second;
    }
    Engine::Log::Error("No sound clip named \"" + std::string(name) + "\" in " + std::string(folder) +
                       "; nothing is played");
    return NoClip;
}

} // namespace Common::Velmo
