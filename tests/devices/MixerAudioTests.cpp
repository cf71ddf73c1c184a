// The sound device on SDL's dummy driver (it mixes into nothing, on the real clock): the sound
// manager's music channel and sixteen effect channels on mixer channels, its volume and mute
// reaching them every frame, pause with the game, and the fall-back when no device opens.
#include "backends/mixer/MixerAudio.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Common/Velmo/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
        std::string error;
        auto opened = MixerAudioBackend::Open(error);
        ASSERT_NE(opened, nullptr) << error;
        mixer = opened.get();
        runtime.GetAudio().SetBackend(std::move(opened));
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

} // namespace
