/*
 * Checks the generated sound files from both ends: the engine loads them as the game would, and
 * their raw bytes are compared with what the synthesiser renders in memory. The rendered clips are
 * also tested for level and quiet edges, and the track mixer for how it treats a note running past
 * its end.
 */
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "game/Common/SoundName.h"
#include "sounds/Clips.h"
#include "sounds/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

namespace AudioTests {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<unsigned char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GeneratedSoundsTest, TheBuildShipsEveryClipTheGamePlaysAtAPlayableLength) {
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {ODDCARD_GENERATED_ASSETS}}};
    std::map<std::string, float> effects;
    for (const auto& clip : runtime.GetAudio().LoadClips("Audio/SE")) {
        effects[clip->name] = clip->length;
    }
    const auto music = runtime.GetAudio().LoadClips("Audio/BGM");

    for (std::string_view name : {Common::SoundName::CorrectSe, Common::SoundName::MissSe,
                                  Common::SoundName::VictorySe, Common::SoundName::BumpSe, std::string_view("se_result")}) {
        SCOPED_TRACE(name);
        // Must come before the lookups: operator[] would add a missing name with length 0 and hide
        // that the clip is absent.
        ASSERT_TRUE(effects.contains(std::string(name)));
        EXPECT_GT(effects[std::string(name)], 0.1f);
        EXPECT_LT(effects[std::string(name)], 1.0f);
    }
    // Exactly one track, asserted because music[0] is read next.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->name, Common::SoundName::Bgm);
    EXPECT_GE(music[0]->length, 8.0f);
    EXPECT_LE(music[0]->length, 16.0f);
}

TEST(GeneratedSoundsTest, EachFileHoldsExactlyWhatTheSynthesiserRendersAsMono16Bit) {
    for (const Sounds::Clip& clip : Sounds::AllClips()) {
        SCOPED_TRACE(clip.name);
        const auto bytes =
            ReadBytes(fs::path(ODDCARD_GENERATED_ASSETS) / "Audio" / clip.folder / (clip.name + ".wav"));
        // A 44-byte header, then two bytes per sample. Asserted, because the readers below index
        // without a bounds check.
        ASSERT_EQ(bytes.size(), 44 + clip.samples.size() * 2);
        // Low byte first: 0x34 followed by 0x12 reads as 0x1234.
        const auto le16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
        const auto le32 = [&](std::size_t at) { return static_cast<std::uint32_t>(le16(at) | le16(at + 2) << 16); };
        const auto tag = [&](std::size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
        EXPECT_EQ(tag(0) + tag(8) + tag(12) + tag(36), "RIFFWAVEfmt data");
        // The RIFF size leaves out the tag and the size field itself: with 100 samples the file
        // has 244 bytes and the field says 236.
        EXPECT_EQ(le32(4), bytes.size() - 8);
        EXPECT_EQ(le16(20), 1) << "PCM";
        EXPECT_EQ(le16(22), 1) << "mono";
        EXPECT_EQ(le32(24), static_cast<std::uint32_t>(Sounds::SampleRate));
        EXPECT_EQ(le16(34), 16);
        for (std::size_t i = 0; i < clip.samples.size(); ++i) {
            // The cast restores the sign. A sample of -0.5 scales to -16383.5, rounds away from
            // zero to -16384 and is stored as 0xC000.
            const auto stored = static_cast<std::int16_t>(le16(44 + 2 * i));
            ASSERT_EQ(stored, static_cast<std::int16_t>(std::lround(clip.samples[i] * 32767.0f))) << "sample " << i;
        }
    }
}

TEST(GeneratedSoundsTest, ClipsAreAudibleUnclippedAndEffectsStartAndEndWithoutAClick) {
    for (const Sounds::Clip& clip : Sounds::AllClips()) {
        SCOPED_TRACE(clip.name);
        ASSERT_FALSE(clip.samples.empty());
        float peak = 0.0f;
        for (float sample : clip.samples) {
            // Checked before the maximum, which would silently drop a NaN.
            ASSERT_TRUE(std::isfinite(sample));
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 0.9f);
        if (clip.folder == "SE") {
            EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
            EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
        }
    }
}

// Times are in seconds, hence the divisions. A 100-sample note placed at 150 of 200 fills 150 to
// 199; its other 50 samples land on 0 to 49 when looping, so 50 stays silent, and are dropped
// otherwise.
TEST(SynthTrackTest, LoopingTrackWrapsATailToItsStartAndAPlainOneCutsIt) {
    const Sounds::Samples note(100, 0.5f);
    Sounds::Track loop(200.0 / Sounds::SampleRate, true);
    Sounds::Track plain(200.0 / Sounds::SampleRate, false);
    for (Sounds::Track* track : {&loop, &plain}) {
        track->Add(150.0 / Sounds::SampleRate, note);
    }
    EXPECT_FLOAT_EQ(loop.GetSamples()[0], 0.5f);
    EXPECT_FLOAT_EQ(loop.GetSamples()[49], 0.5f);
    EXPECT_FLOAT_EQ(loop.GetSamples()[50], 0.0f);
    EXPECT_FLOAT_EQ(plain.GetSamples()[0], 0.0f);
    EXPECT_FLOAT_EQ(plain.GetSamples()[199], 0.5f);
}

} // namespace
} // namespace AudioTests
