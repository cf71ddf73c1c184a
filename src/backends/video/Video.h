// What the app loop drives each frame, whichever machine it runs on: a platform (events in,
// frames out) and a renderer (the scene drawn), with the headless pair that needs neither a
// window nor a display.
//
// Implements: the Platform and Renderer interfaces, HeadlessPlatform (a fixed screen size, no
// events), NullRenderer (draws nothing), RGBA images and PNG writing for screenshots.
// Does not: open windows or touch a graphics API (backends/sdl and backends/gl do).
// Needs: a current Engine::Runtime for the calls that take one.
//
// The app loop, in short:
//   auto platform = ...;                        // SdlPlatform::Open or HeadlessPlatform
//   auto renderer = ...;                        // GlRenderer::Create or NullRenderer
//   platform->PollEvents(runtime);              // once before the scene is built: screen size
//   while (platform->PollEvents(runtime)) {     // input, screen size, pause on leaving
//       runtime.Step(dt);
//       renderer->Render(runtime.GetScene());
//       if (!renderer->Present(platform->TakeExposed())) {
//           platform->Present();
//       }
//   }
//   runtime.Quit();
#pragma once

#include "engine/core/Result.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Runtime;
class Scene;
} // namespace Engine

namespace Backends {

// The engine's result under the names the backends and their callers use: a status, and an
// opened backend or why it could not be opened.
using Status = Engine::Result<void>;
template <typename T>
using Opened = Engine::Result<std::unique_ptr<T>>;

class Platform {
public:
    virtual ~Platform() = default;

    // Feeds what happened since the last call into the runtime: the drawable size into
    // Device::SetScreenSize (whenever it differs from what was fed last), pointer and keys into
    // Input, leaving and returning to the window into Time::SetPaused. False once quitting was
    // asked for (window closed, RequestQuit); the caller then ends its loop.
    virtual bool PollEvents(Engine::Runtime& runtime) = 0;
    // Shows the frame the renderer drew.
    virtual void Present() = 0;
    // True once after the window lost what it showed (uncovered, restored), so that a renderer
    // that shows only what changed shows the whole frame.
    virtual bool TakeExposed() { return false; }
    virtual glm::ivec2 GetDrawableSize() const = 0;
    virtual bool HasWindow() const = 0;
    virtual void RequestQuit() = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws the scene as the current Device screen size says.
    virtual void Render(Engine::Scene& scene) = 0;
    // Shows what Render drew when this renderer puts frames on the screen itself (only the part
    // that changed, into a window that keeps its buffer), and says so; false: the platform's
    // Present shows the frame. `whole`: the window lost what it showed; show all of it.
    virtual bool Present(bool whole) {
        static_cast<void>(whole);
        return false;
    }
    // The next frame is drawn and shown whole: something else drew into the window over it.
    virtual void InvalidateFrame() {}
    // The plain colour the last frame lies on over the whole screen (a backdrop, the clear),
    // linear 0..1; none when the renderer does not say.
    virtual std::optional<glm::vec3> GetBackdrop() const { return std::nullopt; }
    // Writes the last rendered frame as a PNG file.
    virtual Status Screenshot(const std::string& path) = 0;
};

// No window, no display: the screen is a size, events never come.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(glm::ivec2 screenSize = {1080, 1920});

    bool PollEvents(Engine::Runtime& runtime) override;
    void Present() override {}
    glm::ivec2 GetDrawableSize() const override { return screenSize; }
    bool HasWindow() const override { return false; }
    void RequestQuit() override { quitRequested = true; }

    void SetScreenSize(glm::ivec2 size) { screenSize = size; }

private:
    glm::ivec2 screenSize;
    glm::ivec2 fedSize{-1, -1};
    bool quitRequested = false;
};

class NullRenderer final : public Renderer {
public:
    void Render(Engine::Scene&) override {}
    Status Screenshot(const std::string& path) override;
};

// 8-bit RGBA, rows from the top of the picture down.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // (0, 0) is the top-left pixel; outside the image reads as transparent black.
    glm::u8vec4 At(int x, int y) const;
};

// Written without alpha: screenshots are opaque.
Status WritePng(const RgbaImage& image, const std::string& path);

} // namespace Backends
