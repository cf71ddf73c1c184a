#include "backends/mixer/MixerAudio.h"

#include "engine/log/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace Backends {
namespace {

// 1024 frames at 44.1 kHz: about 23 ms from a tap to its sound, without underruns on a busy
// machine.
constexpr int ChunkFrames = 1024;

} // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio could not start: ") + SDL_GetError();
        return nullptr;
    }
    // OGG clips need the Vorbis decoder; WAV needs nothing, so a missing one is no failure.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, ChunkFrames) != 0) {
        error = std::string("the mixer could not open the device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Channels are allocated as voices open.
    Mix_AllocateChannels(0);
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend());
}

std::unique_ptr<Engine::AudioBackend> MixerAudioBackend::OpenOrNull() {
    std::string error;
    if (auto device = Open(error)) {
        Engine::Log::Info("sound: " + device->GetDriverName() + " driver");
        return device;
    }
    Engine::Log::Warning("no sound device (" + error + "); the game plays without sound");
    return std::make_unique<Engine::NullAudioBackend>();
}

MixerAudioBackend::~MixerAudioBackend() {
    Mix_HaltChannel(-1);
    for (auto& [file, entry] : chunks) {
        if (Mix_Chunk* chunk = Samples(entry)) {
            Mix_FreeChunk(chunk);
        }
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioBackend::Load(const Engine::AudioClip& clip) {
    if (chunks.contains(clip.file)) {
        return;
    }
    // Decoding reads only the file and the device's format; the log is written from this
    // thread, when the samples are first needed.
    Chunk entry;
    entry.name = clip.name;
    entry.decoding = std::async(std::launch::async, [file = clip.file] {
        Decoded decoded;
        decoded.chunk = Mix_LoadWAV(file.c_str());
        if (!decoded.chunk) {
            decoded.error = Mix_GetError();
        }
        return decoded;
    });
    chunks.emplace(clip.file, std::move(entry));
}

Mix_Chunk* MixerAudioBackend::Samples(Chunk& entry) {
    if (entry.decoding.valid()) {
        Decoded decoded = entry.decoding.get();
        entry.chunk = decoded.chunk;
        if (!entry.chunk) {
            Engine::Log::Error("sound \"" + entry.name + "\" cannot be played: " + decoded.error);
        }
    }
    return entry.chunk;
}

int MixerAudioBackend::OpenVoice() {
    auto free = std::find(voices.begin(), voices.end(), false);
    if (free == voices.end()) {
        voices.push_back(true);
        // Growing keeps the channels already playing; only shrinking would halt any.
        Mix_AllocateChannels(static_cast<int>(voices.size()));
        free = voices.end() - 1;
    }
    *free = true;
    const int voice = static_cast<int>(free - voices.begin());
    Mix_Volume(voice, MIX_MAX_VOLUME);
    return voice;
}

void MixerAudioBackend::CloseVoice(int voice) {
    if (IsOpen(voice)) {
        Mix_HaltChannel(voice);
        voices[static_cast<std::size_t>(voice)] = false;
    }
}

void MixerAudioBackend::Play(int voice, const Engine::AudioClip& clip, bool loop) {
    if (!IsOpen(voice)) {
        return;
    }
    Mix_HaltChannel(voice);
    if (!chunks.contains(clip.file)) {
        Load(clip);
    }
    Mix_Chunk* chunk = Samples(chunks.find(clip.file)->second);
    if (!chunk) {
        return;
    }
    if (Mix_PlayChannel(voice, chunk, loop ? -1 : 0) < 0) {
        Engine::Log::Warning("sound \"" + clip.name + "\" could not start: " + Mix_GetError());
        return;
    }
    // A voice started while the game is left waits with the rest.
    if (paused) {
        Mix_Pause(voice);
    }
}

void MixerAudioBackend::Stop(int voice) {
    if (IsOpen(voice)) {
        Mix_HaltChannel(voice);
    }
}

void MixerAudioBackend::SetGain(int voice, float gain) {
    if (IsOpen(voice)) {
        const float clamped = gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f;
        Mix_Volume(voice, static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME)));
    }
}

bool MixerAudioBackend::IsPlaying(int voice) const {
    // A paused channel counts as playing, as the null backend's clip does on a stopped clock.
    return IsOpen(voice) && Mix_Playing(voice) != 0;
}

void MixerAudioBackend::SetPaused(bool value) {
    if (value == paused) {
        return;
    }
    paused = value;
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

float MixerAudioBackend::GetGain(int voice) const {
    if (!IsOpen(voice)) {
        return 0.0f;
    }
    return static_cast<float>(Mix_Volume(voice, -1)) / static_cast<float>(MIX_MAX_VOLUME);
}

int MixerAudioBackend::GetChannelCount() const { return Mix_AllocateChannels(-1); }

std::string MixerAudioBackend::GetDriverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "unknown";
}

bool MixerAudioBackend::IsOpen(int voice) const {
    return voice >= 0 && voice < static_cast<int>(voices.size()) && voices[static_cast<std::size_t>(voice)];
}

} // namespace Backends
