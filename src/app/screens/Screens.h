// Builders of the screens' objects, one pair per screen: Build makes the screen's objects under
// the canvas (inactive) and fills its presenter's own fields; Wire sets the references to other
// screens once every screen exists. Both are called from BuildGameScene in order.
#pragma once

#include "app/GameScene.h"

namespace App {

// (each screen declares its Build...Screen(GameRefs&) and Wire...Screen(GameRefs&) here)

// The between-stage screen: progress line, ranking line, next and next-after-a-video.
void BuildNextScreen(GameRefs& refs);
void WireNextScreen(GameRefs& refs);

// The result screen: brain age, the run's rate, the three best rates, home.
void BuildResultScreen(GameRefs& refs);
void WireResultScreen(GameRefs& refs);

// The root presenter (inactive) and the transition image, clear. Build it after every other
// screen: the image draws over all of them. Wiring hands it every screen.
void BuildBaseScreen(GameRefs& refs);
void WireBaseScreen(GameRefs& refs);

} // namespace App
