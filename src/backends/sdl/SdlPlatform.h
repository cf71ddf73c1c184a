// The desktop window: SDL2 with an OpenGL context, its events turned into engine input.
//
// Implements: a resizable window (540 x 960 portrait unless told otherwise) with an OpenGL 3.3
// core context, or OpenGL ES 3.0 where that is all there is; the drawable size (pixels, not
// window points, so high-DPI screens are right) into Device::SetScreenSize at start and on
// every change; the left mouse button and the first finger of a touch screen as the pointer;
// the keys the game binds (Enter, Space, Escape, Tab, 1-4, F1, F11, F12, arrows, H, P, Pause,
// Q, Shift, Ctrl); window close as
// quit; focus lost or minimised (an app sent to the background on a phone) as a paused game
// clock; fullscreen on and off; the last windowed place and size; SDL's offscreen driver for
// rendering without any display.
// Does not: draw (backends/gl), handle audio, read game controllers (it hands their events to
// the hook SetControllerHook sets), react to F11 or F12 itself
// (the app decides what keys do).
// Needs: SDL2 with video; a display unless `offscreen` is set.
#pragma once

#include "backends/sdl/WindowPlacement.h"
#include "backends/video/Video.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Backends {

enum class GlApi {
    // Desktop OpenGL 3.3 core, falling back to OpenGL ES 3.0.
    Auto,
    DesktopCore33,
    Es30,
};

struct WindowOptions {
    std::string title = "Odd Card";
    // Window size in screen points; the drawable may be larger on high-DPI screens.
    glm::ivec2 size{540, 960};
    // Top-left corner in screen points of the window as the player sees it, a window manager's
    // frame included; centred when empty, or when the place is on no display connected now (a
    // remembered place on a monitor since unplugged).
    std::optional<glm::ivec2> position;
    bool resizable = true;
    bool fullscreen = false;
    bool vsync = true;
    // Not shown on the screen until Show (the game: after its first frame is drawn; tests:
    // never).
    bool hidden = false;
    // SDL's offscreen video driver: a GL context with no display at all.
    bool offscreen = false;
    GlApi gl = GlApi::Auto;
    // Focus lost or minimised pauses the game clock; off for runs driven by a script from
    // another window.
    bool pauseWhenInactive = true;
};

class SdlPlatform final : public Platform {
public:
    // SDL's video part alone, before the window: for a program that opens its window while
    // other threads work. It changes the process environment for a moment, so it must run
    // before any other thread is started. Typed text then has no compose sequences (dead keys):
    // reading the locale's compose table is a tenth of the time to open a window on X11, and the
    // game types no text. Open starts the video part itself (with compose) when this was not
    // called.
    static Status StartVideo(const WindowOptions& options = {});
    // Leaves the window's GL context current, ready for GlRenderer::Create.
    static Opened<SdlPlatform> Open(const WindowOptions& options = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    bool PollEvents(Engine::Runtime& runtime) override;
    void Present() override;
    bool TakeExposed() override;
    glm::ivec2 GetDrawableSize() const override;
    bool HasWindow() const override { return true; }
    void RequestQuit() override;

    // Maps a window opened hidden, its background first set to `background` (linear 0..1):
    // the window system fills a window with its background the moment it maps, before any
    // frame is copied in, and a window without one shows black (or what lay beneath) until
    // then. Once: a window hidden since (minimised, on another desktop) is the player's to
    // bring back.
    void Show(glm::vec3 background);
    bool HasBeenShown() const;
    void SetFullscreen(bool value);
    bool IsFullscreen() const;
    // The window's place (its frame's corner, as WindowOptions::position takes it) and size
    // (what the game draws) the last time it was an ordinary window (not fullscreen, minimised
    // or maximised), to open it there next time.
    ScreenRect GetWindowedPlacement() const;
    bool IsGlEs() const;

    // The address in the desktop's own browser (SDL_OpenURL, which hands it to xdg-open). A
    // failure, with the reason, when no opener is installed or it could not be started. SDL
    // reports success once the opener is started, whatever it does then, so the opener's
    // presence is looked for on PATH first.
    static Status OpenUrl(const std::string& address);
    // The desktop has a program to open addresses with.
    static bool HasUrlOpener();

    // For an overlay that drives the same window (the debug panel): SDL_Window* and
    // SDL_GLContext, typeless so that this header needs no SDL.
    void* GetNativeWindow() const;
    void* GetGlContext() const;
    // Sees every event (a const SDL_Event*) before the game does; returning true keeps it from
    // the game (an overlay that has the pointer).
    using EventHook = std::function<bool(const void* sdlEvent)>;
    void SetEventHook(EventHook hook);
    // Sees every event before the overlay's hook; returning true takes it (the controllers').
    void SetControllerHook(EventHook hook);

private:
    struct Impl;
    explicit SdlPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace Backends
