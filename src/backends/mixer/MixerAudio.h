// The sound device: the audio model's voices played through SDL2_mixer.
//
// Implements: one mixer channel per voice (the music channel and the sixteen effect channels
// of the sound manager alike; the pool grows as voices open), clips decoded once, on a thread
// of their own from when the model loads them, so the first frame does not wait for them (WAV,
// and OGG where the library has Vorbis; a play that comes first waits for its clip), looping, per-voice gain,
// pause and resume of everything at once while the game is left. The mix is mono at 22 050 Hz,
// the clips' own format; a device that takes another gets the clips converted to its format.
// Does not: stream, pan or fade; follow game time (the device plays on its own clock, so
// "is playing" follows the real length of the clip).
// Needs: SDL2 with audio. With no usable device OpenOrNull logs one line and hands back the
// null backend, so the game plays on silently; SDL_AUDIODRIVER=dummy gives a mixer that
// mixes into nothing (tests, CI).
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Result.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace Backends {

class MixerAudioBackend final : public Engine::AudioBackend {
public:
    // The device, or why not (SDL's audio or the mixer could not start).
    static Engine::Result<std::unique_ptr<MixerAudioBackend>> Open();
    // The device, else the null backend after one logged line that says why.
    static std::unique_ptr<Engine::AudioBackend> OpenOrNull();

    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    void Load(const Engine::AudioClip& clip) override;
    int OpenVoice() override;
    void CloseVoice(int voice) override;
    void Play(int voice, const Engine::AudioClip& clip, bool loop) override;
    void Stop(int voice) override;
    void SetGain(int voice, float gain) override;
    bool IsPlaying(int voice) const override;
    void SetGameTime(double) override {}
    void SetPaused(bool paused) override;

    // What the mixer was told, for tests and the debug panel: the channel's volume as 0..1,
    // the number of channels allocated, the name of SDL's audio driver.
    float GetGain(int voice) const;
    int GetChannelCount() const;
    std::string GetDriverName() const;
    bool IsPaused() const { return paused; }

private:
    MixerAudioBackend() = default;
    bool IsOpen(int voice) const;

    // The samples of a clip, or why it did not decode.
    using Decoded = Engine::Result<Mix_Chunk*>;
    struct Chunk {
        std::string name;
        // Until the decoding has been waited for.
        std::future<Decoded> decoding;
        // Null when the file did not decode; reported once, when first waited for.
        Mix_Chunk* chunk = nullptr;
    };
    // The clip's samples, waited for; null when the file did not decode.
    Mix_Chunk* Samples(Chunk& entry);

    // By file.
    std::map<std::string, Chunk, std::less<>> chunks;
    // Voice id = mixer channel; false where the voice was closed and may be reused.
    std::vector<bool> voices;
    bool paused = false;
};

} // namespace Backends
