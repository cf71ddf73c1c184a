// The audio model: clips, the channels that play them, and the backend that makes them heard.
//
// Implements: clips found by resource folder ("Audio/SE": every .wav and .ogg directly in
// that folder of every asset root), their length read from the file's header; channels
// (scene components) with clip, loop, volume, mute, Play, Stop and IsPlaying; the backend
// interface, and the null backend used headless and until the app plugs in a device.
// Does not: decode or mix samples, stream, pan, pitch or fade; a device backend does the
// sound itself and lives in src/backends.
// Needs: the runtime's game clock and asset roots. Main thread only.
//
// Clip files:
//   WAV   RIFF/WAVE with a "fmt " and a "data" chunk; length = data bytes / bytes per second.
//   OGG   Ogg Vorbis; length = the last page's sample position / the sample rate.
//   A file that cannot be read is logged and left out. The clip's name is the file name
//   without its extension ("Audio/SE/se_bump.wav" -> "se_bump").
//
// Folder listing: a file in an earlier asset root hides a file of the same file name in a
// later root (as every other resource is "first root wins"); the list is sorted by file name,
// byte-wise, so it is the same on every machine. Two files of one name with different
// extensions ("x.ogg", "x.wav") are both listed, in that order.
//
// Timing with the null backend: a clip of length L started at game time t is playing in every
// frame whose game time is before t + L, and stopped from the first frame at or after it; a
// looping clip plays until stopped. Game time stands still while the game is paused, and so
// does the clip.
#pragma once

#include "engine/core/GameObject.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Time;
class Resources;
class Audio;

struct AudioClip {
    // The file name without folder and extension.
    std::string name;
    // Seconds.
    float length = 0.0f;
    // The file as found under an asset root.
    std::string file;
};

// What makes the sound. One voice per channel; the model tells the backend everything it must
// know, so a backend holds no game state of its own beyond its voices.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Called once for every clip the model hands out, before its first play, so a device can
    // decode it ahead of time. A clip it cannot play is its own to log.
    virtual void Load(const AudioClip& clip) = 0;
    // A voice for a new channel; ids are the backend's own.
    virtual int OpenVoice() = 0;
    virtual void CloseVoice(int voice) = 0;
    // From the beginning of the clip; replaces whatever the voice was playing.
    virtual void Play(int voice, const AudioClip& clip, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    // 0 (silent, also for a muted channel) to 1. Playback goes on where it has got to.
    virtual void SetGain(int voice, float gain) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    // Game time in seconds, handed down before every other call of a frame and once a frame.
    // A device plays on its own clock and may ignore it.
    virtual void SetGameTime(double seconds) = 0;
    // The game has been left (window in the background) or has come back.
    virtual void SetPaused(bool paused) = 0;
};

// Keeps every voice's state on game time, so "is playing" behaves headless as with a device.
class NullAudioBackend final : public AudioBackend {
public:
    void Load(const AudioClip& clip) override;
    int OpenVoice() override;
    void CloseVoice(int voice) override;
    void Play(int voice, const AudioClip& clip, bool loop) override;
    void Stop(int voice) override;
    void SetGain(int voice, float gain) override;
    bool IsPlaying(int voice) const override;
    void SetGameTime(double seconds) override;
    void SetPaused(bool paused) override;

    // What a device would be playing at; for tests and the debug panel.
    float GetGain(int voice) const;
    std::size_t OpenVoiceCount() const;

private:
    struct Voice {
        bool open = false;
        bool playing = false;
        bool loop = false;
        float length = 0.0f;
        double startTime = 0.0;
        float gain = 1.0f;
    };
    const Voice* Find(int voice) const;
    Voice* Find(int voice);

    std::vector<Voice> voices;
    double now = 0.0;
};

// A channel that plays one clip at a time, added to a scene object like any component.
// Disabling it (or deactivating its object) stops it; a channel that is not active and
// enabled does not start.
class AudioChannel final : public Component {
public:
    AudioChannel();
    ~AudioChannel() override;

    // A new clip stops the channel; the same clip again changes nothing. Null clears it.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& GetClip() const { return clip; }

    // Takes effect at the next Play.
    void SetLoop(bool value) { loop = value; }
    bool IsLooping() const { return loop; }

    // 0 to 1 (clamped; not a number reads as 0). Heard at once, also by a clip playing.
    void SetVolume(float value);
    float GetVolume() const { return volume; }
    void SetMute(bool value);
    bool IsMuted() const { return mute; }

    // The clip from its beginning, also when it was already playing. Nothing without a clip.
    void Play();
    void Stop();
    bool IsPlaying() const;

    void OnDisable() override { Stop(); }

private:
    friend class Audio;

    void ApplyGain();

    Audio* audio;
    int voice;
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    bool mute = false;
};

class Audio {
public:
    Audio(const Time& time, const Resources& resources);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // The app plugs in a device here; null puts the null backend back. Every channel keeps its
    // clip, loop, volume and mute, and is stopped.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& GetBackend() { return *backend; }

    // Every clip of a resource folder ("Audio/SE"), in the order described above. The same
    // file gives the same clip object every time. A folder path that could leave the asset
    // roots is logged and gives nothing; a missing folder gives nothing, unlogged.
    std::vector<std::shared_ptr<const AudioClip>> LoadClips(std::string_view folder);

    // (RT) After the tweens: hands the frame's game time and pause state to the backend.
    void Update();

    std::size_t GetChannelCount() const { return channels.size(); }

private:
    friend class AudioChannel;

    // The backend with its clock brought up to the current game time.
    AudioBackend& Synced();
    int Attach(AudioChannel& channel);
    void Detach(AudioChannel& channel);

    const Time& time;
    const Resources& resources;
    std::unique_ptr<AudioBackend> backend;
    std::vector<AudioChannel*> channels;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clipsByFile;
    bool paused = false;
};

} // namespace Engine
