// A small additive synthesiser for the game's sounds: a few voices made of sine partials with
// their own decays, a track to place notes on (wrapping round for a loop), and a 16-bit WAV
// writer. Everything is a plain function of its arguments, noise included, so the same build
// writes the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Sounds {

// Mono; the sounds have nothing above 9 kHz worth the bytes.
constexpr int SampleRate = 22050;

using Samples = std::vector<float>;

// Hz of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(int midiNote);

// One partial of a voice: a multiple of the note's frequency, its level and how fast it dies
// away (per second; the amplitude falls by e each 1/decay seconds).
struct Partial {
    double ratio;
    double level;
    double decay;
};

struct VoiceShape {
    std::vector<Partial> partials;
    // Seconds to full level; a few milliseconds keep the start from clicking.
    double attack = 0.004;
    // Seconds of fade at the end of the note.
    double release = 0.03;
    // Depth (fraction of the frequency) and speed (Hz) of a vibrato; 0 for none.
    double vibratoDepth = 0.0;
    double vibratoHz = 5.5;
    // The pitch starts this fraction above the note and falls to it at `glideDecay` per second.
    double glide = 0.0;
    double glideDecay = 30.0;
};

// A note of `seconds`, partials above the Nyquist limit left out.
Samples Voice(const VoiceShape& shape, double hz, double seconds, double level);

// The instruments of the game.
VoiceShape Bell();
VoiceShape Mallet();
VoiceShape Pluck();
VoiceShape Bass();
VoiceShape Brass();
VoiceShape Bonk();

// A low drum hit: a sine falling from `fromHz` to `toHz`.
Samples Thump(double fromHz, double toHz, double seconds, double level);
// A short burst of noise from a fixed seed: bright (the lows taken out, a closed hi-hat) or
// dull (the highs taken out, the knock of an impact).
Samples Noise(double seconds, double level, bool bright, std::uint32_t seed);

// A buffer notes are mixed into. A looping track wraps what runs past its end to its start,
// so the loop point has no seam.
class Track {
public:
    Track(double seconds, bool loop);

    void Add(double atSeconds, std::span<const float> sound);
    // Scales the whole track so its loudest sample is `peak`.
    void Normalize(float peak);
    const Samples& GetSamples() const { return samples; }

private:
    Samples samples;
    bool loop;
};

// Mono 16-bit PCM at SampleRate; the error text, or nothing when written.
std::optional<std::string> WriteWav(const std::filesystem::path& file, std::span<const float> samples);

} // namespace Sounds
