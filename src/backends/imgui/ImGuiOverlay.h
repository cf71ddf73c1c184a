// The desktop debug overlay: the debug options panel drawn with Dear ImGui over each frame of
// the game window, opened and closed with Shift+F1
// (plain F1 is the players' help: a developer's key should not be one a player meets by chance).
//
// Implements: a renderer that draws the game through the renderer it wraps and then, while the
// panel is shown, the panel over it in the same window before the frame is presented; the
// window's events read through the platform's event hook (Shift+F1 toggles the panel; a press on the
// panel, and typing into it, are kept from the game); the panel installed as the overlay's panel
// while it lives; labels in the IPA Gothic font with its Japanese glyphs. ImGui, the font and
// ImGui's backends start the first time the panel shows, so a launch never waits for them.
// Does not: draw in screenshots (they are the game's frame alone), run headless (a headless run
// has the overlay's panel that is never shown), or draw in an OpenGL ES context (the ImGui
// OpenGL backend this build links speaks desktop OpenGL only: the game then runs without it).
// Needs: an SdlPlatform window with its desktop OpenGL context current.
#pragma once

#include "backends/video/Video.h"

#include <memory>
#include <string>

namespace Backends {

struct DebugOverlayOptions {
    // Must hold Japanese glyphs; without it the labels fall back to ImGui's own font.
    std::string fontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    // Pixels at the window's own scale.
    float fontSize = 20.0f;
};

// The renderer with the panel over it, or `game` itself (logged) where the panel cannot be
// drawn: no SDL window or an OpenGL ES context. ImGui's backends failing to start at the
// first show is logged then, and the panel stays closed.
std::unique_ptr<Renderer> WithDebugOverlay(Platform& platform, std::unique_ptr<Renderer> game,
                                           const DebugOverlayOptions& options = {});

} // namespace Backends
