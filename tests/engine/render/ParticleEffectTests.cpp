/*
 * Drives particle effects through known amounts of time and compares counts, positions, velocities
 * and colours with values worked out by hand. The fixture tests build an effect from settings with
 * no random range, start it with Play and read GetParticles afterwards. Time passes in two ways:
 * Step and Advance run the runtime's frames and so obey its clock, while Simulate moves a single
 * effect directly. The last two tests own their runtimes and turn to randomness: which generator
 * an effect draws from, and whether a seed repeats its particles.
 */
#include "engine/core/Runtime.h"
#include "engine/render/Render.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Engine::ParticleEffect;
using Engine::ParticleEffectSettings;

// Fixed lifetimes and speeds make counts and positions exact.
ParticleEffectSettings Plain() {
    ParticleEffectSettings settings;
    // Nothing is emitted at once unless a test asks for it, so a count holds only what that test
    // set up.
    settings.burstCount = 0;
    settings.lifetime = {1.0f, 1.0f};
    settings.speed = {2.0f, 2.0f};
    settings.gravity = glm::vec3(0.0f);
    // Without spread a particle leaves exactly along settings.direction, so its velocity is that
    // direction times 2.
    settings.spreadAngle = 0.0f;
    return settings;
}

class ParticleEffectTest : public ::testing::Test {
protected:
    // Leaves the effect stopped; the test calls Play itself. Each call adds another object to the
    // same scene, so effects made earlier in a test go on running beside the new one.
    ParticleEffect& MakeEffect(const ParticleEffectSettings& settings, glm::vec3 position = glm::vec3(0.0f)) {
        Engine::GameObject& object = runtime.GetScene().CreateObject("Effect");
        object.GetTransform().SetLocalPosition(position);
        auto& effect = object.AddComponent<ParticleEffect>();
        effect.SetSettings(settings);
        return effect;
    }

    Engine::Runtime runtime{{.seed = 42}};
};

TEST_F(ParticleEffectTest, BurstEmitsItsCountInTheFirstFrameUpToTheCap) {
    struct Case {
        int burst;
        int cap;
        std::size_t expected;
    };
    // A burst of 800 with room for 500 is cut to 500, and -5 must count as none instead of
    // wrapping round to a huge size.
    for (const Case& c : std::vector<Case>{{30, 500, 30}, {0, 500, 0}, {800, 500, 500}, {-5, 500, 0}}) {
        ParticleEffectSettings settings = Plain();
        settings.burstCount = c.burst;
        settings.maxParticles = c.cap;
        ParticleEffect& effect = MakeEffect(settings);
        effect.Play();
        EXPECT_TRUE(effect.GetParticles().empty()) << "nothing before the frame runs";
        runtime.Step(0.02f);
        EXPECT_EQ(effect.GetParticles().size(), c.expected) << "burst " << c.burst << " cap " << c.cap;
    }
}

TEST_F(ParticleEffectTest, ParticlesDieAfterTheirLifetimeAndPlayingEnds) {
    ParticleEffectSettings settings = Plain();
    settings.burstCount = 12;
    // The cycle is shorter than the 1 s lifetime, so there is a stretch where emission is over but
    // particles live, which is where IsEmitting and IsPlaying differ.
    settings.duration = 0.5f;
    ParticleEffect& effect = MakeEffect(settings);
    effect.Play();
    runtime.Step(0.1f);
    ASSERT_EQ(effect.GetParticles().size(), 12u);

    runtime.Advance(0.85f, 0.05f);
    EXPECT_EQ(effect.GetParticles().size(), 12u) << "0.85 s old, lifetime 1 s";
    EXPECT_FALSE(effect.IsEmitting()) << "a cycle of 0.5 s without loop has ended";
    EXPECT_TRUE(effect.IsPlaying()) << "while particles live";

    // The burst is now 0.85 + 0.2 = 1.05 s old, past its lifetime, and with emission over nothing
    // keeps the effect playing.
    runtime.Advance(0.2f, 0.05f);
    EXPECT_TRUE(effect.GetParticles().empty());
    EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, StopEndsEmissionAndLetsTheLivingFinish) {
    ParticleEffectSettings settings = Plain();
    settings.rate = 100.0f;
    settings.loop = true;
    ParticleEffect& effect = MakeEffect(settings);
    effect.Play();
    runtime.Advance(0.5f, 0.05f);
    const std::size_t before = effect.GetParticles().size();
    // 100 births a second for 0.5 s make 50; the slack of one allows for rounding when the
    // fractions of a birth are added up over the steps.
    EXPECT_NEAR(static_cast<double>(before), 50.0, 1.0);

    effect.Stop();
    EXPECT_FALSE(effect.IsEmitting());
    runtime.Step(0.05f);
    EXPECT_EQ(effect.GetParticles().size(), before) << "no births after Stop, none old enough to die";
    // A further full second takes even the youngest particle, born just before Stop, past its 1 s
    // lifetime.
    runtime.Advance(1.0f, 0.05f);
    EXPECT_TRUE(effect.GetParticles().empty());

    effect.Play();
    runtime.Advance(0.3f, 0.05f);
    ASSERT_FALSE(effect.GetParticles().empty());
    // With true the living particles go at once, with no frame in between. The Play above also
    // shows that a stopped effect can be started again.
    effect.Stop(true);
    EXPECT_TRUE(effect.GetParticles().empty());
    EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, RateAndBurstsFollowTheCycle) {
    ParticleEffectSettings settings = Plain();
    // Nothing dies within the test, so the particle count equals the number of births.
    settings.lifetime = {100.0f, 100.0f};
    settings.duration = 1.0f;
    settings.rate = 10.0f;
    settings.burstCount = 5;
    // Three extra particles 0.5 s into the cycle, on top of the five from burstCount.
    settings.bursts = {{0.5f, 3}};
    ParticleEffect& effect = MakeEffect(settings);
    effect.Play();
    // Twice the cycle's length, so a second cycle started by mistake would show as more than 5 + 3
    // + 10 = 18.
    runtime.Advance(2.0f, 0.05f);
    EXPECT_EQ(effect.GetParticles().size(), 5u + 3u + 10u) << "one cycle without loop";

    settings.loop = true;
    ParticleEffect& looping = MakeEffect(settings);
    looping.Play();
    // Three cycles in one long step must each fire their bursts.
    looping.Simulate(3.0f);
    // 3 * 18 = 54. The step ends exactly where a fourth cycle would begin, and that cycle's
    // opening burst must not be counted.
    EXPECT_EQ(looping.GetParticles().size(), 3u * (5u + 3u + 10u));
}

TEST_F(ParticleEffectTest, PausedTimeFreezesTheSimulation) {
    ParticleEffectSettings settings = Plain();
    settings.burstCount = 4;
    ParticleEffect& effect = MakeEffect(settings);
    effect.Play();
    runtime.Step(0.1f);
    // Copied by value, since the particle itself may change in the frames that follow.
    const glm::vec3 position = effect.GetParticles().front().position;
    runtime.GetTime().SetPaused(true);
    // Five seconds is far beyond the 1 s lifetime: if any of it reached the effect, the particles
    // would have moved and died.
    runtime.Advance(5.0f, 0.1f);
    ASSERT_EQ(effect.GetParticles().size(), 4u);
    EXPECT_EQ(effect.GetParticles().front().position, position);
}

TEST_F(ParticleEffectTest, MotionColourAndSizeOverLife) {
    ParticleEffectSettings settings = Plain();
    settings.burstCount = 1;
    settings.direction = {1.0f, 0.0f, 0.0f};
    settings.gravity = {0.0f, -10.0f, 0.0f};
    settings.startColor = {1.0f, 0.0f, 0.0f, 1.0f};
    settings.endColor = {0.0f, 0.0f, 1.0f, 0.0f};
    settings.size = {2.0f, 2.0f};
    settings.endSizeScale = 0.5f;
    ParticleEffect& effect = MakeEffect(settings, {5.0f, 1.0f, 0.0f});
    effect.Play();
    // The first step only gives birth; the particle has not aged or moved when it ends.
    effect.Simulate(0.01f);
    ASSERT_EQ(effect.GetParticles().size(), 1u);
    EXPECT_EQ(effect.GetParticles()[0].position, glm::vec3(5.0f, 1.0f, 0.0f)) << "born at the effect's world position";

    // Half of the 1 s life. Velocity gains -10 * 0.5 = -5 in y, x goes from 5 to 5 + 2 * 0.5 = 6,
    // each colour channel is midway, and the size is 2 * 0.75 = 1.5 because the scale runs from 1
    // to 0.5.
    effect.Simulate(0.5f);
    const Engine::Particle& particle = effect.GetParticles()[0];
    EXPECT_NEAR(particle.velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(particle.velocity.y, -5.0f, 1e-5f);
    EXPECT_NEAR(particle.position.x, 6.0f, 1e-5f);
    // How far it falls in one long step depends on the order of integration, so only the direction
    // is checked.
    EXPECT_LT(particle.position.y, 1.0f);
    EXPECT_NEAR(particle.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(particle.color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(particle.color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(particle.size, 1.5f, 1e-4f);
}

TEST_F(ParticleEffectTest, ScreenSpaceParticlesLiveInTheEffectsFrame) {
    ParticleEffectSettings settings = Plain();
    settings.screenSpace = true;
    settings.burstCount = 20;
    settings.spreadAngle = 90.0f;
    // The size is the full width, so births lie up to 500 to either side; zero height keeps y at
    // exactly 0.
    settings.emitterSize = {1000.0f, 0.0f, 0.0f};
    ParticleEffect& effect = MakeEffect(settings, {0.0f, 900.0f, 0.0f});
    effect.Play();
    effect.Simulate(0.01f);
    ASSERT_EQ(effect.GetParticles().size(), 20u);
    for (const Engine::Particle& particle : effect.GetParticles()) {
        EXPECT_EQ(particle.position.y, 0.0f) << "relative to the effect, not its place on the canvas";
        EXPECT_LE(std::abs(particle.position.x), 500.0f);
        EXPECT_EQ(particle.velocity.z, 0.0f) << "flat on the screen";
        EXPECT_GE(particle.velocity.y, -1e-4f) << "within 90 degrees of up";
    }
}

// The game's stages come from the engine's generator; an effect that drew from it would change
// every stage after a clear.
TEST(ParticleEffectRandom, NeverDrawsFromTheEnginesGenerator) {
    // Runs the same second with or without an effect and returns the engine generator's next eight
    // numbers. A single number taken by the effect would shift them all.
    auto engineDrawsAfter = [](bool withEffect) {
        Engine::Runtime runtime({.seed = 7});
        if (withEffect) {
            auto& effect = runtime.GetScene().CreateObject("Effect").AddComponent<ParticleEffect>();
            ParticleEffectSettings settings;
            settings.rate = 200.0f;
            settings.loop = true;
            // The palette and the range of angular speeds give the effect random choices to make.
            settings.palette = {glm::vec4(1.0f), glm::vec4(0.5f)};
            settings.angularSpeed = {10.0f, 90.0f};
            effect.SetSettings(settings);
            effect.Play();
        }
        runtime.Advance(1.0f);
        std::vector<int> draws;
        for (int i = 0; i < 8; ++i) {
            draws.push_back(runtime.GetRandom().Range(0, 1000));
        }
        return draws;
    };
    EXPECT_EQ(engineDrawsAfter(true), engineDrawsAfter(false));
}

TEST(ParticleEffectRandom, SameSeedSameParticles) {
    Engine::Runtime runtime({.seed = 7});
    ParticleEffectSettings settings;
    settings.seed = 1234;
    // The spread makes the directions random; without it the velocities would say little about the
    // seed.
    settings.spreadAngle = 60.0f;
    std::vector<std::vector<glm::vec3>> runs;
    for (int i = 0; i < 2; ++i) {
        // Both runs share one runtime, so the second must repeat the first whatever came before
        // it.
        auto& effect = runtime.GetScene().CreateObject("Effect").AddComponent<ParticleEffect>();
        effect.SetSettings(settings);
        effect.Play();
        effect.Simulate(0.25f);
        std::vector<glm::vec3> velocities;
        for (const Engine::Particle& particle : effect.GetParticles()) {
            velocities.push_back(particle.velocity);
        }
        runs.push_back(velocities);
    }
    // Two empty lists would also compare equal, so the count is checked first; 30 is what the
    // default settings give.
    ASSERT_EQ(runs[0].size(), 30u);
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
