// What the renderer reads from the scene: the main camera, lit sprites and primitive meshes,
// particle effects and the light.
//
// Implements: camera matrices for the left-handed, Y-up scene (+Z forward, screen points in
// drawable pixels from the top-left), rays through screen points, world-to-screen projection,
// the flat-shaded primitive shapes as triangle lists, particle simulation (headless, in the
// component's every-frame hook, on the effect's own generator).
// Does not: draw anything or touch a graphics API; backends/gl reads this model each frame.
// Needs: a current Runtime (screen size from Device, frame time), Sprite from engine/resources,
// Ray from engine/physics.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace Engine {

// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------

// Looks along its pose's forward (+Z), up is the pose's +Y. Scale of the pose is ignored.
class Camera final : public Component {
public:
    // Vertical, degrees.
    float fieldOfView = 60.0f;
    // On a screen narrower than this (width / height), the view widens upwards and downwards
    // so that it keeps the width it has at this shape: a tall narrow window still sees the
    // whole width of what the camera was framed for. 0: the vertical field of view always holds.
    float narrowestAspect = 0.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Fills the screen when the scene has no sky material.
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // The first active camera marked main, or null.
    static Camera* Main();
    void SetMain(bool value) { isMain = value; }
    bool IsMain() const { return isMain; }

    glm::mat4 GetViewMatrix() const;
    // The vertical field of view on a screen of this shape, degrees.
    float GetVerticalFieldOfView(float aspect) const;
    // OpenGL clip space (depth -1..1); aspect = width / height.
    glm::mat4 GetProjectionMatrix(float aspect) const;

    // From the near plane through the screen point (drawable pixels, top-left origin), with a
    // unit direction. Uses Device::GetScreenSize.
    Ray ScreenPointToRay(glm::vec2 screenPoint) const;
    // x, y: drawable pixels, top-left origin; z: distance in front of the camera along its
    // forward, world units (negative behind it, where x and y mean nothing).
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;

    // The same two with an explicit screen, for callers that render to another size.
    Ray ScreenPointToRay(glm::vec2 screenPoint, glm::vec2 screenSize) const;
    glm::vec3 WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const;

private:
    bool isMain = false;
};

// ---------------------------------------------------------------------------------------------
// Sprites and meshes
// ---------------------------------------------------------------------------------------------

// A lit sprite in the XY plane of its pose, its face towards -Z (seen unmirrored by a camera
// behind it looking along +Z), drawn from both sides. World size = the sprite's rect in pixels
// divided by its pixelsPerUnit, times the pose's scale; the sprite's pivot sits at the pose's
// origin. Sprite rects are in image pixels from the top-left corner of the texture. Without a
// sprite nothing is drawn.
class SpriteRenderer final : public Component {
public:
    bool castShadows = true;

    void SetSprite(std::optional<Sprite> value) { sprite = std::move(value); }
    const std::optional<Sprite>& GetSprite() const { return sprite; }
    // Shown on the +Z side instead of the mirrored front (a card's back), stretched over the
    // front sprite's rectangle.
    void SetBackSprite(std::optional<Sprite> value) { backSprite = std::move(value); }
    const std::optional<Sprite>& GetBackSprite() const { return backSprite; }
    // Tint, multiplied with the image; alpha below 1 makes it see-through.
    void SetColor(glm::vec4 value) { color = value; }
    glm::vec4 GetColor() const { return color; }

    // The sprite's rectangle in the pose's plane before scaling: x, y of the bottom-left
    // corner, then width and height, world units. Pivot (0,0) is the sprite's bottom-left
    // corner, (1,1) its top-right. Empty without a sprite or with a zero pixelsPerUnit.
    std::optional<glm::vec4> GetLocalRect() const;

private:
    std::optional<Sprite> sprite;
    std::optional<Sprite> backSprite;
    glm::vec4 color{1.0f};
};

// Every shape fits the unit cube centred at the pose's origin; the pose's scale sizes it.
// Cube: 1 x 1 x 1. Sphere: diameter 1. Cylinder and Cone: diameter 1, height 1 along Y (the
// cone's apex up). Capsule: height 1 along Y, diameter 0.5. Plane: 1 x 1 in XZ at y = 0,
// visible from above (+Y) only and never casting a shadow, as floors and table tops want.
enum class PrimitiveShape { Cube, Sphere, Cylinder, Cone, Capsule, Plane };

// A flat-shaded triangle list: three positions per triangle, each with the face's normal.
// Triangles wind so that normal = normalize(cross(b - a, c - a)) points outwards.
struct PrimitiveMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
};

// Built once per shape; the reference stays valid for the life of the process.
const PrimitiveMesh& GetPrimitiveMesh(PrimitiveShape shape);

// A lit, flat-shaded primitive. A colour alpha below 1 draws it see-through, sorted with the
// sprites.
class MeshRenderer final : public Component {
public:
    PrimitiveShape shape = PrimitiveShape::Cube;
    glm::vec4 color{1.0f};
    bool castShadows = true;
};

// ---------------------------------------------------------------------------------------------
// Light
// ---------------------------------------------------------------------------------------------

// A directional light shining along its pose's forward. The renderer uses the first active
// one; without any, a default light from above and in front.
class Light final : public Component {
public:
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.35f};
    bool shadows = true;
    // 0: shadows invisible, 1: shadowed surfaces get the ambient light only.
    float shadowStrength = 0.6f;

    // Unit vector the light travels along.
    glm::vec3 GetDirection() const {
        return glm::normalize(GetTransform().GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f));
    }
};

// ---------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------

struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
};

// Extra bursts of an emission cycle, on top of the one at its start.
struct ParticleBurst {
    // Seconds into the emission cycle.
    float time = 0.0f;
    int count = 30;
};

// World effects: positions and sizes in world units, simulated in world space (particles stay
// where they were born when the effect moves), drawn as camera-facing quads.
// Screen-space effects (2D over the UI, under a UI canvas): positions and sizes in canvas
// units, simulated in the effect's own frame (z ignored), drawn with the UI in hierarchy order.
struct ParticleEffectSettings {
    // One emission cycle, seconds; with loop the cycle starts over, otherwise emission ends.
    float duration = 1.0f;
    bool loop = false;
    // Born at the start of every cycle.
    int burstCount = 30;
    std::vector<ParticleBurst> bursts;
    // Particles per second during the cycle, on top of the bursts.
    float rate = 0.0f;
    // Births beyond this many live particles are dropped.
    int maxParticles = 500;

    // Seconds, drawn per particle.
    ParticleRange lifetime{1.0f, 1.5f};
    // Units per second, drawn per particle.
    ParticleRange speed{2.0f, 5.0f};
    // In the effect's frame; each particle leaves within spreadAngle degrees of it.
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float spreadAngle = 25.0f;
    // Particles are born anywhere in this box around the effect's origin (its frame).
    glm::vec3 emitterSize{0.0f};

    // Units per second squared, world (or the effect's frame for screen space).
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Fraction of the velocity lost per second (air resistance; confetti flutters down).
    float drag = 0.0f;

    // Colour at birth and at the end of the life, linear in between.
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    // When not empty, each particle draws one of these at birth; it tints the colour above.
    std::vector<glm::vec4> palette;
    // Height of a particle quad at birth, drawn per particle; width = height * aspect.
    ParticleRange size{0.2f, 0.3f};
    // Size at the end of the life relative to the start, linear in between.
    float endSizeScale = 1.0f;
    float aspect = 1.0f;
    // Degrees per second, drawn per particle with a random sign.
    ParticleRange angularSpeed{0.0f, 0.0f};
    // A plain quad without a sprite; softDisc rounds a plain quad off into a soft dot.
    std::optional<Sprite> sprite;
    bool softDisc = true;

    bool screenSpace = false;
    bool playOnStart = false;
    // The effect's own generator; 0 derives it from the component's instance id. Never the
    // engine's generator: effects must not shift the game's reproducible draws.
    std::uint32_t seed = 0;
};

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float size = 0.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
    // Degrees about the view axis.
    float rotation = 0.0f;
    float angularVelocity = 0.0f;
    // The palette's draw (white without a palette) and the size drawn at birth.
    glm::vec4 tint{1.0f};
    float startSize = 0.0f;
};

class ParticleEffect final : public Component {
public:
    ParticleEffect();

    void SetSettings(ParticleEffectSettings value);
    const ParticleEffectSettings& GetSettings() const { return settings; }

    // Starts the emission cycle from its beginning; live particles carry on.
    void Play();
    // Ends emission; live particles finish their lives unless clear is asked for.
    void Stop(bool clear = false);
    // Emitting, or particles still alive.
    bool IsPlaying() const { return emitting || !particles.empty(); }
    bool IsEmitting() const { return emitting; }

    const std::vector<Particle>& GetParticles() const { return particles; }

    // One step of the simulation; OnUpdate calls it with the frame's game time.
    void Simulate(float seconds);

    void OnStart() override;
    void OnUpdate() override;

private:
    void Emit(int count);
    void EmitOne(const glm::mat4& frame, const glm::quat& frameRotation);
    void UpdateLook(Particle& particle) const;

    ParticleEffectSettings settings;
    Random random;
    std::vector<Particle> particles;
    bool emitting = false;
    float cycleTime = 0.0f;
    std::size_t nextBurst = 0;
    // Births of this cycle owed to the rate so far.
    int rateEmitted = 0;
    // The cycle's opening burst is still to come.
    bool cycleFresh = false;
};

} // namespace Engine
