// The scene drawn with OpenGL 3.3 core or OpenGL ES 3.0 (libepoxy), read afresh every frame.
//
// Implemented features, in drawing order:
//  [x] The sky of the scene's sky material: a vertical gradient of its colours "top", "horizon"
//      and "bottom", floats "topExponent" and "bottomExponent", an optional "sun" glow in the
//      light's direction sharpened by "sunSharpness". Without a material, the main camera's
//      background colour.
//  [x] Lit, flat-shaded MeshRenderers and SpriteRenderers under the first active Light (one
//      directional light plus ambient), with soft shadows from a shadow map. Casters that have
//      kept still are drawn into it once; each frame draws only what moved.
//  [x] See-through meshes and sprites alpha-blended after the opaque ones, back to front.
//  [x] World particle effects as camera-facing quads.
//  [x] Every Image, text Label and screen-space particle effect of every active UI canvas, in
//      hierarchy order; images tinted by their button's current state colour, images and
//      labels faded by their panel groups' alpha. While an opaque plain image covers the whole
//      screen the world is not drawn at all.
//  [x] Labels laid out and rasterised with SDL_ttf at the window's pixel size (the canvas scale
//      times the label's own), runs of different sizes on one baseline, aligned in the label's
//      rectangle; each look rasterised once and drawn from its texture while it stays the same.
//  [x] Textures from their PNG or JPEG files, decoded on first use (or adopted, made ready
//      elsewhere) and kept while drawn.
//  [x] Straight into the window when no multisampling is wanted (a software rasteriser), else
//      into a multisampled target of its own, copied to the window. Straight into the window,
//      the world goes into a layer of its own (the window has no depth buffer), copied under
//      the overlays; world draws that look alike go as one call, moved into world space on the
//      CPU (MeshBatch).
//  [x] Into a window that can show a part of its buffer without a swap (RegionPresenter), the
//      window keeps the frame: each frame draws and shows only where it differs from the last
//      (FrameDamage). After a change of size, while the window's size is not the frame's, and
//      whenever the window changed size between two frames shown (the X server's word, asked
//      before each copy), frames are drawn whole and swapped (the platform swaps when Present
//      says false); a frame drawn while the window changed size is not shown at all.
//  [x] A screenshot any time after Render: straight to the window, the last scene is drawn
//      again into a target of its own (the scene must still be alive).
//  [x] A missing or broken texture file is logged once and drawn as a plain quad of the tint
//      colour; a font that cannot be opened is logged once and labels are then skipped.
// Does not:
//  [ ] Open the window, own the context or swap (backends/sdl).
//  [ ] Light by more than the first active Light and ambient, or shade smoothly.
// Needs: a current GL context of 3.3 core or ES 3.0 when created and whenever called, a
// current Engine::Runtime (screen size from Device).
// The implementation class is declared in detail/GlRendererImpl.h, which lists the files that
// define it by concern.
#pragma once

#include "backends/video/Video.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Backends {

// Whether frames are drawn only where they differ from the last one, in a target that keeps it.
enum class FrameKeeping {
    // Into the window, when it can show a part of its buffer without swapping; else every
    // frame is drawn whole.
    Auto,
    // Every frame whole.
    Never,
    // In the renderer's own target, read by ReadPixels (tests hold it against whole frames).
    Offscreen,
};

struct RendererOptions {
    // Samples per pixel against jagged edges; 0 or 1: none; clamped to what the context offers.
    // Negative: 4 on a graphics processor, none on a software rasteriser (CI, virtual screens),
    // where it would cost about as much as the rest of the frame.
    int msaaSamples = -1;
    // Texels along one side of the shadow map; 0 turns shadows off. The light's frustum is fitted
    // to the table and what stands on it, so 512 is about a texel a pixel in the usual window.
    int shadowMapSize = 512;
    // World units in front of the camera over which shadows are kept.
    float shadowDistance = 80.0f;
    FrameKeeping keepFrame = FrameKeeping::Auto;
    // The font of every label; it must hold Japanese glyphs (package fonts-ipafont-gothic).
    std::string fontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    // The font of English labels: the same family's proportional face, whose Latin letters
    // take their own widths (the main face sets them on half-width cells). Empty: fontFile.
    std::string latinFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
};

// What the text labels cost.
struct TextStats {
    // Label textures laid out and rasterised since the renderer was made.
    std::uint64_t rasterised = 0;
    // Label textures kept now.
    std::size_t cachedTextures = 0;
    // Labels the last frame drew.
    std::size_t labelsDrawn = 0;
};

// Images read and made ready for the GPU without a GL context (the set-up thread reads the
// start-up screen's while the window opens), for a renderer made later to adopt.
class PreparedImages {
public:
    PreparedImages();
    ~PreparedImages();
    PreparedImages(PreparedImages&&) noexcept;
    PreparedImages& operator=(PreparedImages&&) noexcept;

    // Reads `files` as they would be drawn on a screen of `screen` pixels; files that cannot be
    // read are left out (the renderer reports them when it draws them).
    static PreparedImages Read(const std::vector<std::string>& files, glm::ivec2 screen);
    std::size_t Count() const;

private:
    friend class GlRenderer;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class GlRenderer final : public Renderer {
public:
    // Checks the context and compiles the shaders; the reason on failure.
    static Opened<GlRenderer> Create(const RendererOptions& options = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(Engine::Scene& scene) override;
    // Taken by the first frames that draw them, instead of reading their files then.
    void Adopt(PreparedImages images);
    // Shows the part of the window's buffer that changed since the last Present, when frames
    // are kept in the window; false otherwise (the platform swaps).
    bool Present(bool whole) override;
    void InvalidateFrame() override;
    std::optional<glm::vec3> GetBackdrop() const override;
    // The last rendered frame, without the window's own later drawing (an overlay).
    Status Screenshot(const std::string& path) override;
    // The last rendered frame as pixels; empty before the first.
    RgbaImage ReadPixels();

    TextStats GetTextStats() const;
    // Pixels the last frame drew: the screen's when drawn whole, what changed when kept, 0
    // when nothing did.
    long long GetDrawnPixels() const;

    bool IsGlEs() const;
    // "renderer, version" as the driver reports them.
    const std::string& GetDescription() const;

private:
    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace Backends
