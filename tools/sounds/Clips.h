// The game's six sounds, as the synthesiser renders them.
#pragma once

#include "sounds/Synth.h"

#include <string>
#include <vector>

namespace Sounds {

struct Clip {
    // "SE" or "BGM": the folder under Audio/.
    std::string folder;
    // The file name without ".wav", which is the name the game plays it by.
    std::string name;
    Samples samples;
};

// A rising chime.
Clip Correct();
// Two soft notes going down.
Clip Miss();
// A short brass fanfare.
Clip Victory();
// A low hit.
Clip Bump();
// A four-note jingle on mallets.
Clip Result();
// Eight bars at 150 beats a minute that loop without a seam.
Clip Music();

std::vector<Clip> AllClips();

} // namespace Sounds
