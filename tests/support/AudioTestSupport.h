// Sound files written into a scratch asset root, and a backend that records what the model
// asks of it while keeping the null backend's timing.
#pragma once

#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace AudioTests {

using Bytes = std::vector<unsigned char>;

inline void PutLe(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        // Fields wider than the value (a zeroed 12-byte header) are padded with zeros: a shift
        // by 64 or more is undefined.
        bytes.push_back(i < 8 ? static_cast<unsigned char>(value >> (8 * i)) : 0);
    }
}

inline void PutTag(Bytes& bytes, std::string_view tag) { bytes.insert(bytes.end(), tag.begin(), tag.end()); }

struct WavFormat {
    int channels = 1;
    int sampleRate = 22050;
    int bitsPerSample = 16;
};

inline Bytes FmtChunk(WavFormat format) {
    Bytes bytes;
    PutTag(bytes, "fmt ");
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, static_cast<std::uint64_t>(format.channels), 2);
    PutLe(bytes, static_cast<std::uint64_t>(format.sampleRate), 4);
    const int blockAlign = format.channels * format.bitsPerSample / 8;
    PutLe(bytes, static_cast<std::uint64_t>(format.sampleRate * blockAlign), 4);
    PutLe(bytes, static_cast<std::uint64_t>(blockAlign), 2);
    PutLe(bytes, static_cast<std::uint64_t>(format.bitsPerSample), 2);
    return bytes;
}

// A data chunk whose header claims `claimedBytes` and which holds `presentBytes` of silence.
inline Bytes DataChunk(std::uint64_t claimedBytes, std::uint64_t presentBytes) {
    Bytes bytes;
    PutTag(bytes, "data");
    PutLe(bytes, claimedBytes, 4);
    bytes.insert(bytes.end(), presentBytes, 0);
    return bytes;
}

inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    PutTag(body, "WAVE");
    for (const Bytes& chunk : chunks) {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    Bytes bytes;
    PutTag(bytes, "RIFF");
    PutLe(bytes, body.size(), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A well-formed WAV of silence that plays `seconds`, to the sample below.
inline Bytes Wav(double seconds, WavFormat format = {}) {
    const auto bytes = static_cast<std::uint64_t>(seconds * format.sampleRate) *
                       static_cast<std::uint64_t>(format.channels * format.bitsPerSample / 8);
    return Riff({FmtChunk(format), DataChunk(bytes, bytes)});
}

inline void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An empty folder under the test build directory, named after the running test.
inline std::filesystem::path ScratchRoot(std::string_view label = "") {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + std::string(label);
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path root = std::filesystem::path(ODDCARD_TEST_BINARY_DIR) / "audio-scratch" / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

// Voices are numbered in the order channels are made, from 0, in a fresh runtime.
class RecordingBackend final : public Engine::AudioBackend {
public:
    struct VoiceLog {
        float gain = -1.0f;
        int plays = 0;
        std::string lastClip;
    };

    void Load(const Engine::AudioClip& clip) override { loaded.push_back(clip.file); }
    int OpenVoice() override {
        const int voice = inner.OpenVoice();
        voices[voice] = VoiceLog{};
        return voice;
    }
    void CloseVoice(int voice) override {
        inner.CloseVoice(voice);
        voices.erase(voice);
    }
    void Play(int voice, const Engine::AudioClip& clip, bool loop) override {
        inner.Play(voice, clip, loop);
        ++voices[voice].plays;
        voices[voice].lastClip = clip.name;
    }
    void Stop(int voice) override { inner.Stop(voice); }
    void SetGain(int voice, float gain) override {
        inner.SetGain(voice, gain);
        voices[voice].gain = gain;
    }
    bool IsPlaying(int voice) const override { return inner.IsPlaying(voice); }
    void SetGameTime(double seconds) override { inner.SetGameTime(seconds); }
    void SetPaused(bool paused) override { pauses.push_back(paused); }

    Engine::NullAudioBackend inner;
    std::vector<std::string> loaded;
    std::map<int, VoiceLog> voices;
    std::vector<bool> pauses;
};

// Plugs a recording backend into the runtime's audio and returns it.
inline RecordingBackend& Record(Engine::Audio& audio) {
    auto backend = std::make_unique<RecordingBackend>();
    RecordingBackend& ref = *backend;
    audio.SetBackend(std::move(backend));
    return ref;
}

} // namespace AudioTests
