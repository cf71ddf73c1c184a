#include "sounds/Clips.h"

#include <algorithm>
#include <array>
#include <span>

namespace Sounds {
namespace {

// Note names as MIDI numbers, for reading the tunes below.
enum Note : int {
    F2 = 41, G2 = 43, A2 = 45, C3 = 48, D3 = 50,
    F3 = 53, G3 = 55, A3 = 57, B3 = 59,
    C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71,
    C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81, B5 = 83,
    C6 = 84, E6 = 88, G6 = 91, C7 = 96,
};

// Effects peak a little below full scale; the game's effect volume does the rest.
constexpr float EffectPeak = 0.85f;

void AddNote(Track& track, const VoiceShape& shape, int note, double at, double seconds, double level) {
    track.Add(at, Voice(shape, NoteHz(note), seconds, level));
}

// Notes one after another, `step` seconds apart, each of the same length and level.
void AddRun(Track& track, const VoiceShape& shape, std::span<const int> notes, double step, double seconds,
            double level) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        AddNote(track, shape, notes[i], step * static_cast<double>(i), seconds, level);
    }
}

Clip Finish(std::string folder, std::string name, Track& track, float peak) {
    track.Normalize(peak);
    return {std::move(folder), std::move(name), track.GetSamples()};
}

} // namespace

Clip Correct() {
    constexpr double Length = 0.85;
    Track track(Length, false);
    const VoiceShape bell = Bell();
    // A quick rising arpeggio of C major, each note left to ring.
    constexpr std::array<int, 4> Notes{C6, E6, G6, C7};
    constexpr std::array<double, 4> Levels{0.8, 0.75, 0.7, 0.45};
    for (std::size_t i = 0; i < Notes.size(); ++i) {
        const double at = 0.07 * static_cast<double>(i);
        AddNote(track, bell, Notes[i], at, Length - at, Levels[i]);
    }
    return Finish("SE", "se_correct", track, EffectPeak);
}

Clip Miss() {
    Track track(0.56, false);
    AddNote(track, Bonk(), G4, 0.0, 0.2, 1.0);
    VoiceShape low = Bonk();
    low.partials[0].decay = 5.0;
    low.glide = 0.06;
    AddNote(track, low, D4, 0.16, 0.4, 1.0);
    // Softer than the cheers: a miss should not sting.
    return Finish("SE", "se_miss", track, EffectPeak * 0.8f);
}

Clip Victory() {
    constexpr double Length = 0.95;
    constexpr double Held = 0.3;
    Track track(Length, false);
    const VoiceShape brass = Brass();
    // Three pick-up notes, then the held top note over a C major chord.
    constexpr std::array<int, 3> PickUp{G4, C5, E5};
    AddRun(track, brass, PickUp, 0.1, 0.095, 0.8);
    // The chord fades out over its last fifth of a second instead of stopping.
    VoiceShape chord = brass;
    chord.release = 0.2;
    AddNote(track, chord, G5, Held, Length - Held, 0.9);
    AddNote(track, chord, E5, Held, Length - Held, 0.45);
    AddNote(track, chord, C5, Held, Length - Held, 0.45);
    AddNote(track, Bell(), C6, Held, Length - Held, 0.25);
    track.Add(Held, Thump(110.0, 60.0, 0.3, 0.5));
    return Finish("SE", "se_victory", track, EffectPeak);
}

Clip Bump() {
    Track track(0.4, false);
    track.Add(0.0, Thump(200.0, 60.0, 0.4, 1.0));
    track.Add(0.0, Noise(0.04, 0.6, false, 0x5eedu));
    return Finish("SE", "se_bump", track, EffectPeak);
}

Clip Result() {
    constexpr double Length = 0.98;
    constexpr double Chord = 0.42;
    Track track(Length, false);
    const VoiceShape mallet = Mallet();
    constexpr std::array<int, 3> Run{E5, G5, C6};
    AddRun(track, mallet, Run, 0.13, 0.35, 0.7);
    AddNote(track, mallet, C6, Chord, Length - Chord, 0.6);
    AddNote(track, Bell(), E6, Chord, Length - Chord, 0.35);
    AddNote(track, Bell(), G5, Chord, Length - Chord, 0.3);
    AddNote(track, Bass(), C4, Chord, Length - Chord, 0.5);
    return Finish("SE", "se_result", track, EffectPeak);
}

Clip Music() {
    constexpr double Beat = 60.0 / 150.0;
    constexpr int Bars = 8;
    Track track(Bars * 4 * Beat, true);

    struct Bar {
        int bassRoot;
        std::array<int, 3> chord;
    };
    // C, Am, Dm, G, C, Am, F, G: the last bar leads back into the first.
    constexpr std::array<Bar, Bars> Harmony{{
        {C3, {C4, E4, G4}}, {A2, {A3, C4, E4}}, {D3, {F4, A4, D4}}, {G2, {G3, B3, D4}},
        {C3, {C4, E4, G4}}, {A2, {A3, C4, E4}}, {F2, {F3, A3, C4}}, {G2, {G3, B3, D4}},
    }};
    struct Tune {
        int note;
        double beats;
    };
    constexpr std::array<Tune, 44> Melody{{
        {G4, 0.5}, {C5, 0.5}, {E5, 0.5}, {G5, 0.5}, {E5, 1.0}, {C5, 1.0},             // C
        {A4, 0.5}, {C5, 0.5}, {E5, 0.5}, {A5, 0.5}, {G5, 1.0}, {E5, 1.0},             // Am
        {F5, 0.5}, {E5, 0.5}, {D5, 0.5}, {F5, 0.5}, {A5, 1.0}, {F5, 1.0},             // Dm
        {G5, 1.5}, {F5, 0.5}, {E5, 1.0}, {D5, 1.0},                                   // G
        {E5, 0.5}, {G5, 0.5}, {C6, 1.0}, {B5, 0.5}, {A5, 0.5}, {G5, 1.0},             // C
        {A5, 0.5}, {G5, 0.5}, {E5, 1.0}, {C5, 0.5}, {D5, 0.5}, {E5, 1.0},             // Am
        {F5, 1.0}, {A5, 1.0}, {G5, 0.5}, {F5, 0.5}, {E5, 0.5}, {D5, 0.5},             // F
        {D5, 1.0}, {G4, 1.0}, {B4, 1.0}, {D5, 1.0},                                   // G
    }};

    const VoiceShape mallet = Mallet();
    double beat = 0.0;
    for (const Tune& tune : Melody) {
        // A mallet rings a little past its written length; a short note still sounds.
        AddNote(track, mallet, tune.note, beat * Beat, std::max(tune.beats * Beat, 0.35) + 0.15, 0.5);
        beat += tune.beats;
    }

    const VoiceShape bass = Bass();
    const VoiceShape pluck = Pluck();
    for (int bar = 0; bar < Bars; ++bar) {
        const Bar& harmony = Harmony[static_cast<std::size_t>(bar)];
        const double start = bar * 4 * Beat;
        for (int b = 0; b < 4; ++b) {
            const double at = start + b * Beat;
            // Root on the strong beats, fifth between.
            AddNote(track, bass, harmony.bassRoot + (b % 2 == 0 ? 0 : 7), at, 0.9 * Beat, 0.45);
            // Off-beat chords, as light as the tune allows.
            for (int note : harmony.chord) {
                AddNote(track, pluck, note, at + Beat / 2, 0.25, 0.12);
            }
            track.Add(at + Beat / 2, Noise(0.05, 0.1, true, 0x9e3779b9u + static_cast<std::uint32_t>(bar * 4 + b)));
            if (b % 2 == 0) {
                track.Add(at, Thump(120.0, 50.0, 0.2, 0.45));
            }
        }
    }
    // Quieter than the effects: it plays under everything.
    return Finish("BGM", "bgm_game", track, 0.7f);
}

std::vector<Clip> AllClips() { return {Correct(), Miss(), Victory(), Bump(), Result(), Music()}; }

} // namespace Sounds
