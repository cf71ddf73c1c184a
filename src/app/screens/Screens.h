// Builders of the screens' objects, one pair per screen: Build makes the screen's objects under
// the canvas (inactive) and fills its presenter's own fields; Wire sets the references to other
// screens once every screen exists. Both are called from BuildGameScene in order.
#pragma once

#include "app/GameScene.h"

namespace App {

// (each screen declares its Build...Screen(GameRefs&) and Wire...Screen(GameRefs&) here)

} // namespace App
