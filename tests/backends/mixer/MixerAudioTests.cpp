// The sound device on SDL's dummy driver (it mixes into nothing, on the real clock): the sound
// manager's music channel and sixteen effect channels on mixer channels, its volume and mute
// reaching them every frame, pause with the game, and the fall-back when no device opens. On
// the disk driver (the real mix written to a file): clips of other rates and channel counts
// converted whole, to their last sample, and a broken file reported and skipped.
#include "backends/mixer/MixerAudio.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Common/Velmo/SoundManager.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Backends::MixerAudioBackend;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

class MixerAudioTest : public ::testing::Test {
protected:
    static constexpr float Frame = 1.0f / 30.0f;

    void SetUp() override {
        auto opened = MixerAudioBackend::Open();
        ASSERT_TRUE(opened.IsOk()) << opened.Error();
        mixer = opened.Value().get();
        runtime.GetAudio().SetBackend(std::move(opened).Value());
        sound = &runtime.GetScene().CreateObject("SoundManager").AddComponent<Common::Velmo::SoundManager>();
        runtime.Step(Frame);
    }

    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {ODDCARD_GENERATED_ASSETS}}};
    MixerAudioBackend* mixer = nullptr;
    Common::Velmo::SoundManager* sound = nullptr;
};

// The sound manager opens its music channel first, then the sixteen effect channels: voices 0
// to 16 on a fresh mixer.
constexpr int MusicVoice = 0;
constexpr int FirstEffectVoice = 1;
constexpr int EffectChannels = 16;

TEST_F(MixerAudioTest, MusicAndEffectsPlayOnTheirOwnChannels) {
    EXPECT_EQ(mixer->GetDriverName(), "dummy");
    EXPECT_EQ(mixer->GetChannelCount(), 1 + EffectChannels);

    sound->PlayBgm("bgm_game");
    sound->PlaySe("se_victory");
    runtime.Step(Frame);
    EXPECT_TRUE(mixer->IsPlaying(MusicVoice));
    EXPECT_TRUE(mixer->IsPlaying(FirstEffectVoice));
    EXPECT_FALSE(mixer->IsPlaying(FirstEffectVoice + 1));

    // Requested again while it plays: a second channel takes it.
    sound->PlaySe("se_victory");
    runtime.Step(Frame);
    EXPECT_TRUE(mixer->IsPlaying(FirstEffectVoice + 1));

    sound->StopBgm();
    sound->StopSe();
    runtime.Step(Frame);
    for (int voice = 0; voice <= EffectChannels; ++voice) {
        EXPECT_FALSE(mixer->IsPlaying(voice)) << "voice " << voice;
    }
}

TEST_F(MixerAudioTest, VolumeAndMuteReachEveryChannelEachFrame) {
    sound->PlayBgm("bgm_game");
    runtime.Step(Frame);
    // The mixer's volume has 128 steps.
    constexpr float Step = 1.0f / 128.0f;
    EXPECT_NEAR(mixer->GetGain(MusicVoice), sound->volume.bgm, Step);
    for (int voice = FirstEffectVoice; voice <= EffectChannels; ++voice) {
        EXPECT_NEAR(mixer->GetGain(voice), sound->volume.se, Step) << "voice " << voice;
    }

    sound->volume.mute = true;
    runtime.Step(Frame);
    for (int voice = 0; voice <= EffectChannels; ++voice) {
        EXPECT_EQ(mixer->GetGain(voice), 0.0f) << "voice " << voice;
    }
    // Muted music goes on where it was, heard again when the flag clears.
    EXPECT_TRUE(mixer->IsPlaying(MusicVoice));
    sound->volume.mute = false;
    sound->volume.bgm = 0.5f;
    runtime.Step(Frame);
    EXPECT_NEAR(mixer->GetGain(MusicVoice), 0.5f, Step);
    EXPECT_TRUE(mixer->IsPlaying(MusicVoice));
}

TEST_F(MixerAudioTest, PausedWithTheGameAndResumed) {
    sound->PlayBgm("bgm_game");
    runtime.Step(Frame);
    runtime.GetTime().SetPaused(true);
    runtime.Step(Frame);
    EXPECT_TRUE(mixer->IsPaused());
    // A paused channel still holds its clip: it plays on from there.
    EXPECT_TRUE(mixer->IsPlaying(MusicVoice));
    runtime.GetTime().SetPaused(false);
    runtime.Step(Frame);
    EXPECT_FALSE(mixer->IsPaused());
    EXPECT_TRUE(mixer->IsPlaying(MusicVoice));
}

TEST(MixerAudioFallback, NoDeviceGivesTheNullBackendAndOneLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Engine::Log::Capture log;
    Engine::Runtime runtime({.seed = 1, .assetRoots = {ODDCARD_GENERATED_ASSETS}});
    runtime.GetAudio().SetBackend(MixerAudioBackend::OpenOrNull());
    EXPECT_NE(dynamic_cast<Engine::NullAudioBackend*>(&runtime.GetAudio().GetBackend()), nullptr);

    // The game plays on, sounds and all, without another word about the device.
    auto& sound = runtime.GetScene().CreateObject("SoundManager").AddComponent<Common::Velmo::SoundManager>();
    runtime.Step(1.0f / 30.0f);
    sound.PlayBgm("bgm_game");
    sound.PlaySe("se_correct");
    runtime.Advance(1.0f);
    int mentions = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        mentions += entry.text.find("sound device") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "the game plays without sound"));
}

// The peak of the test tone, in 16-bit steps.
constexpr int ToneLevel = 12000;

// A WAV file of 16-bit samples: a 440 Hz tone at ToneLevel on every channel, `frames` long.
void WriteToneWav(const std::filesystem::path& file, int rate, int channels, int frames) {
    std::vector<std::int16_t> samples;
    for (int frame = 0; frame < frames; ++frame) {
        const auto value = static_cast<std::int16_t>(ToneLevel * std::sin(frame * 2.0 * M_PI * 440.0 / rate));
        samples.insert(samples.end(), static_cast<std::size_t>(channels), value);
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// The format the mixer's device was opened at, as it reports it.
struct DeviceFormat {
    int rate = 0;
    int channels = 0;
    Uint16 format = 0;
};

DeviceFormat QueryDevice() {
    DeviceFormat device;
    Mix_QuerySpec(&device.rate, &device.format, &device.channels);
    return device;
}

struct HeardSpan {
    // Device frames from the first to the last one that is not silent.
    long frames = 0;
    // The largest sample heard.
    int peak = 0;
};

// What the disk driver wrote: 16-bit samples, `device.channels` to a frame.
HeardSpan Heard(const std::filesystem::path& file, const DeviceFormat& device) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> mix(bytes.size() / 2);
    std::memcpy(mix.data(), bytes.data(), mix.size() * 2);
    const auto channels = static_cast<std::size_t>(device.channels);
    HeardSpan span;
    long first = -1;
    long last = -1;
    for (std::size_t frame = 0; (frame + 1) * channels <= mix.size(); ++frame) {
        const std::int16_t* samples = &mix[frame * channels];
        bool heard = false;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            heard = heard || std::abs(samples[channel]) > 1;
        }
        if (heard) {
            first = first < 0 ? static_cast<long>(frame) : first;
            last = static_cast<long>(frame);
            for (std::size_t channel = 0; channel < channels; ++channel) {
                span.peak = std::max(span.peak, std::abs(static_cast<int>(samples[channel])));
            }
        }
    }
    span.frames = first < 0 ? 0 : last - first + 1;
    return span;
}

// A fresh folder of this run's own: another account's run, or another checkout's, may have left
// one of the same name in the shared temporary folder that this one cannot write into.
std::filesystem::path RunFolder(const std::string& name) {
    const auto folder = std::filesystem::path(testing::TempDir()) / ("oddcard-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

// Each clip is converted to the device's format as a whole: its length in device frames is its
// own length times the ratio of the rates, to the last sample (the converter holds back its
// tail unless pushed), and at the level it was written at (channels are averaged when mixed
// down, not summed).
TEST(MixerAudioDisk, ClipsOfOtherFormatsAreConvertedToTheirLastSample) {
    struct Case {
        int rate;
        int channels;
        int frames;
    };
    const Case cases[] = {
        {22050, 1, 8820},   // the game's own clips: already the mix's format, taken as they are
        {44100, 2, 11025},  // mixed down to mono at half the rate
        {48000, 1, 9600},   // a rate that does not divide
    };
    const auto folder = RunFolder("mixer-disk");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
        const auto clipFile = folder / ("tone-" + std::to_string(c.rate) + ".wav");
        const auto mixFile = folder / ("mix-" + std::to_string(c.rate) + ".raw");
        WriteToneWav(clipFile, c.rate, c.channels, c.frames);
        DeviceFormat device;
        {
            ScopedEnv driver("SDL_AUDIODRIVER", "disk");
            ScopedEnv output("SDL_DISKAUDIOFILE", mixFile.c_str());
            auto opened = MixerAudioBackend::Open();
            ASSERT_TRUE(opened.IsOk()) << opened.Error();
            auto mixer = std::move(opened).Value();
            device = QueryDevice();
            // The disk driver takes the format the mixer asks for, the game's clips' own, so the
            // cases above are what their comments say.
            ASSERT_EQ(device.rate, 22050);
            ASSERT_EQ(device.channels, 1);
            ASSERT_EQ(device.format, AUDIO_S16SYS);
            const Engine::AudioClip clip{"tone", static_cast<float>(c.frames) / static_cast<float>(c.rate), clipFile.string()};
            mixer->Load(clip);
            const int voice = mixer->OpenVoice();
            mixer->Play(voice, clip, false);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (mixer->IsPlaying(voice) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_FALSE(mixer->IsPlaying(voice));
            // The device's last buffers reach the file.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const HeardSpan heard = Heard(mixFile, device);
        const long expected = std::lround(static_cast<double>(c.frames) * device.rate / c.rate);
        // The first and last few samples of a tone start and end near zero.
        EXPECT_NEAR(heard.frames, expected, 8);
        EXPECT_NEAR(heard.peak, ToneLevel, ToneLevel / 20);
    }
    std::filesystem::remove_all(folder);
}

TEST(MixerAudioDisk, ABrokenClipIsReportedOnceAndTheOthersPlay) {
    const auto folder = RunFolder("mixer-broken");
    const auto broken = folder / "broken.wav";
    std::ofstream(broken, std::ios::binary) << "RIFF\x10\x00\x00\x00WAVEjunk, not a format chunk";
    const auto good = folder / "good.wav";
    WriteToneWav(good, 22050, 1, 2205);

    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    Engine::Log::Capture log;
    auto opened = MixerAudioBackend::Open();
    ASSERT_TRUE(opened.IsOk()) << opened.Error();
    auto mixer = std::move(opened).Value();
    const Engine::AudioClip brokenClip{"broken", 1.0f, broken.string()};
    const Engine::AudioClip goodClip{"good", 0.1f, good.string()};
    mixer->Load(brokenClip);
    mixer->Load(goodClip);
    const int voice = mixer->OpenVoice();
    mixer->Play(voice, brokenClip, false);
    EXPECT_FALSE(mixer->IsPlaying(voice));
    mixer->Play(voice, brokenClip, true);
    mixer->Play(voice, goodClip, false);
    EXPECT_TRUE(mixer->IsPlaying(voice));
    int reports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        reports += entry.text.find("\"broken\" cannot be played") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}
