/*
 * Steps a Runtime through frames of chosen length with a recording backend plugged in, then
 * compares what the channels report with what the backend was told. Channel tests use clips made
 * in memory with a given length, so neither a file nor a sound device decides the timing. Folder
 * tests write small files under scratch roots and check which clips LoadClips returns, in what
 * order, and how often the backend is asked to load them. The last group assembles WAV and Ogg
 * bytes by hand, damages some of them, and expects either a length worked out from the headers or
 * one logged error.
 */
#include "support/AudioTestSupport.h"

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace AudioTests {
namespace {

namespace fs = std::filesystem;
using Engine::AudioChannel;
using Engine::AudioClip;

// The length is set directly instead of being read from a header, so timing tests need nothing on
// disk. Each call makes a new clip object, so two calls with equal arguments still give two
// different clips.
std::shared_ptr<const AudioClip> ClipOf(float seconds, std::string name = "clip") {
    return std::make_shared<const AudioClip>(AudioClip{.name = std::move(name), .length = seconds, .file = ""});
}

// Plays its channel in its first frame, the way game code does, and notes what each frame sees.
class PlayInFirstFrame final : public Engine::Component {
public:
    explicit PlayInFirstFrame(AudioChannel& target) : channel(&target) {}
    // Play comes before the reading, so the first entry shows whether a clip counts as playing in
    // the very frame that started it.
    void OnUpdate() override {
        if (!played) {
            channel->Play();
            played = true;
        }
        seen.push_back(channel->IsPlaying());
    }
    AudioChannel* channel;
    bool played = false;
    // Gets one entry per frame the component runs in, so its size is compared along with its
    // values.
    std::vector<bool> seen;
};

class AudioModelTest : public ::testing::Test {
protected:
    // Members are built in the order written and each initializer uses an earlier one: the backend
    // needs the runtime, and the channel needs the object. Reordering them would bind references
    // to members that are not there yet.
    Engine::Runtime runtime{{.seed = 1}};
    RecordingBackend& backend = Record(runtime.GetAudio());
    Engine::GameObject& object = runtime.GetScene().CreateObject("Speaker");
    AudioChannel& channel = object.AddComponent<AudioChannel>();
    // The channel above is the first, so its voice is 0.
    float Gain() { return backend.voices.at(0).gain; }
};

// ---------------------------------------------------------------------------------------------
// Timing on game time

TEST_F(AudioModelTest, ClipPlaysForExactlyItsLengthFromTheFrameItStartedIn) {
    struct Case {
        float length;
        float frameSeconds;
        std::vector<bool> seen;
    };
    // The frame lengths are binary fractions, so their sums are exact and a clip that ends right
    // on a frame is not decided by rounding. With length 0.3 and frames of 0.25, the frames 0 and
    // 0.25 after the start hear the clip and the one at 0.5 does not.
    const Case cases[] = {
        // Started at t, heard in every frame before t + length, silent from the frame at it.
        {0.5f, 0.125f, {true, true, true, true, false, false}},
        {0.25f, 0.125f, {true, true, false, false}},
        {0.3f, 0.25f, {true, true, false}},
        // Shorter than a frame: heard in its own frame only.
        {0.05f, 0.125f, {true, false}},
        // Nothing to hear.
        {0.0f, 0.125f, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << ", frames of " << c.frameSeconds);
        // Every case gets its own runtime, so neither the clock nor a playing channel carries over
        // from the case before.
        Engine::Runtime fresh{{.seed = 1}};
        auto& speaker = fresh.GetScene().CreateObject("Speaker");
        auto& target = speaker.AddComponent<AudioChannel>();
        target.SetClip(ClipOf(c.length));
        // A frame first, so the clip does not start at game time 0.
        fresh.Step(c.frameSeconds);
        // Added only after the lead-in frame; otherwise that frame would start the clip and fill
        // the first entry of the list.
        auto& probe = speaker.AddComponent<PlayInFirstFrame>(target);
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            fresh.Step(c.frameSeconds);
        }
        EXPECT_EQ(probe.seen, c.seen);
    }
}

TEST_F(AudioModelTest, LoopPlaysUntilStoppedAndPauseHoldsTheClip) {
    channel.SetClip(ClipOf(0.5f));
    channel.SetLoop(true);
    channel.Play();
    // Ten seconds is twenty times the clip's length, so only the loop can keep it playing.
    runtime.Advance(10.0f, 0.125f);
    EXPECT_TRUE(channel.IsPlaying());
    channel.Stop();
    EXPECT_FALSE(channel.IsPlaying());

    // Without a loop, a paused game holds the clip where it is, as a device paused with it does.
    channel.SetLoop(false);
    // From this start the clip runs 0.25 before the pause, and the 5 seconds stepped while paused
    // add nothing. The next 0.125 brings it to 0.375, still playing, and the last 0.125 to 0.5,
    // its end.
    channel.Play();
    runtime.Step(0.25f);
    runtime.GetTime().SetPaused(true);
    runtime.Advance(5.0f, 0.125f);
    EXPECT_TRUE(channel.IsPlaying());
    runtime.GetTime().SetPaused(false);
    runtime.Step(0.125f);
    EXPECT_TRUE(channel.IsPlaying());
    runtime.Step(0.125f);
    EXPECT_FALSE(channel.IsPlaying());
    // Told once when plugged in, then at every change.
    EXPECT_EQ(backend.pauses, (std::vector<bool>{false, true, false}));
}

TEST_F(AudioModelTest, PlayAgainRestartsFromTheBeginning) {
    channel.SetClip(ClipOf(0.5f));
    channel.Play();
    runtime.Step(0.375f);
    // Without the restart the clip would be over at 0.5. Counted from this second start, the next
    // step reaches 0.375 and the one after it reaches 0.5, so the clip is heard in the first and
    // silent in the second.
    channel.Play();
    runtime.Step(0.375f);
    EXPECT_TRUE(channel.IsPlaying());
    runtime.Step(0.125f);
    EXPECT_FALSE(channel.IsPlaying());
}

// ---------------------------------------------------------------------------------------------
// Channel state

TEST_F(AudioModelTest, ClipChangesStopTheChannelAndTheSameClipDoesNot) {
    // Kept in a variable so that the same clip object can be set twice. Setting it again must not
    // interrupt playback, while another clip of equal length must.
    auto first = ClipOf(1.0f, "first");
    channel.Play();
    EXPECT_FALSE(channel.IsPlaying()) << "no clip, nothing to play";

    channel.SetClip(first);
    channel.Play();
    channel.SetClip(first);
    EXPECT_TRUE(channel.IsPlaying());
    channel.SetClip(ClipOf(1.0f, "second"));
    EXPECT_FALSE(channel.IsPlaying());
    channel.Play();
    channel.SetClip(nullptr);
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_EQ(channel.GetClip(), nullptr);
}

TEST_F(AudioModelTest, GainIsTheVolumeOrZeroWhenMutedAndPlaybackGoesOn) {
    channel.SetClip(ClipOf(1.0f));
    channel.Play();
    // The rows are applied in turn to one channel that is already playing, so each also tests the
    // change from the row before. The third row changes the volume while muted, which must stay
    // silent, and the fourth unmutes to that new volume. Volumes outside 0 to 1 are clamped, and a
    // NaN counts as silence.
    const struct {
        float volume;
        bool mute;
        float gain;
    } cases[] = {
        {0.4f, false, 0.4f}, {0.4f, true, 0.0f}, {0.7f, true, 0.0f}, {0.7f, false, 0.7f},
        {1.5f, false, 1.0f}, {-0.2f, false, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", mute " << c.mute);
        channel.SetVolume(c.volume);
        channel.SetMute(c.mute);
        EXPECT_FLOAT_EQ(Gain(), c.gain);
        EXPECT_TRUE(channel.IsPlaying());
    }
    // The voice was started once, before the loop: changes of volume and mute reach it without a
    // restart.
    EXPECT_EQ(backend.voices.at(0).plays, 1);
}

TEST_F(AudioModelTest, InactiveChannelStopsAndDoesNotStart) {
    // Must exist before the refused Play below, since it is the capture that the warning is looked
    // up in.
    Engine::Log::Capture log;
    channel.SetClip(ClipOf(5.0f, "tune"));
    channel.Play();
    object.SetActive(false);
    EXPECT_FALSE(channel.IsPlaying());
    channel.Play();
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "Sound \"tune\" not played: its channel on \"Speaker\" is inactive"));

    // With the object active again, the channel's own enabled flag is tested alone: either of the
    // two being off is enough to refuse Play.
    object.SetActive(true);
    channel.SetEnabled(false);
    channel.Play();
    EXPECT_FALSE(channel.IsPlaying());
    channel.SetEnabled(true);
    channel.Play();
    EXPECT_TRUE(channel.IsPlaying());
}

TEST_F(AudioModelTest, DestroyedChannelGivesItsVoiceBack) {
    ASSERT_EQ(runtime.GetAudio().GetChannelCount(), 1u);
    object.Destroy();
    // Destruction waits for the end of a frame. A step of zero length runs that frame without
    // moving game time.
    runtime.Step(0.0f);
    EXPECT_EQ(runtime.GetAudio().GetChannelCount(), 0u);
    EXPECT_TRUE(backend.voices.empty());
}

TEST_F(AudioModelTest, NewBackendKeepsEveryChannelsSettingsAndStopsThem) {
    channel.SetClip(ClipOf(5.0f));
    channel.SetVolume(0.3f);
    channel.Play();
    // Second channel, so its voice is 1. Its volume is never set, so a gain of 0 on the new
    // backend can only come from the mute flag being carried over.
    auto& muted = object.AddComponent<AudioChannel>();
    muted.SetMute(true);

    // Replaces the fixture's backend, which is gone from here on, so only the new one may be read
    // below.
    RecordingBackend& next = Record(runtime.GetAudio());
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_FLOAT_EQ(channel.GetVolume(), 0.3f);
    ASSERT_EQ(next.voices.size(), 2u);
    EXPECT_FLOAT_EQ(next.voices.at(0).gain, 0.3f);
    EXPECT_FLOAT_EQ(next.voices.at(1).gain, 0.0f);
    channel.Play();
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_EQ(next.voices.at(0).plays, 1);

    // Null puts the null backend back rather than leaving the model without one.
    runtime.GetAudio().SetBackend(nullptr);
    EXPECT_NE(dynamic_cast<Engine::NullAudioBackend*>(&runtime.GetAudio().GetBackend()), nullptr);
    // Playing is a state of the model rather than of a device, so it holds with the null backend
    // as well.
    channel.Play();
    EXPECT_TRUE(channel.IsPlaying());
}

// ---------------------------------------------------------------------------------------------
// Clips by folder

class ClipFolderTest : public ::testing::Test {
protected:
    fs::path first = ScratchRoot("-first");
    fs::path second = ScratchRoot("-second");
    // The order of the roots matters: for the same relative path, a file under the first hides one
    // under the second. The runtime is built before the tests write their files, so folders have
    // to be read when LoadClips is called, not at startup.
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {first.string(), second.string()}}};
    RecordingBackend& backend = Record(runtime.GetAudio());
};

TEST_F(ClipFolderTest, EveryRootIsListedSortedByFileNameAndAnEarlierRootHidesALaterFile) {
    // Four of these files must not show up: the text file, the one in a deeper folder, the one in
    // another folder, and the second root's b.wav, whose length of 2.0 would give it away if it
    // won over the 0.5 of the first root.
    WriteFile(first / "Audio/SE/b.wav", Wav(0.5));
    WriteFile(first / "Audio/SE/c.WAV", Wav(0.25));
    WriteFile(first / "Audio/SE/notes.txt", {'h', 'i'});
    WriteFile(first / "Audio/SE/deeper/d.wav", Wav(1.0));
    WriteFile(second / "Audio/SE/b.wav", Wav(2.0));
    WriteFile(second / "Audio/SE/a.wav", Wav(1.0));
    // Differs from the file above only in the case of its extension. Both are expected as clips
    // named "a", so the test needs a file system that tells upper from lower case.
    WriteFile(second / "Audio/SE/a.WAV", Wav(0.75));
    WriteFile(second / "Audio/BGM/music.wav", Wav(3.0));

    const auto clips = runtime.GetAudio().LoadClips("Audio/SE");
    const struct {
        std::string name;
        float length;
        fs::path file;
    } expected[] = {
        // Byte-wise: upper case before lower case.
        {"a", 0.75f, second / "Audio/SE/a.WAV"},
        {"a", 1.0f, second / "Audio/SE/a.wav"},
        {"b", 0.5f, first / "Audio/SE/b.wav"},
        {"c", 0.25f, first / "Audio/SE/c.WAV"},
    };
    ASSERT_EQ(clips.size(), std::size(expected));
    // The list is sorted as a whole and not root by root: both clips from the second root come
    // before those from the first.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i]->name, expected[i].name);
        EXPECT_NEAR(clips[i]->length, expected[i].length, 1e-4f);
        EXPECT_EQ(fs::path(clips[i]->file), expected[i].file);
    }
}

TEST_F(ClipFolderTest, TheSameFileIsTheSameClipAndIsLoadedIntoTheBackendOnce) {
    WriteFile(first / "Audio/BGM/tune.wav", Wav(1.0));
    const auto once = runtime.GetAudio().LoadClips("Audio/BGM");
    const auto twice = runtime.GetAudio().LoadClips("Audio/BGM");
    ASSERT_EQ(once.size(), 1u);
    ASSERT_EQ(twice.size(), 1u);
    // Compares the pointers, so a second clip with equal contents would fail here.
    EXPECT_EQ(once[0], twice[0]);
    EXPECT_EQ(backend.loaded, (std::vector<std::string>{once[0]->file}));

    // A backend plugged in later is handed every clip already out. The first one is gone once
    // the next is plugged in, so its list is copied first.
    const std::vector<std::string> loadedBefore = backend.loaded;
    RecordingBackend& next = Record(runtime.GetAudio());
    EXPECT_EQ(next.loaded, loadedBefore);
}

TEST_F(ClipFolderTest, FolderOutsideTheAssetsIsRefusedAndAMissingOneIsQuietlyEmpty) {
    WriteFile(first / "secret.wav", Wav(1.0));
    WriteFile(first / "Audio/SE/x.wav", Wav(1.0));
    // The last two entries spell an existing folder in another way, and x.wav lies in it. A loader
    // that tidied up the path instead of refusing it would return that clip and fail the test. In
    // the same way, "Audio/.." would lead to the file in the root itself.
    for (const char* folder : {"..", "Audio/..", "Audio/SE/../..", "/tmp", "Audio\\SE", "", "Audio//SE", "./Audio/SE"}) {
        SCOPED_TRACE(folder);
        // A new capture for each folder, so the count of one error belongs to this folder alone.
        Engine::Log::Capture log;
        EXPECT_TRUE(runtime.GetAudio().LoadClips(folder).empty());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, Engine::LogLevel::Error);
    }
    // A well-formed path to a folder that does not exist is an ordinary case: no clips and nothing
    // logged.
    Engine::Log::Capture log;
    EXPECT_TRUE(runtime.GetAudio().LoadClips("Audio/Voices").empty());
    EXPECT_TRUE(log.Entries().empty());
}

// ---------------------------------------------------------------------------------------------
// Lengths from file headers

Bytes OggPage(std::uint64_t position, std::uint32_t serial, const Bytes& packet) {
    Bytes page;
    PutTag(page, "OggS");
    page.push_back(0);
    page.push_back(0);
    PutLe(page, position, 8);
    PutLe(page, serial, 4);
    PutLe(page, 0, 4);
    PutLe(page, 0, 4);
    page.push_back(1);
    page.push_back(static_cast<unsigned char>(packet.size()));
    page.insert(page.end(), packet.begin(), packet.end());
    return page;
}

// Makes the first packet of a Vorbis stream, 30 bytes long, with the sample rate at offset 12. The
// length in seconds is the last position divided by this rate: 88200 / 44100 gives 2.
Bytes VorbisIdentification(std::uint32_t sampleRate) {
    Bytes packet{0x01};
    PutTag(packet, "vorbis");
    PutLe(packet, 0, 4);
    packet.push_back(2);
    PutLe(packet, sampleRate, 4);
    PutLe(packet, 0, 12);
    packet.push_back(0xb8);
    packet.push_back(0x01);
    return packet;
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ClipLengthTest, HeadersGiveTheLengthAndUnreadableFilesAreLoggedAndLeftOut) {
    // All bits set marks an Ogg page on which no packet ends, so it holds no usable position. The
    // reader has to fall back on the page before: 11025 / 22050 gives 0.5, where taking this value
    // as a position would give an absurd length.
    constexpr std::uint64_t NoPosition = ~std::uint64_t{0};
    const Bytes audioData(200, 0x55);
    Bytes oddChunk;
    PutTag(oddChunk, "LIST");
    // Declares 3 bytes but is followed by a fourth, because RIFF chunks are padded to an even
    // size. A reader that skips only 3 would look for the next chunk one byte too early.
    PutLe(oddChunk, 3, 4);
    oddChunk.insert(oddChunk.end(), {'a', 'b', 'c', 0});
    Bytes noAverageRate = FmtChunk({.channels = 2, .sampleRate = 8000, .bitsPerSample = 16});
    // Bytes 16 to 19 of the chunk, counted with its 8-byte header, hold the average bytes per
    // second. With them at zero the rate must come from the other fields: 8000 samples of 2
    // channels and 2 bytes make 32000 a second, so 16000 bytes last 0.5.
    std::fill(noAverageRate.begin() + 16, noAverageRate.begin() + 20, 0);
    Bytes shortFormat = FmtChunk({});
    // Leaves the 8-byte header and 8 bytes of body. The size field at byte 4 is lowered to match,
    // so the chunk is well-formed but too short to be a full format.
    shortFormat.resize(16);
    shortFormat[4] = 8;
    Bytes noChannels = FmtChunk({});
    // Low byte of the channel count; dividing by a rate derived from it would mean dividing by
    // zero.
    noChannels[10] = 0;

    // The default format carries 44100 bytes a second, so 22050 bytes of data last 0.5. DataChunk
    // takes the declared size first and the size really present second: cut.wav declares 44100 but
    // holds 11025, and its length follows what is there, 0.25.
    const struct {
        const char* label;
        const char* file;
        Bytes bytes;
        // Empty means that the file must be left out of the list, with one error that names it.
        std::optional<float> length;
    } cases[] = {
        {"mono 16-bit", "mono.wav", Wav(1.0), 1.0f},
        {"stereo 8-bit", "stereo.wav", Wav(0.5, {.channels = 2, .sampleRate = 44100, .bitsPerSample = 8}), 0.5f},
        {"odd-sized chunk before fmt", "padded.wav", Riff({oddChunk, FmtChunk({}), DataChunk(22050, 22050)}), 0.5f},
        {"average rate left empty", "norate.wav", Riff({noAverageRate, DataChunk(16000, 16000)}), 0.5f},
        {"cut short: what is there plays", "cut.wav", Riff({FmtChunk({}), DataChunk(44100, 11025)}), 0.25f},
        {"no data", "nodata.wav", Riff({FmtChunk({})}), std::nullopt},
        {"data before fmt", "order.wav", Riff({DataChunk(100, 100), FmtChunk({})}), std::nullopt},
        {"no fmt", "nofmt.wav", Riff({DataChunk(100, 100)}), std::nullopt},
        {"fmt cut short", "shortfmt.wav", Riff({shortFormat, DataChunk(100, 100)}), std::nullopt},
        {"no channels", "nochannels.wav", Riff({noChannels, DataChunk(100, 100)}), std::nullopt},
        {"not RIFF", "text.wav", Bytes{'n', 'o', 'p', 'e'}, std::nullopt},
        {"empty", "empty.wav", Bytes{}, std::nullopt},
        {"vorbis", "tune.ogg",
         Join({OggPage(0, 7, VorbisIdentification(44100)), OggPage(44100, 7, audioData),
               OggPage(88200, 7, audioData)}),
         2.0f},
        {"vorbis, last page ends no packet", "open.ogg",
         Join({OggPage(0, 7, VorbisIdentification(22050)), OggPage(11025, 7, audioData),
               OggPage(NoPosition, 7, audioData)}),
         0.5f},
        {"vorbis, another stream's page last", "chained.ogg",
         Join({OggPage(0, 7, VorbisIdentification(8000)), OggPage(8000, 7, audioData), OggPage(999999, 9, audioData)}),
         1.0f},
        {"not vorbis", "opus.ogg", OggPage(0, 7, Join({Bytes{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'}, audioData})),
         std::nullopt},
        {"not ogg", "fake.ogg", Wav(1.0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A separate root for each file, so the folder lists that file alone and the count of one
        // clip is meaningful.
        const fs::path root = ScratchRoot(std::string("-") + c.file);
        WriteFile(root / "Audio/SE" / c.file, c.bytes);
        Engine::Runtime runtime{{.seed = 1, .assetRoots = {root.string()}}};
        // Opened after the runtime is built, so it counts only what loading the folder logs.
        Engine::Log::Capture log;
        const auto clips = runtime.GetAudio().LoadClips("Audio/SE");
        if (c.length) {
            ASSERT_EQ(clips.size(), 1u);
            EXPECT_NEAR(clips[0]->length, *c.length, 1e-6f);
            EXPECT_TRUE(log.Entries().empty());
        } else {
            EXPECT_TRUE(clips.empty());
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].level, Engine::LogLevel::Error);
            EXPECT_NE(log.Entries()[0].text.find(c.file), std::string::npos) << log.Entries()[0].text;
        }
    }
}

} // namespace
} // namespace AudioTests
