/*
 * Runs SoundManager against a recording audio backend and checks what reaches the voices. The
 * fixture writes WAV files of known length to a scratch folder, builds a runtime on it and adds
 * one manager, so a test starts with 17 channels and known clip indices. Effect requests wait in a
 * queue that starts at most one per frame, so tests step the runtime before they look at the
 * channels, while music starts at the call itself. Volume and mute go from the manager's volume
 * record to the channels when a frame runs. The last tests cover clashing clip names, duplicate
 * managers and creation on first access.
 */
#include "support/AudioTestSupport.h"

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Common/SoundName.h"
#include "game/Common/Velmo/SoundManager.h"

#include <gtest/gtest.h>

namespace AudioTests {
namespace {

namespace fs = std::filesystem;
using Common::Velmo::SoundManager;
using Engine::AudioChannel;

// One eighth of a second is exact in binary, so frames add up without rounding: four of them are
// exactly the 0.5 s of se_a and se_b.
constexpr float Frame = 0.125f;

// Keeps the order of the object's component list, which lets tests address a channel by position.
// The pointers do not own the channels and are good only while the object lives.
std::vector<AudioChannel*> ChannelsOn(const Engine::GameObject& object) {
    std::vector<AudioChannel*> channels;
    for (const auto& component : object.GetComponents()) {
        if (auto* channel = dynamic_cast<AudioChannel*>(component.get())) {
            channels.push_back(channel);
        }
    }
    return channels;
}

class SoundManagerTest : public ::testing::Test {
protected:
    // The lengths matter: 0.5 s effects end within a few frames, the 10 s one outlasts the 17
    // frames needed to fill the channels, and 2 s music has to loop to survive a 5 s advance.
    static fs::path MakeAssets() {
        const fs::path root = ScratchRoot();
        WriteFile(root / "Audio/SE/se_a.wav", Wav(0.5));
        WriteFile(root / "Audio/SE/se_b.wav", Wav(0.5));
        WriteFile(root / "Audio/SE/se_long.wav", Wav(10.0));
        WriteFile(root / "Audio/BGM/bgm_one.wav", Wav(2.0));
        WriteFile(root / "Audio/BGM/bgm_two.wav", Wav(2.0));
        return root;
    }

    // Members are initialised in declaration order, and each one here needs those above it: the
    // files must exist before the runtime, the recorder must be in place before the manager makes
    // its channels, and the manager must exist before channels and indices are read. Do not
    // reorder them.
    fs::path root = MakeAssets();
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {root.string()}}};
    RecordingBackend& backend = Record(runtime.GetAudio());
    Engine::GameObject& object = runtime.GetScene().CreateObject("SoundManager");
    SoundManager& manager = object.AddComponent<SoundManager>();
    // The music channel is made first (voice 0), then the 16 effect channels (voices 1 to 16).
    std::vector<AudioChannel*> channels = ChannelsOn(object);
    int a = manager.GetSeIndex("se_a");
    int b = manager.GetSeIndex("se_b");
    int longSe = manager.GetSeIndex("se_long");

    AudioChannel& Music() { return *channels.at(0); }

    // The clips the effect channels are playing, in channel order.
    std::vector<std::string> PlayingEffects() {
        // Starts at 1 to leave out the music channel. The result follows channel order, which
        // matches start order only while no earlier channel has been freed and taken again.
        std::vector<std::string> names;
        for (std::size_t i = 1; i < channels.size(); ++i) {
            if (channels[i]->IsPlaying()) {
                names.push_back(channels[i]->GetClip()->name);
            }
        }
        return names;
    }

    using Names = std::vector<std::string>;
};

TEST_F(SoundManagerTest, MakesOneLoopingMusicChannelAndSixteenEffectChannels) {
    ASSERT_EQ(channels.size(), 17u);
    EXPECT_TRUE(Music().IsLooping());
    for (std::size_t i = 1; i < channels.size(); ++i) {
        EXPECT_FALSE(channels[i]->IsLooping());
    }
    // Indices follow the sorted file names: se_a, se_b and se_long become 0, 1 and 2.
    EXPECT_EQ((std::vector<int>{a, b, longSe}), (std::vector<int>{0, 1, 2})) << "sorted by file name";
}

// ---------------------------------------------------------------------------------------------
// The effect queue

TEST_F(SoundManagerTest, BurstOfOneEffectStartsItOnceOnTheNextFrame) {
    // A request by name and one by index for the same clip count as duplicates, so these three
    // calls leave one entry in the queue.
    manager.PlaySe("se_a");
    manager.PlaySe(a);
    manager.PlaySe(a);
    EXPECT_EQ(PlayingEffects(), Names{});
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
    // A second frame shows that no copy was left waiting; a surviving duplicate would now start on
    // another channel.
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
}

TEST_F(SoundManagerTest, EffectsRequestedTogetherStartOneFrameApartInOrder) {
    manager.PlaySe(b);
    manager.PlaySe(a);
    // The queue still holds b, then a, so this b is dropped although it does not directly follow
    // the first one.
    manager.PlaySe(b);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_b"});
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), (Names{"se_b", "se_a"}));
    // On the third frame se_b has played for only 0.25 s of its 0.5 s, so a queued third request
    // would show up as an extra name.
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), (Names{"se_b", "se_a"}));
}

TEST_F(SoundManagerTest, EffectRequestedAgainWhilePlayingPlaysOnAnotherChannel) {
    manager.PlaySe(a);
    runtime.Step(Frame);
    // Only waiting requests are merged. The first se_a has already left the queue, so this one is
    // accepted and takes the next free channel.
    manager.PlaySe(a);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), (Names{"se_a", "se_a"}));
    // Each copy ends after its own length, on game time.
    runtime.Step(0.25f);
    EXPECT_EQ(PlayingEffects(), (Names{"se_a", "se_a"}));
    // The first copy started one frame before the second. It has now played 0.125 + 0.25 + 0.125 =
    // 0.5 s and ends, while the second stands at 0.375 s and needs one more frame.
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{});
}

TEST_F(SoundManagerTest, WithEveryChannelBusyTheEffectIsDroppedForGood) {
    // Sixteen frames fill the sixteen effect channels, and the request of the seventeenth finds
    // none free. At that point the first clip has played 2 s of its 10 s, so no channel has come
    // free by itself.
    for (int frame = 0; frame < 17; ++frame) {
        manager.PlaySe(longSe);
        runtime.Step(Frame);
    }
    EXPECT_EQ(PlayingEffects().size(), 16u);
    for (int voice = 1; voice <= 16; ++voice) {
        EXPECT_EQ(backend.voices.at(voice).plays, 1) << "no busy channel was restarted";
    }
    // The last clip to start had played one frame, so ten more seconds end them all. A request
    // kept for later would be playing by now.
    runtime.Advance(10.0f, Frame);
    EXPECT_EQ(PlayingEffects(), Names{}) << "the dropped request is not retried once channels free up";

    manager.PlaySe(a);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
    EXPECT_EQ(backend.voices.at(1).lastClip, "se_a") << "the first free channel is taken";
}

TEST_F(SoundManagerTest, BadIndexTakesItsTurnAndAnUnknownNameQueuesNothing) {
    Engine::Log::Capture log;
    manager.PlaySe("se_nope");
    // An index outside the clip list is queued like a good one and uses up a frame without a
    // sound. The unknown name above is refused at the call, so the queue is 99, -5, a and se_a
    // starts on the third frame.
    manager.PlaySe(99);
    manager.PlaySe(-5);
    manager.PlaySe(a);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "No sound clip named \"se_nope\" in Audio/SE; nothing is played"));
    EXPECT_EQ(manager.GetSeIndex("se_nope"), SoundManager::NoClip);
    EXPECT_EQ(manager.GetBgmIndex("se_a"), SoundManager::NoClip) << "effects are not music";

    runtime.Step(Frame);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{});
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
}

TEST_F(SoundManagerTest, StoppingEffectsDropsTheQueueAndSilencesEveryEffectChannel) {
    manager.PlaySe(a);
    runtime.Step(Frame);
    // This request is still waiting when StopSe runs, so the test covers both the playing channel
    // and the queue.
    manager.PlaySe(b);
    manager.StopSe();
    EXPECT_EQ(PlayingEffects(), Names{});
    // Stopping also takes the clip off the channel. Index 1 is the first effect channel, the one
    // that played se_a.
    EXPECT_EQ(channels[1]->GetClip(), nullptr);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{});

    manager.PlaySe(b);
    // Clearing the requests is enough to keep a waiting effect from starting on the next frame.
    manager.ClearAllSeRequest();
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{});
}

// ---------------------------------------------------------------------------------------------
// Music

TEST_F(SoundManagerTest, MusicGoesOnForTheSameClipAndStartsAgainAfterStop) {
    manager.PlayBgm("bgm_one");
    EXPECT_TRUE(Music().IsPlaying()) << "music does not wait for a frame";
    // Five seconds are two and a half rounds of the 2 s clip, so without looping the music would
    // have ended.
    runtime.Advance(5.0f, Frame);
    EXPECT_TRUE(Music().IsPlaying()) << "it loops";
    manager.PlayBgm("bgm_one");
    // Asking for the clip that is already playing leaves it alone, and looping does not count as a
    // new play.
    EXPECT_EQ(backend.voices.at(0).plays, 1);

    manager.PlayBgm(manager.GetBgmIndex("bgm_two"));
    EXPECT_EQ(backend.voices.at(0).plays, 2);
    EXPECT_EQ(backend.voices.at(0).lastClip, "bgm_two");

    manager.StopBgm();
    EXPECT_FALSE(Music().IsPlaying());
    EXPECT_EQ(Music().GetClip(), nullptr);
    // StopBgm took the clip off the channel, so the same name is no longer the current music and
    // starts afresh.
    manager.PlayBgm("bgm_two");
    EXPECT_EQ(backend.voices.at(0).plays, 3);

    Engine::Log::Capture log;
    // The folder holds two music clips, 0 and 1, so 2 is the first index past the end. None of
    // these three bad requests may stop or replace the music.
    manager.PlayBgm(2);
    manager.PlayBgm(-1);
    manager.PlayBgm("bgm_nope");
    EXPECT_EQ(backend.voices.at(0).plays, 3);
    EXPECT_TRUE(Music().IsPlaying());
    EXPECT_EQ(Music().GetClip()->name, "bgm_two");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "No sound clip named \"bgm_nope\" in Audio/BGM; nothing is played"));
}

// ---------------------------------------------------------------------------------------------
// Volume and mute

TEST_F(SoundManagerTest, VolumeAndMuteReachEveryChannelAtTheNextFrameAndMusicPlaysOn) {
    // Compares the gain that arrived at the backend, not the value stored on the channel, for
    // voice 0 and then voices 1 to 16.
    const auto expectGains = [&](float music, float effects, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FLOAT_EQ(backend.voices.at(0).gain, music);
        for (int voice = 1; voice <= 16; ++voice) {
            EXPECT_FLOAT_EQ(backend.voices.at(voice).gain, effects) << "voice " << voice;
        }
    };
    manager.PlayBgm("bgm_one");
    // The default volumes are applied when the manager is created; no frame has run yet.
    expectGains(0.2f, 0.75f, "from creation");

    manager.volume.mute = true;
    // Writing to the record changes nothing by itself; the manager passes it on during the next
    // frame.
    expectGains(0.2f, 0.75f, "before the frame");
    runtime.Step(Frame);
    expectGains(0.0f, 0.0f, "muted");
    EXPECT_TRUE(Music().IsPlaying());

    manager.volume.mute = false;
    manager.volume.bgm = 0.5f;
    runtime.Step(Frame);
    expectGains(0.5f, 0.75f, "unmuted, music louder");

    // Whatever else writes to a channel, the record wins at the next frame.
    channels[3]->SetVolume(1.0f);
    Music().SetMute(true);
    runtime.Step(Frame);
    expectGains(0.5f, 0.75f, "after a channel was changed behind the manager's back");

    // Reset brings back the default volumes, so music returns from 0.5 to 0.2.
    manager.volume.Reset();
    runtime.Step(Frame);
    expectGains(0.2f, 0.75f, "reset");
    EXPECT_EQ(backend.voices.at(0).plays, 1) << "the music went on where it had got to";
}

// ---------------------------------------------------------------------------------------------
// Clips, duplicates

TEST(SoundManagerClipsTest, SharedNameKeepsTheLaterClipWithAWarningAndEmptyFoldersPlayNothing) {
    const fs::path root = ScratchRoot();
    // The two names differ only in the case of the extension, so the test needs a case-sensitive
    // file system. Capital letters sort first, which makes .WAV clip 0 and .wav clip 1.
    WriteFile(root / "Audio/SE/se_x.WAV", Wav(0.25));
    WriteFile(root / "Audio/SE/se_x.wav", Wav(0.75));
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {root.string()}}};
    // Capturing has to begin before the manager is added, because the clash is reported while it
    // is being created.
    Engine::Log::Capture log;
    auto& object = runtime.GetScene().CreateObject("SoundManager");
    auto& manager = object.AddComponent<SoundManager>();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "Sound clips of Audio/SE share the name \"se_x\"; " +
                                 (root / "Audio/SE/se_x.wav").string() + " is the one played"));
    EXPECT_EQ(manager.GetSeIndex("se_x"), 1);

    // Audio/BGM does not exist: nothing to play, nothing breaks.
    manager.PlayBgm(Common::SoundName::Bgm);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "No sound clip named \"bgm_game\" in Audio/BGM; nothing is played"));
    manager.PlaySe("se_x");
    runtime.Step(Frame);
    const auto channels = ChannelsOn(object);
    ASSERT_TRUE(channels[1]->IsPlaying());
    // Only the length tells the two clips apart: 0.75 s belongs to the .wav file, 0.25 s to the
    // other.
    EXPECT_NEAR(channels[1]->GetClip()->length, 0.75f, 1e-4f);
}

// Gives an object a second component, so that a duplicate manager is not alone on it and the
// object has to survive.
class Bystander final : public Engine::Component {};

TEST_F(SoundManagerTest, SecondManagerAloneOnItsObjectDestroysItAndOneSharingAnObjectSwitchesOff) {
    auto& second = runtime.GetScene().CreateObject("Second");
    second.AddComponent<SoundManager>();
    // The object is only marked at first and leaves the scene when the frame runs, so it is looked
    // up by name afterwards and not through the reference.
    EXPECT_TRUE(second.IsDestroyPending());
    runtime.Step(Frame);
    EXPECT_EQ(runtime.GetScene().FindObject("Second"), nullptr);
    EXPECT_EQ(SoundManager::Instance(), &manager);

    Engine::Log::Capture log;
    auto& shared = runtime.GetScene().CreateObject("Shared");
    shared.AddComponent<Bystander>();
    auto& switchedOff = shared.AddComponent<SoundManager>();
    EXPECT_FALSE(switchedOff.IsEnabled());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "A second SoundManager on \"Shared\" is switched off; the first one plays every sound"));
    // Calls on the switched-off duplicate must have no effect; it has no channels to play on.
    switchedOff.PlayBgm("bgm_one");
    switchedOff.PlaySe(a);
    runtime.Step(Frame);
    EXPECT_NE(runtime.GetScene().FindObject("Shared"), nullptr);
    EXPECT_NE(shared.GetComponent<Bystander>(), nullptr);
    EXPECT_TRUE(ChannelsOn(shared).empty());

    // Neither duplicate made a channel, and the first manager plays on.
    EXPECT_EQ(runtime.GetAudio().GetChannelCount(), 17u);
    EXPECT_EQ(SoundManager::Instance(), &manager);
    manager.PlaySe(a);
    runtime.Step(Frame);
    EXPECT_EQ(PlayingEffects(), Names{"se_a"});
}

TEST(SoundManagerSingletonTest, FirstAccessOnAnEmptySceneMakesAWorkingManager) {
    // No asset folder is given: the manager must come up with its full set of channels even when
    // there is nothing to play.
    Engine::Runtime runtime{{.seed = 1}};
    SoundManager* manager = SoundManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsEnabled());
    EXPECT_EQ(manager->GetGameObject().GetName(), "Common::Velmo::SoundManager (singleton)");
    EXPECT_EQ(ChannelsOn(manager->GetGameObject()).size(), 17u);
    EXPECT_EQ(SoundManager::Instance(), manager);
}

} // namespace
} // namespace AudioTests
