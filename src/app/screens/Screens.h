// Builders of the screens' objects, one pair per screen: Build makes the screen's objects under
// the canvas (inactive) and fills its presenter's own fields; Wire sets the references to other
// screens once every screen exists. Both are called from BuildGameScene in order.
#pragma once

#include "app/GameScene.h"

namespace App {

// (each screen declares its Build...Screen(GameRefs&) and Wire...Screen(GameRefs&) here)

// The startup screen: a plain backdrop with the logo, shown while the launch waits for the
// network, the configuration and the ad manager.
void BuildSplashScreen(GameRefs& refs);
void WireSplashScreen(GameRefs& refs);

// The title screen: the logo, the start button low in the middle, the sound, information and
// ranking buttons in the top corners, review and points-reward under the start button.
void BuildTitleScreen(GameRefs& refs);
void WireTitleScreen(GameRefs& refs);

// The play screen: the countdown bar above the table, the row the answer buttons are made in
// below it, and the how-to panel over everything with its OK button.
void BuildSelectScreen(GameRefs& refs);
void WireSelectScreen(GameRefs& refs);

// The confirm screen: the clear, miss and retry popups (message across the top, buttons under
// the rectangle advert) and the advert popup's veil with its close button, over everything.
void BuildConfirmScreen(GameRefs& refs);
void WireConfirmScreen(GameRefs& refs);

// The between-stage screen: progress line, ranking line, next and next-after-a-video.
void BuildNextScreen(GameRefs& refs);
void WireNextScreen(GameRefs& refs);

// The result screen: brain age, the run's rate, the three best rates, home.
void BuildResultScreen(GameRefs& refs);
void WireResultScreen(GameRefs& refs);

// The history screen: the brain-age chart of the last 30 days, the figures and the latest runs
// on a sheet, or the invitation to play when there are none; its close button below.
void BuildHistoryScreen(GameRefs& refs);
void WireHistoryScreen(GameRefs& refs);

// The dialogs: a veil over the whole screen and the message, continue and tracking panels.
// Build it after every screen but the root presenter, so it draws over them all and under the
// transition image.
void BuildDialogScreen(GameRefs& refs);
void WireDialogScreen(GameRefs& refs);

// The root presenter (inactive) and the transition image, clear. Build it after every other
// screen: the image draws over all of them. Wiring hands it every screen.
void BuildBaseScreen(GameRefs& refs);
void WireBaseScreen(GameRefs& refs);

} // namespace App
