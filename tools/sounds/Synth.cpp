/*
 * Renders notes, drum hits and noise as mono float samples, mixes them and writes them out as WAV.
 * Voice, Thump and Noise each return a fresh buffer, which Track::Add sums into the track at a
 * time offset. The sum has no ceiling while mixing, so Normalize belongs after the last Add;
 * WriteWav then clips whatever still lies outside -1 to 1. The functions share no mutable state,
 * and SampleRate ties their timing together.
 */
#include "sounds/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>

namespace Sounds {
namespace {

// 11025 Hz, half the sample rate: a sine above it would fold back as a lower, wrong pitch. The
// ceiling below comes to about 9040 Hz.
constexpr double Nyquist = SampleRate / 2.0;
// Partials this close to the limit alias into harsh tones on cheap speakers.
constexpr double HighestPartialHz = Nyquist * 0.82;

// Rounded, so a product just under a whole number does not lose a sample: 0.2 s gives 4410. The
// length must not be negative, as the cast to an unsigned size would make it huge.
std::size_t SampleCount(double seconds) { return static_cast<std::size_t>(std::lround(seconds * SampleRate)); }

// Linear rise over `attack`, linear fall over the last `release`.
double Envelope(double t, double seconds, double attack, double release) {
    // The lower of the two ramps wins, so a note shorter than attack plus release still ends at
    // zero. With 0.1 s and a release of 0.05, t = 0.08 leaves 0.02 s and a level of 0.4. A zero
    // attack or release skips its division.
    double level = 1.0;
    if (attack > 0.0 && t < attack) {
        level = t / attack;
    }
    const double left = seconds - t;
    if (release > 0.0 && left < release) {
        level = std::min(level, std::max(left, 0.0) / release);
    }
    return level;
}

// Written byte by byte, so the file is little-endian on any host: 0x1234 goes out as 34 12.
void PutLe16(std::ofstream& out, std::uint16_t value) {
    const std::array<char, 2> bytes{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    out.write(bytes.data(), bytes.size());
}

void PutLe32(std::ofstream& out, std::uint32_t value) {
    PutLe16(out, static_cast<std::uint16_t>(value & 0xffff));
    PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

double NoteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

Samples Voice(const VoiceShape& shape, double hz, double seconds, double level) {
    Samples out(SampleCount(seconds), 0.0f);
    constexpr double TwoPi = 2.0 * std::numbers::pi;
    for (const Partial& partial : shape.partials) {
        // Tests the highest pitch the partial can reach, with glide and vibrato at their peak. For
        // Brass at G5 (784 Hz), partial 11 peaks near 8658 Hz and stays, while partial 12 would
        // reach 9445 Hz and is dropped.
        if (hz * partial.ratio * (1.0 + shape.glide + shape.vibratoDepth) > HighestPartialHz) {
            continue;
        }
        // The phase is summed sample by sample, so glides and vibrato stay smooth.
        double phase = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            const double bend = 1.0 + shape.glide * std::exp(-t * shape.glideDecay) +
                                shape.vibratoDepth * std::sin(TwoPi * shape.vibratoHz * t);
            phase += TwoPi * hz * partial.ratio * bend / SampleRate;
            const double amplitude = partial.level * std::exp(-t * partial.decay);
            out[i] += static_cast<float>(level * amplitude * Envelope(t, seconds, shape.attack, shape.release) *
                                         std::sin(phase));
        }
    }
    return out;
}

// Bright and long: a glass chime.
VoiceShape Bell() {
    return {.partials = {{1.0, 1.0, 3.5}, {2.0, 0.45, 6.0}, {3.0, 0.22, 9.0}, {4.07, 0.1, 13.0}},
            .attack = 0.002,
            .release = 0.05};
}

// Wooden and round: the music's tune.
VoiceShape Mallet() {
    return {.partials = {{1.0, 1.0, 4.5}, {2.0, 0.18, 10.0}, {3.99, 0.1, 22.0}}, .attack = 0.004, .release = 0.04};
}

// Short and soft: the music's off-beat chords.
VoiceShape Pluck() {
    return {.partials = {{1.0, 1.0, 9.0}, {2.0, 0.3, 14.0}, {3.0, 0.1, 20.0}}, .attack = 0.003, .release = 0.03};
}

// Triangle-like: odd harmonics falling with their square.
VoiceShape Bass() {
    return {.partials = {{1.0, 1.0, 2.2}, {3.0, 1.0 / 9.0, 3.5}, {5.0, 1.0 / 25.0, 5.0}},
            .attack = 0.008,
            .release = 0.05};
}

// A band-limited, darkened sawtooth that holds its level, with a slow vibrato.
VoiceShape Brass() {
    VoiceShape shape{.partials = {}, .attack = 0.025, .release = 0.06, .vibratoDepth = 0.004, .vibratoHz = 5.5};
    for (int n = 1; n <= 12; ++n) {
        // The sawtooth's 1/n slope times an extra exponential fall: about 1.51 for n = 1 and 0.57
        // for n = 2. Levels above 1 are fine here because the track is normalized later.
        shape.partials.push_back({static_cast<double>(n), std::exp(-0.28 * n) / n * 2.0, 0.6});
    }
    return shape;
}

// Round and a little hollow, the pitch sagging as it starts.
VoiceShape Bonk() {
    return {.partials = {{1.0, 1.0, 7.0}, {2.0, 0.25, 14.0}, {3.0, 0.08, 20.0}},
            .attack = 0.006,
            .release = 0.05,
            .glide = 0.12,
            .glideDecay = 25.0};
}

Samples Thump(double fromHz, double toHz, double seconds, double level) {
    Samples out(SampleCount(seconds), 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        // The pitch closes in on `toHz` exponentially: from 200 to 60 Hz it is near 111.5 Hz after
        // 1/22 s.
        const double hz = toHz + (fromHz - toHz) * std::exp(-t * 22.0);
        phase += 2.0 * std::numbers::pi * hz / SampleRate;
        // The second harmonic gives the hit a body on small speakers, which have no low end.
        const double wave = std::sin(phase) + 0.35 * std::sin(2.0 * phase) * std::exp(-t * 20.0);
        out[i] = static_cast<float>(level * std::exp(-t * 11.0) * Envelope(t, seconds, 0.002, 0.04) * wave);
    }
    return out;
}

Samples Noise(double seconds, double level, bool bright, std::uint32_t seed) {
    Samples out(SampleCount(seconds), 0.0f);
    // A zero state would stay zero under the shifts and give a constant instead of noise, so seed
    // 0 becomes 1.
    std::uint32_t state = seed ? seed : 1u;
    double low = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // xorshift32: the same hiss in every build.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state is never zero, so this maps it to just above -1 up to 1.
        const double noise = static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
        // A one-pole low-pass: `low` moves a quarter or 8% of the way to each new value. Bright
        // noise subtracts it and keeps the highs; dull noise is `low` itself.
        low += (bright ? 0.25 : 0.08) * (noise - low);
        const double t = static_cast<double>(i) / SampleRate;
        const double filtered = bright ? noise - low : low;
        out[i] = static_cast<float>(level * filtered * std::exp(-t * 60.0) * Envelope(t, seconds, 0.001, 0.01));
    }
    return out;
}

Track::Track(double seconds, bool looping) : samples(SampleCount(seconds), 0.0f), loop(looping) {}

void Track::Add(double atSeconds, std::span<const float> sound) {
    // Also keeps the modulo below from dividing by zero.
    if (samples.empty()) {
        return;
    }
    const auto start = static_cast<std::ptrdiff_t>(std::lround(atSeconds * SampleRate));
    const auto size = static_cast<std::ptrdiff_t>(samples.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
        std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
        if (loop) {
            // C++ gives a negative remainder for a negative position, hence the second step: with
            // size 10, -3 becomes 7 and 23 becomes 3.
            at = ((at % size) + size) % size;
        } else if (at < 0 || at >= size) {
            continue;
        }
        samples[static_cast<std::size_t>(at)] += sound[i];
    }
}

void Track::Normalize(float peak) {
    float loudest = 0.0f;
    for (float sample : samples) {
        loudest = std::max(loudest, std::abs(sample));
    }
    // A silent track stays as it is, since there is nothing to divide by. Quiet tracks are scaled
    // up as well as loud ones down.
    if (loudest > 0.0f) {
        for (float& sample : samples) {
            sample *= peak / loudest;
        }
    }
}

std::optional<std::string> WriteWav(const std::filesystem::path& file, std::span<const float> samples) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return "cannot write " + file.string();
    }
    constexpr std::uint16_t Channels = 1;
    constexpr std::uint16_t BitsPerSample = 16;
    constexpr std::uint16_t BlockAlign = Channels * BitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * BlockAlign);
    out.write("RIFF", 4);
    // The bytes after this field: 4 for "WAVE", 24 for the format chunk and 8 for the data chunk's
    // header, then the samples.
    PutLe32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    PutLe32(out, 16);
    PutLe16(out, 1); // PCM
    PutLe16(out, Channels);
    PutLe32(out, SampleRate);
    PutLe32(out, SampleRate * BlockAlign);
    PutLe16(out, BlockAlign);
    PutLe16(out, BitsPerSample);
    out.write("data", 4);
    PutLe32(out, dataBytes);
    for (float sample : samples) {
        // Clamped before the cast, or a loud sample would wrap round to the opposite sign. The
        // range is -32767 to 32767.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        PutLe16(out, static_cast<std::uint16_t>(value));
    }
    // Closing flushes the buffer, and stream errors stick, so the one check after it covers every
    // write above.
    out.close();
    if (!out) {
        return "cannot write " + file.string();
    }
    return std::nullopt;
}

} // namespace Sounds
