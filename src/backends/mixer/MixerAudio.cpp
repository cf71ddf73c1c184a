#include "backends/mixer/MixerAudio.h"

#include "engine/log/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Backends {
namespace {

// The samples of a clip, or why it did not decode (MixerAudioBackend::Decoded).
using DecodedClip = Engine::Result<Mix_Chunk*>;

// The mix is made at the format the game's clips are authored in (mono, 22 050 Hz): each clip is
// then held at its file's size rather than converted to four times that, and mixing costs a
// quarter of what 44.1 kHz stereo does. The system's sound server upmixes and resamples for the
// speakers. A device that cannot take it opens at a format of its own, and the clips are
// converted to that.
constexpr int MixRate = 22050;  // Hz
constexpr int MixChannels = 1;

// 512 frames at 22 050 Hz: about 23 ms from a tap to its sound, without underruns on a busy
// machine.
constexpr int ChunkFrames = 512;

// Source bytes converted at a time: the converter's work buffer is a few times what it is given.
constexpr int ConvertStepBytes = 64 * 1024;
// Silence after the samples, in source frames: the converter holds back the last few hundred
// frames of what it is given, even when flushed, unless more follows.
constexpr Uint32 FlushFrames = 4096;

struct SampleFormat {
    SDL_AudioFormat format = 0;
    int channels = 0;
    int freq = 0;

    Uint32 FrameBytes() const { return SDL_AUDIO_BITSIZE(format) / 8u * static_cast<Uint32>(channels); }
    bool operator==(const SampleFormat&) const = default;
};

// The samples of a WAV file in the device's format, in a buffer of exactly their size: the
// file's own samples where the formats match, else converted. The mixer's own loader converts
// into a buffer several times larger than what it keeps of it and holds on to all of it. A
// failure when the file is no WAV SDL can read or the conversion fails.
DecodedClip LoadWavExact(const std::string& file, const SampleFormat& device) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(file.c_str(), &spec, &samples, &length) == nullptr) {
        return DecodedClip::Failure(SDL_GetError());
    }
    const SampleFormat source{spec.format, spec.channels, spec.freq};
    if (source.FrameBytes() == 0 || device.FrameBytes() == 0 || source.freq <= 0) {
        SDL_FreeWAV(samples);
        return DecodedClip::Failure("unusable sample format");
    }
    const Uint32 frames = length / source.FrameBytes();
    Uint8* converted = samples;
    Uint32 convertedLength = frames * source.FrameBytes();
    if (!(source == device)) {
        const std::size_t expected = static_cast<std::size_t>(
            static_cast<double>(frames) * device.freq / source.freq + 0.5) * device.FrameBytes();
        convertedLength = 0;
        converted = static_cast<Uint8*>(SDL_malloc(std::max<std::size_t>(expected, 1)));
        SDL_AudioStream* stream = converted ? SDL_NewAudioStream(source.format, static_cast<Uint8>(source.channels),
                                                                 source.freq, device.format,
                                                                 static_cast<Uint8>(device.channels), device.freq)
                                            : nullptr;
        std::string error = !converted ? "out of memory" : (!stream ? SDL_GetError() : "");
        // What the converter has ready, up to the expected length; the flushing silence beyond it
        // is dropped.
        auto drain = [&] {
            Uint8 spill[4096];
            while (error.empty()) {
                const int available = SDL_AudioStreamAvailable(stream);
                if (available <= 0) {
                    return;
                }
                const std::size_t room = expected - convertedLength;
                const int wanted = room > 0 ? static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(available)))
                                            : std::min(available, static_cast<int>(sizeof spill));
                const int got = SDL_AudioStreamGet(stream, room > 0 ? converted + convertedLength : spill, wanted);
                if (got < 0) {
                    error = SDL_GetError();
                }
                if (got <= 0) {
                    return;
                }
                if (room > 0) {
                    convertedLength += static_cast<Uint32>(got);
                }
            }
        };
        for (Uint32 at = 0; error.empty() && at < frames * source.FrameBytes(); at += ConvertStepBytes) {
            const Uint32 step = std::min<Uint32>(ConvertStepBytes, frames * source.FrameBytes() - at);
            if (SDL_AudioStreamPut(stream, samples + at, static_cast<int>(step)) != 0) {
                error = SDL_GetError();
            }
            drain();
        }
        if (error.empty()) {
            const Uint8 silence = source.format == AUDIO_U8 ? 0x80 : 0x00;
            std::vector<Uint8> tail(static_cast<std::size_t>(FlushFrames) * source.FrameBytes(), silence);
            if (SDL_AudioStreamPut(stream, tail.data(), static_cast<int>(tail.size())) != 0 ||
                SDL_AudioStreamFlush(stream) != 0) {
                error = SDL_GetError();
            }
            drain();
        }
        if (stream) {
            SDL_FreeAudioStream(stream);
        }
        SDL_FreeWAV(samples);
        if (error.empty() && convertedLength == 0 && frames > 0) {
            error = "the conversion gave no samples";
        }
        if (!error.empty()) {
            SDL_free(converted);
            return DecodedClip::Failure(error);
        }
    }
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(converted, convertedLength);
    if (!chunk) {
        std::string error = Mix_GetError();
        SDL_free(converted);
        return DecodedClip::Failure(error);
    }
    // The mixer frees the samples with the chunk.
    chunk->allocated = 1;
    return chunk;
}

// Any file the mixer reads (OGG and the rest), in its own way, with the part of its conversion
// buffer beyond the samples given back.
DecodedClip LoadAny(const std::string& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        return DecodedClip::Failure(Mix_GetError());
    }
    if (chunk->allocated && chunk->alen > 0) {
        if (auto* shrunk = static_cast<Uint8*>(SDL_realloc(chunk->abuf, chunk->alen))) {
            chunk->abuf = shrunk;
        }
    }
    return chunk;
}

bool IsWavFile(const std::string& file) {
    SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
    if (!stream) {
        return false;
    }
    char magic[12] = {};
    const bool wav = SDL_RWread(stream, magic, 1, sizeof magic) == sizeof magic &&
                     std::equal(magic, magic + 4, "RIFF") && std::equal(magic + 8, magic + 12, "WAVE");
    SDL_RWclose(stream);
    return wav;
}

} // namespace

Engine::Result<std::unique_ptr<MixerAudioBackend>> MixerAudioBackend::Open() {
    using Opened = Engine::Result<std::unique_ptr<MixerAudioBackend>>;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Opened::Failure(std::string("SDL audio could not start: ") + SDL_GetError());
    }
    // OGG clips need the Vorbis decoder; WAV needs nothing, so a missing one is no failure.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MixRate, MIX_DEFAULT_FORMAT, MixChannels, ChunkFrames) != 0) {
        std::string error = std::string("the mixer could not open the device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Opened::Failure(error);
    }
    // Channels are allocated as voices open.
    Mix_AllocateChannels(0);
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend());
}

std::unique_ptr<Engine::AudioBackend> MixerAudioBackend::OpenOrNull() {
    Engine::Result<std::unique_ptr<MixerAudioBackend>> device = Open();
    if (device.IsOk()) {
        Engine::Log::Info("sound: " + device.Value()->GetDriverName() + " driver");
        return std::move(device).Value();
    }
    Engine::Log::Warning("no sound device (" + device.Error() + "); the game plays without sound");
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
    SampleFormat device;
    Mix_QuerySpec(&device.freq, &device.format, &device.channels);
    Chunk entry;
    entry.name = clip.name;
    entry.decoding = std::async(std::launch::async, [file = clip.file, device] {
        return IsWavFile(file) ? LoadWavExact(file, device) : LoadAny(file);
    });
    chunks.emplace(clip.file, std::move(entry));
}

Mix_Chunk* MixerAudioBackend::Samples(Chunk& entry) {
    if (entry.decoding.valid()) {
        const Decoded decoded = entry.decoding.get();
        entry.chunk = decoded.IsOk() ? decoded.Value() : nullptr;
        if (!entry.chunk) {
            Engine::Log::Error("sound \"" + entry.name + "\" cannot be played: " + decoded.Error());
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
