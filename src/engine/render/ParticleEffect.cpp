#include "engine/core/Runtime.h"
#include "engine/render/Render.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Mixes the instance id so that neighbouring effects do not start from neighbouring seeds.
std::uint32_t SeedFor(std::uint32_t requested, int instanceId) {
    if (requested != 0) {
        return requested;
    }
    std::uint32_t x = static_cast<std::uint32_t>(instanceId) * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

float Draw(Random& random, ParticleRange range) {
    return random.Range(std::min(range.min, range.max), std::max(range.min, range.max));
}

// Any unit vector at right angles to `direction`.
glm::vec3 Perpendicular(glm::vec3 direction) {
    const glm::vec3 other = std::abs(direction.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(direction, other));
}

} // namespace

ParticleEffect::ParticleEffect() : random(SeedFor(0, GetInstanceId())) {}

void ParticleEffect::SetSettings(ParticleEffectSettings value) {
    settings = std::move(value);
    std::sort(settings.bursts.begin(), settings.bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    if (settings.seed != 0) {
        random.Seed(settings.seed);
    }
}

void ParticleEffect::Play() {
    emitting = true;
    cycleTime = 0.0f;
    nextBurst = 0;
    rateEmitted = 0;
    cycleFresh = true;
}

void ParticleEffect::Stop(bool clear) {
    emitting = false;
    if (clear) {
        particles.clear();
    }
}

void ParticleEffect::OnStart() {
    if (settings.playOnStart) {
        Play();
    }
}

void ParticleEffect::OnUpdate() {
    Simulate(GetTime().GetDeltaTime());
}

void ParticleEffect::Simulate(float seconds) {
    if (seconds <= 0.0f) {
        return;
    }

    // Age and move what is alive first, so that particles born in this step start at rest
    // at the emitter.
    const float keep = std::max(0.0f, 1.0f - settings.drag * seconds);
    for (Particle& particle : particles) {
        particle.age += seconds;
        particle.velocity = (particle.velocity + settings.gravity * seconds) * keep;
        particle.position += particle.velocity * seconds;
        particle.rotation += particle.angularVelocity * seconds;
    }
    std::erase_if(particles, [](const Particle& particle) { return particle.age >= particle.lifetime; });
    for (Particle& particle : particles) {
        UpdateLook(particle);
    }

    if (!emitting) {
        return;
    }
    const float duration = std::max(settings.duration, 1e-3f);
    float remaining = seconds;
    // A long step may cross the end of several looping cycles; each cycle fires its bursts.
    while (emitting && remaining > 0.0f) {
        const bool reachesEnd = remaining >= duration - cycleTime;
        const float cycleEnd = reachesEnd ? duration : cycleTime + remaining;
        // Short of the end the whole rest is used up here; subtracting could leave a crumb
        // that a float sum swallows, and the loop would never end.
        remaining = reachesEnd ? remaining - (duration - cycleTime) : 0.0f;
        int births = 0;
        if (cycleFresh) {
            births += std::max(0, settings.burstCount);
            cycleFresh = false;
        }
        while (nextBurst < settings.bursts.size() && settings.bursts[nextBurst].time <= cycleEnd) {
            births += std::max(0, settings.bursts[nextBurst].count);
            ++nextBurst;
        }
        // Counted from the cycle's start, so a cycle gives rate x duration whatever the steps.
        const int rateDue = static_cast<int>(std::floor(std::max(0.0f, settings.rate) * cycleEnd + 1e-4f));
        births += rateDue - rateEmitted;
        rateEmitted = rateDue;
        Emit(births);

        cycleTime = cycleEnd;
        if (reachesEnd) {
            if (!settings.loop) {
                emitting = false;
                break;
            }
            cycleTime = 0.0f;
            nextBurst = 0;
            rateEmitted = 0;
            cycleFresh = true;
        }
    }
}

void ParticleEffect::Emit(int count) {
    count = std::min(count, settings.maxParticles - static_cast<int>(particles.size()));
    if (count <= 0) {
        return;
    }
    const Transform& pose = GetTransform();
    // Screen-space particles live in the effect's own frame; world ones in the world.
    const glm::mat4 frame = settings.screenSpace ? glm::mat4(1.0f) : pose.GetLocalToWorldMatrix();
    const glm::quat rotation = settings.screenSpace ? glm::quat(1, 0, 0, 0) : pose.GetRotation();
    for (int i = 0; i < count; ++i) {
        EmitOne(frame, rotation);
    }
}

void ParticleEffect::EmitOne(const glm::mat4& frame, const glm::quat& frameRotation) {
    Particle particle;
    const glm::vec3 half = settings.emitterSize * 0.5f;
    const glm::vec3 offset{random.Range(-half.x, half.x), random.Range(-half.y, half.y),
                           random.Range(-half.z, half.z)};

    glm::vec3 axis = glm::length(settings.direction) > 1e-6f ? glm::normalize(settings.direction)
                                                             : glm::vec3(0.0f, 1.0f, 0.0f);
    const float spread = glm::radians(std::clamp(settings.spreadAngle, 0.0f, 180.0f));
    glm::vec3 direction;
    if (settings.screenSpace) {
        // In the plane of the screen: a fan of +-spread around the axis.
        const float angle = random.Range(-spread, spread);
        const glm::vec2 flat = glm::length(glm::vec2(axis)) > 1e-6f ? glm::normalize(glm::vec2(axis))
                                                                    : glm::vec2(0.0f, 1.0f);
        direction = {flat.x * std::cos(angle) - flat.y * std::sin(angle),
                     flat.x * std::sin(angle) + flat.y * std::cos(angle), 0.0f};
    } else {
        // Uniform over the spherical cap within `spread` of the axis.
        const float cosSpread = std::cos(spread);
        const float z = random.Range(cosSpread, 1.0f);
        const float around = random.Range(0.0f, glm::two_pi<float>());
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 u = Perpendicular(axis);
        const glm::vec3 v = glm::cross(axis, u);
        direction = frameRotation * (axis * z + (u * std::cos(around) + v * std::sin(around)) * ring);
    }

    particle.position = glm::vec3(frame * glm::vec4(offset, 1.0f));
    particle.velocity = direction * Draw(random, settings.speed);
    particle.lifetime = std::max(Draw(random, settings.lifetime), 1e-3f);
    particle.startSize = Draw(random, settings.size);
    if (!settings.palette.empty()) {
        const int pick = random.Range(0, static_cast<int>(settings.palette.size()));
        particle.tint = settings.palette[static_cast<std::size_t>(pick)];
    }
    particle.rotation = random.Range(0.0f, 360.0f);
    const float spin = Draw(random, settings.angularSpeed);
    particle.angularVelocity = random.Range(0, 2) == 0 ? spin : -spin;
    UpdateLook(particle);
    particles.push_back(particle);
}

void ParticleEffect::UpdateLook(Particle& particle) const {
    const float lifeFraction = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
    particle.color = particle.tint * glm::mix(settings.startColor, settings.endColor, lifeFraction);
    particle.size = particle.startSize * (1.0f + (settings.endSizeScale - 1.0f) * lifeFraction);
}

} // namespace Engine
