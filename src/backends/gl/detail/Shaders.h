// The renderer's GLSL programs. Sources carry no version line: the one for the context is put
// in front at compile time ("330 core" on desktop, "300 es" on phones), and they keep to what
// both languages accept (explicit precision, layout locations, no built-ins either one lacks).
#pragma once

#include "engine/core/Result.h"

#include <epoxy/gl.h>

#include <string>

namespace Backends::detail {

struct ShaderSources {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// Flat-shaded meshes and sprites under one directional light, ambient and a shadow map.
// Variants: TEXTURED samples uTexture and discards what it leaves all but transparent (without
// it the tint alone is the colour, and nothing is discarded, so that a software rasteriser can
// test depth before shading). One program for shadowed and unshadowed frames alike: each one a
// software rasteriser keeps holds about a megabyte, and a frame without shadows weighs the map
// by nothing.
extern const ShaderSources LitShader;
// Depth from the light; cut-out by texture alpha so that see-through parts cast nothing.
extern const ShaderSources ShadowShader;
// A full-screen triangle with the vertical gradient of the sky and the sun's glow.
extern const ShaderSources SkyShader;
// Unlit textured quads with vertex colours: particles and the UI.
extern const ShaderSources QuadShader;

std::string VersionLine(bool es);

// The program, or the compiler's or linker's log. `defines` ("#define X\n" lines) goes after
// the version line and before both stages' bodies, to make variants of one source.
Engine::Result<GLuint> BuildProgram(const ShaderSources& sources, bool es, const std::string& defines = {});

} // namespace Backends::detail
