/*
 * Turns GLSL bodies into linked GL programs and holds the bodies themselves as constants.
 * BuildProgram compiles the vertex stage, then the fragment stage, and links the two; each stage
 * goes through Compile, which assembles the final source text. A failure at any step deletes the
 * GL objects made so far and returns the driver's log with the program's name in front, so nothing
 * is left for the caller to free. On success the caller owns the program id. All of it needs a
 * current GL context of the kind that `es` states.
 */
#include "backends/gl/detail/Shaders.h"

#include <vector>

namespace Backends::detail {

namespace {

// Precision statements are legal (and ignored) in desktop GLSL, required in GLSL ES.
constexpr const char* Precision = R"(
precision highp float;
precision highp int;
precision highp sampler2DShadow;
precision mediump sampler2D;
)";

// Shaders and programs have separate GL queries, so `isProgram` must match the object: with the
// wrong one GL records an error, `length` stays 0 and the log comes back empty.
std::string Log(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The length GL reports includes the closing NUL, and is 0 when there is no log. At least one
    // zeroed byte is kept, so the read below always has a terminated buffer.
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    }
    // Built from the pointer so that it ends at the first NUL; the buffer's padding stays out of
    // the message.
    return std::string(text.data());
}

// On success the caller owns the shader object and has to delete it; on failure it is already
// gone.
Engine::Result<GLuint> Compile(GLenum stage, const char* body, bool es, const std::string& defines) {
    const std::string version = VersionLine(es);
    // The order matters: GLSL wants the version line first, and the defines must precede the body
    // whose #ifdefs test them. GL joins the parts with nothing between them, so each define needs
    // its own newline. The null lengths passed below mean that every part is read up to its NUL.
    const char* parts[] = {version.c_str(), defines.c_str(), Precision, body};
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 4, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log is read before the delete, because it goes with the shader.
        std::string error = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + Log(shader, false);
        glDeleteShader(shader);
        return Engine::Result<GLuint>::Failure(std::move(error));
    }
    return shader;
}

} // namespace

// The newline is part of the line: without it the defines would run on into the version directive.
std::string VersionLine(bool es) {
    return es ? "#version 300 es\n" : "#version 330 core\n";
}

Engine::Result<GLuint> BuildProgram(const ShaderSources& sources, bool es, const std::string& defines) {
    const Engine::Result<GLuint> compiledVertex = Compile(GL_VERTEX_SHADER, sources.vertex, es, defines);
    if (!compiledVertex.IsOk()) {
        return Engine::Result<GLuint>::Failure(std::string(sources.name) + " " + compiledVertex.Error());
    }
    const GLuint vertex = compiledVertex.Value();
    const Engine::Result<GLuint> compiledFragment = Compile(GL_FRAGMENT_SHADER, sources.fragment, es, defines);
    if (!compiledFragment.IsOk()) {
        // Not attached to a program yet, so this frees the vertex shader at once.
        glDeleteShader(vertex);
        return Engine::Result<GLuint>::Failure(std::string(sources.name) + " " + compiledFragment.Error());
    }
    const GLuint fragment = compiledFragment.Value();
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and goes with its program. From here on the
    // program is the one object left to delete, whether or not the link worked.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // A failed link of the lit program reads "lit link: ...", a failed compile "lit vertex
        // shader: ...".
        std::string error = std::string(sources.name) + " link: " + Log(program, true);
        glDeleteProgram(program);
        return Engine::Result<GLuint>::Failure(std::move(error));
    }
    return program;
}

// ---------------------------------------------------------------------------------------------

const ShaderSources LitShader{"lit", R"(
// In world space: draws come batched, moved there on the CPU.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Premultiplied tint.
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
// World units the shadow lookup moves along the normal, against self-shadowing stripes.
uniform float uShadowNormalOffset;
// Towards the light.
uniform vec3 uToLight;

out vec2 vUv;
out vec3 vShadowPosition;
flat out vec4 vColor;
// The light a face takes on its front and on its back. Faces are flat, every corner's normal
// the face's: the same for every pixel, so worked out once a face rather than once a pixel.
flat out vec2 vDiffuse;

void main() {
    vec3 normal = normalize(aNormal);
    float facing = dot(normal, uToLight);
    vDiffuse = vec2(max(facing, 0.0), max(-facing, 0.0));
    vUv = aUv;
    vColor = aColor;
    // The light's projection is orthographic: w is 1.
    vShadowPosition = (uShadowMatrix * vec4(aPosition + normal * uShadowNormalOffset, 1.0)).xyz;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                              R"(
in vec2 vUv;
in vec3 vShadowPosition;
flat in vec4 vColor;
flat in vec2 vDiffuse;

uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform int uTwoSided;

out vec4 fragColor;

float Visibility() {
    vec3 p = vShadowPosition;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) {
        return 1.0;
    }
    p.z = min(p.z, 1.0);
#ifdef SOFT_SHADOWS
    // Four filtered taps on a diagonal square, each already a bilinear blend of four texels.
    vec2 spread = uShadowTexel * 0.9;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-spread.x, -spread.y), p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(spread.x, -spread.y), p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-spread.x, spread.y), p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(spread.x, spread.y), p.z));
    return sum * 0.25;
#else
    // One filtered tap: a bilinear blend of the four nearest texels' comparisons.
    return texture(uShadowMap, p);
#endif
}

void main() {
#ifdef TEXTURED
    vec4 base = texture(uTexture, vUv) * vColor;
    if (base.a <= 0.002) {
        discard;
    }
#else
    vec4 base = vColor;
#endif
    float diffuse = uTwoSided == 1 && !gl_FrontFacing ? vDiffuse.y : vDiffuse.x;
    // A strength of 0 (a frame without a shadow map) lights all: the mix is exactly 1.
    float shade = mix(1.0, Visibility(), uShadowStrength);
    vec3 light = uAmbient + uLightColor * diffuse * shade;
    fragColor = vec4(base.rgb * light, base.a);
}
)"};

// Writes depth alone, having no colour output. Attribute locations 0, 2 and 3 mean the same as in
// the lit program; the normal at 1 is not read. Texture and tint alpha multiply before the cut:
// 0.8 * 0.5 = 0.4 is discarded, 0.8 * 0.7 = 0.56 casts a shadow.
const ShaderSources ShadowShader{"shadow", R"(
// In world space, as the lit program's.
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProjection;

out vec2 vUv;
flat out float vAlpha;

void main() {
    vUv = aUv;
    vAlpha = aColor.a;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                                 R"(
in vec2 vUv;
flat in float vAlpha;

uniform sampler2D uTexture;

void main() {
    if (texture(uTexture, vUv).a * vAlpha < 0.5) {
        discard;
    }
}
)"};

// Takes no attributes: the corners come from vertex ids 0 to 2, id 1 giving corner (2,0) and so
// (3,-1). With z equal to w the sky lies on the far plane, where a strict "less" depth test
// against a buffer cleared to 1 would reject it. The exponents must be above 0, as pow(0, y) is
// undefined otherwise, and at the horizon height is 0.
const ShaderSources SkyShader{"sky", R"(
out vec2 vNdc;

void main() {
    // One triangle that covers the screen: (-1,-1), (3,-1), (-1,3).
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vNdc = corner * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)",
                              R"(
in vec2 vNdc;

uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uTopExponent;
uniform float uBottomExponent;
uniform vec3 uToSun;
// Premultiplied by its strength (the material colour's alpha).
uniform vec3 uSunColor;
uniform float uSunSharpness;

out vec4 fragColor;

void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 direction = normalize(far.xyz / far.w - uCameraPosition);
    float height = direction.y;
    vec3 colour = height >= 0.0 ? mix(uHorizon, uTop, pow(height, uTopExponent))
                                : mix(uHorizon, uBottom, pow(-height, uBottomExponent));
    float sun = pow(max(dot(direction, uToSun), 0.0), uSunSharpness);
    fragColor = vec4(colour + uSunColor * sun, 1.0);
}
)"};

// The soft disc expects uv to run from 0 to 1 across the quad. It is full up to 0.45 of the way
// from centre to edge and gone at the edge: uv (0.9, 0.5) is at 0.8 and keeps about 0.3. All four
// channels are scaled because the colour is premultiplied; fading alpha alone would leave the rim
// glowing.
const ShaderSources QuadShader{"quad", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;

out vec2 vUv;
out vec4 vColor;

void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                               R"(
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform int uSoftDisc;

out vec4 fragColor;

void main() {
    vec4 colour = texture(uTexture, vUv) * vColor;
    if (uSoftDisc == 1) {
        colour *= 1.0 - smoothstep(0.45, 1.0, length(vUv * 2.0 - 1.0));
    }
    fragColor = colour;
}
)"};

} // namespace Backends::detail
