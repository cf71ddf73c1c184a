// The UI art of the screens, drawn at build time into ${ODDCARD_GENERATED_ASSETS}/UI/ and
// loaded by resource path ("UI/bt_soundon"). Flat, bright, rounded: a casual game's look. Every
// file is drawn at 1 pixel per canvas unit of the 1080 x 1920 canvas; an Image shows it best at
// its pixel size, or scaled uniformly (images stretch, and so would the round corners).
//
//   path                    px         what it is
//   UI/bt_soundon           160 x 168  round green button, white speaker with two waves
//   UI/bt_soundoff          160 x 168  round grey button, white speaker crossed out in red
//   UI/bt_review            160 x 168  round orange button, white star
//   UI/bt_info              160 x 168  round blue button, white "i"
//   UI/bt_points            160 x 168  round red button, gold coin marked "P"
//   UI/bt_ranking           160 x 168  round purple button, white crown
//   UI/bt_history           160 x 168  round yellow button, white bars coming down
//   UI/badge                 56 x 56   red dot with a white ring: "something waits here"
//   UI/plate_green          480 x 168  rounded button plates, no text (a Label goes on top):
//   UI/plate_blue                        green: start, yes; blue: next, ok; orange: retry;
//   UI/plate_orange                      red: no, give up; grey: close, back; yellow: rewards
//   UI/plate_red
//   UI/plate_grey
//   UI/plate_yellow
//   UI/panel                920 x 724  white popup panel with a soft border and shadow
//   UI/panel_tall           920 x 1324 the same, tall (result and how-to pages)
//   UI/countdown_frame      920 x 84   dark rounded track; drawn under the bar
//   UI/countdown_bar        880 x 44   the bar itself, white so the screen tints it
//                                      (Image::color), centred on the frame
//   UI/backdrop              64 x 64   dark translucent veil, darker at the edges; stretched
//                                      over the whole canvas behind a dialog
//
// Implements: the drawings, deterministic to the byte, in memory; the program writes them out.
// Does not: draw text (labels are the screens'), or read anything from disk.
// Needs: the card art's raster (canvas, fields, PNG output).
#pragma once

#include "cardfaces/Raster.h"

#include <string>
#include <vector>

namespace UiArt {

struct UiFile {
    // File name inside UI/, with its extension ("bt_soundon.png").
    std::string name;
    CardArt::Image image;
};

// Every file of the table above, in its order.
std::vector<UiFile> DrawUiArt();

}  // namespace UiArt
