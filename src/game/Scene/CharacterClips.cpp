#include "game/Scene/CharacterClips.h"

#include "engine/core/GameObject.h"
#include "game/Common/RandomBehaviour.h"
#include "game/Scene/CharacterRig.h"

#include <algorithm>
#include <array>
#include <cmath>

// Index of this file
// [SECTION] Curves
// [SECTION] Idles
// [SECTION] Cheers
// [SECTION] Miss
// [SECTION] Controller

namespace Scene {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Curves
//-----------------------------------------------------------------------------
// Every idle and cheer starts and ends at the rest pose, so a state change never pops a
// limb: loops use whole periods, one-shots fade their motion in and out.

constexpr float Tau = 6.28318530718f;

using PoseFunction = void (*)(float seconds, CharacterPose& pose);

float Wave(float seconds, float period) { return std::sin(Tau * seconds / period); }

// 0 at whole phases, 1 half-way: one smooth there-and-back per unit of phase.
float Pulse(float phase) { return 0.5f - 0.5f * std::cos(Tau * phase); }

float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// 0 before `from`, 1 after `to`, smooth between.
float Ramp(float seconds, float from, float to) { return Smooth((seconds - from) / (to - from)); }

// 1 inside [from, to], fading over `fade` seconds at both ends.
float Window(float seconds, float from, float to, float fade) {
    return Ramp(seconds, from, from + fade) * (1.0f - Ramp(seconds, to - fade, to));
}

// A ballistic hop: 0 outside [from, to], a parabola peaking at 1 half-way.
float Arc(float seconds, float from, float to) {
    float u = (seconds - from) / (to - from);
    return (u <= 0.0f || u >= 1.0f) ? 0.0f : 4.0f * u * (1.0f - u);
}

// Squash (positive) or stretch (negative) of the whole figure about its feet.
void Squash(CharacterPose& pose, float amount) {
    pose[Part::Figure].scale *= glm::vec3(1.0f + 0.5f * amount, 1.0f - amount, 1.0f + 0.5f * amount);
}

// Crouch, take off at `takeOff`, stretch through the air, land at `landing` with a squash.
void Leap(CharacterPose& pose, float seconds, float takeOff, float landing, float height) {
    Squash(pose, 0.15f * Arc(seconds, 0.0f, takeOff + 0.05f) - 0.06f * Arc(seconds, takeOff, landing) +
                     0.18f * Arc(seconds, landing, landing + 0.3f));
    pose[Part::Figure].position.y += height * Arc(seconds, takeOff, landing);
}

// Hip height above the feet: flips and tumbles turn about it, not about the toes.
constexpr glm::vec3 CentreOfMass{0.0f, 1.3f, 0.0f};

void TurnFigureAboutCentre(CharacterPose& pose, glm::vec3 eulerDegrees) {
    PartPose& figure = pose[Part::Figure];
    figure.euler += eulerDegrees;
    figure.position += CentreOfMass - Engine::Transform::EulerToQuat(figure.euler) * CentreOfMass;
}

// Arms hang down; positive Z swings the right arm out to the side (and up past 90), the
// left arm mirrors it with negative Z. Negative X swings an arm forward.
void RaiseArms(CharacterPose& pose, float degrees) {
    pose[Part::ArmL].euler.z -= degrees;
    pose[Part::ArmR].euler.z += degrees;
}

// A breath every `period`; a whole number of breaths must fit into the clip.
void Breathe(CharacterPose& pose, float seconds, float period, float depth = 1.0f) {
    float breath = Pulse(seconds / period) * depth;
    pose[Part::Body].position.y += 0.025f * breath;
    pose[Part::Body].scale *= glm::vec3(1.0f + 0.015f * breath, 1.0f + 0.03f * breath, 1.0f + 0.015f * breath);
    RaiseArms(pose, 3.0f * breath);
}

// Tails wag, antennas wobble and ears flick once a cycle; bodies without them ignore it.
void Fidget(CharacterPose& pose, float seconds, float length, float liveliness) {
    float wagCycles = std::max(1.0f, std::round(length * (0.8f + 1.2f * liveliness)));
    pose[Part::Tail].euler.y += (12.0f + 18.0f * liveliness) * Wave(seconds, length / wagCycles);
    pose[Part::Antenna].euler.z += (5.0f + 10.0f * liveliness) * Wave(seconds, length / (2.0f * wagCycles));
    float flick = Arc(seconds, 0.55f * length, 0.55f * length + 0.22f);
    pose[Part::EarL].euler.z += 14.0f * flick;
    pose[Part::EarR].euler.z -= 14.0f * flick;
}

//-----------------------------------------------------------------------------
// [SECTION] Idles
//-----------------------------------------------------------------------------

constexpr float Idle1Length = 3.0f;
void IdleBreathe(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle1Length, 1.6f);
    float breath = Pulse(t / Idle1Length);
    pose[Part::Body].euler.x -= 2.0f * breath;
    pose[Part::Head].euler.x -= 4.0f * breath;
    Fidget(pose, t, Idle1Length, 0.0f);
}

constexpr float Idle2Length = 3.2f;
void IdleHeadTilt(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle2Length / 2.0f);
    float tilt = 14.0f * Wave(t, Idle2Length);
    pose[Part::Head].euler.z += tilt;
    pose[Part::Head].euler.x += 4.0f * Pulse(2.0f * t / Idle2Length);
    pose[Part::Body].euler.z -= 0.25f * tilt;
    pose[Part::EarL].euler.z += 0.5f * tilt;
    pose[Part::EarR].euler.z += 0.5f * tilt;
    Fidget(pose, t, Idle2Length, 0.1f);
}

constexpr float Idle3Length = 4.0f;
void IdleLookAround(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle3Length / 2.0f);
    float look = 40.0f * Wave(t, Idle3Length);
    pose[Part::Head].euler.y += look;
    pose[Part::Head].euler.x += 5.0f * Pulse(2.0f * t / Idle3Length);
    pose[Part::Body].euler.y += 0.25f * look;
    Fidget(pose, t, Idle3Length, 0.2f);
}

constexpr float Idle4Length = 2.4f;
void IdleTapFoot(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle4Length);
    float lift = Pulse(4.0f * t / Idle4Length);
    // Right foot forward and up, weight onto the left.
    pose[Part::LegR].euler.x -= 14.0f * lift;
    pose[Part::LegR].euler.z += 3.0f * lift;
    pose[Part::Body].euler.z += 2.5f * lift;
    pose[Part::Head].euler.x += 5.0f * lift;
    pose[Part::ArmR].euler.x -= 6.0f * lift;
    Fidget(pose, t, Idle4Length, 0.2f);
}

constexpr float Idle5Length = 2.8f;
void IdleArmsSwing(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle5Length);
    float swing = Wave(t, Idle5Length / 2.0f);
    pose[Part::ArmL].euler.x += 28.0f * swing;
    pose[Part::ArmR].euler.x -= 28.0f * swing;
    pose[Part::Body].euler.y += 7.0f * swing;
    pose[Part::Head].euler.y -= 5.0f * swing;
    pose[Part::Figure].position.y += 0.03f * Pulse(4.0f * t / Idle5Length);
    Fidget(pose, t, Idle5Length, 0.3f);
}

constexpr float Idle6Length = 2.0f;
void IdleBob(float t, CharacterPose& pose) {
    float bob = Pulse(2.0f * t / Idle6Length);
    Squash(pose, 0.06f * bob);
    pose[Part::Head].euler.x += 5.0f * bob;
    pose[Part::Head].euler.z += 6.0f * Wave(t, Idle6Length);
    RaiseArms(pose, 10.0f * bob);
    Fidget(pose, t, Idle6Length, 0.4f);
}

constexpr float Idle7Length = 3.6f;
void IdleStretch(float t, CharacterPose& pose) {
    float reach = Ramp(t, 0.3f, 1.3f) * (1.0f - Ramp(t, 2.4f, 3.4f));
    RaiseArms(pose, 150.0f * reach);
    pose[Part::Body].scale.y *= 1.0f + 0.05f * reach;
    pose[Part::Head].euler.x -= 14.0f * reach;
    // Up on the toes at full reach.
    pose[Part::Figure].position.y += 0.06f * reach;
    Fidget(pose, t, Idle7Length, 0.1f);
}

constexpr float Idle8Length = 3.0f;
void IdleRock(float t, CharacterPose& pose) {
    Breathe(pose, t, Idle8Length / 2.0f);
    float rock = Wave(t, Idle8Length);
    pose[Part::Figure].euler.z += 4.0f * rock;
    pose[Part::Head].euler.z -= 7.0f * rock;
    // Arms hang, so they lean against the rock.
    pose[Part::ArmL].euler.z -= 5.0f * rock;
    pose[Part::ArmR].euler.z -= 5.0f * rock;
    Fidget(pose, t, Idle8Length, 0.3f);
}

//-----------------------------------------------------------------------------
// [SECTION] Cheers
//-----------------------------------------------------------------------------

constexpr float Clear1Length = 2.0f;
void ClearWave(float t, CharacterPose& pose) {
    float up = Ramp(t, 0.0f, 0.25f) * (1.0f - Ramp(t, 1.65f, 2.0f));
    float wave = Wave(t, 1.0f / 3.0f) * up;
    RaiseArms(pose, 155.0f * up);
    pose[Part::ArmL].euler.z += 18.0f * wave;
    pose[Part::ArmR].euler.z += 18.0f * wave;
    pose[Part::Body].euler.z += 4.0f * wave;
    pose[Part::Head].euler.x -= 10.0f * up;
    pose[Part::Head].euler.z += 6.0f * wave;
    pose[Part::Figure].position.y += 0.15f * std::abs(Wave(t, 1.0f / 0.75f)) * up;
    Fidget(pose, t, Clear1Length, 0.6f);
}

constexpr float Clear2Length = 2.0f;
void ClearClap(float t, CharacterPose& pose) {
    float up = Ramp(t, 0.0f, 0.2f) * (1.0f - Ramp(t, 1.7f, 2.0f));
    // Three claps a second, hands meeting in front of the chest.
    float clap = Pulse(3.0f * t) * up;
    pose[Part::ArmL].euler.x -= 75.0f * up;
    pose[Part::ArmR].euler.x -= 75.0f * up;
    pose[Part::ArmL].euler.y += 10.0f * up + 26.0f * clap;
    pose[Part::ArmR].euler.y -= 10.0f * up + 26.0f * clap;
    pose[Part::Head].euler.x += 6.0f * clap;
    pose[Part::Figure].position.y += 0.05f * clap;
    Fidget(pose, t, Clear2Length, 0.6f);
}

constexpr float Clear3Length = 1.6f;
void ClearJump(float t, CharacterPose& pose) {
    Leap(pose, t, 0.25f, 0.85f, 1.2f);
    float air = Ramp(t, 0.2f, 0.4f) * (1.0f - Ramp(t, 0.9f, 1.3f));
    RaiseArms(pose, 160.0f * air);
    pose[Part::LegL].euler.x += 15.0f * air;
    pose[Part::LegR].euler.x -= 15.0f * air;
    pose[Part::Head].euler.x -= 10.0f * air;
    Fidget(pose, t, Clear3Length, 0.7f);
}

constexpr float Clear4Length = 2.0f;
void ClearFistPump(float t, CharacterPose& pose) {
    float up = Ramp(t, 0.0f, 0.25f) * (1.0f - Ramp(t, 1.6f, 2.0f));
    // Three pumps between 0.25 s and 1.6 s.
    float pump = (t > 0.25f && t < 1.6f) ? Pulse((t - 0.25f) / 0.45f) : 0.0f;
    pose[Part::ArmR].euler.z += 135.0f * up + 35.0f * pump;
    pose[Part::ArmL].euler.z -= 20.0f * up;
    pose[Part::Body].euler.z -= 5.0f * up;
    pose[Part::Figure].position.y += 0.12f * pump;
    pose[Part::Head].euler.x -= 8.0f * pump;
    Fidget(pose, t, Clear4Length, 0.6f);
}

constexpr float Clear5Length = 1.8f;
void ClearSpinJump(float t, CharacterPose& pose) {
    Leap(pose, t, 0.25f, 1.05f, 1.4f);
    pose[Part::Figure].euler.y += 360.0f * Smooth((t - 0.25f) / 0.8f);
    float out = Ramp(t, 0.2f, 0.35f) * (1.0f - Ramp(t, 1.1f, 1.5f));
    RaiseArms(pose, 95.0f * out);
    pose[Part::Head].euler.x -= 8.0f * out;
    Fidget(pose, t, Clear5Length, 1.0f);
}

constexpr float Clear6Length = 2.4f;
void ClearHop(float t, CharacterPose& pose) {
    float on = Ramp(t, 0.0f, 0.25f) * (1.0f - Ramp(t, 2.05f, 2.4f));
    // Left foot tucked up behind; four hops on the right.
    pose[Part::LegL].euler.x += 60.0f * on;
    float hopPhase = (t - 0.3f) / 0.45f;
    if (hopPhase > 0.0f && hopPhase < 4.0f) {
        float u = hopPhase - std::floor(hopPhase);
        pose[Part::Figure].position.y += 0.45f * 4.0f * u * (1.0f - u) * on;
    }
    pose[Part::Figure].euler.z += 4.0f * Wave(t - 0.3f, 0.9f) * on;
    pose[Part::ArmL].euler.z -= (70.0f + 15.0f * Wave(t, 0.45f)) * on;
    pose[Part::ArmR].euler.z += (70.0f + 15.0f * Wave(t + 0.1f, 0.45f)) * on;
    pose[Part::Body].euler.z -= 5.0f * on;
    pose[Part::Head].euler.z += 8.0f * Wave(t, 0.9f) * on;
    Fidget(pose, t, Clear6Length, 1.0f);
}

constexpr float Clear7Length = 1.9f;
void ClearBackflip(float t, CharacterPose& pose) {
    Leap(pose, t, 0.25f, 1.15f, 1.9f);
    // Negative X tips the head backwards.
    TurnFigureAboutCentre(pose, {-360.0f * Smooth((t - 0.3f) / 0.8f), 0.0f, 0.0f});
    float tuck = Window(t, 0.25f, 1.15f, 0.15f);
    RaiseArms(pose, 150.0f * tuck + 80.0f * Window(t, 1.1f, 1.9f, 0.25f));
    pose[Part::LegL].euler.x -= 35.0f * tuck;
    pose[Part::LegR].euler.x -= 35.0f * tuck;
    Fidget(pose, t, Clear7Length, 1.0f);
}

constexpr float Clear8Length = 3.2f;
void ClearDance(float t, CharacterPose& pose) {
    float on = Ramp(t, 0.0f, 0.3f) * (1.0f - Ramp(t, 2.85f, 3.2f));
    // A beat every 0.4 s; a sway every two beats.
    float beat = Pulse(t / 0.4f) * on;
    float sway = Wave(t, 0.8f) * on;
    pose[Part::Figure].position.y += 0.12f * beat;
    pose[Part::Figure].euler.y += 25.0f * sway;
    pose[Part::Body].euler.z += 8.0f * sway;
    // Disco: one arm points up while the other points down and across.
    pose[Part::ArmR].euler.z += 90.0f * on + 70.0f * sway;
    pose[Part::ArmL].euler.z -= 90.0f * on - 70.0f * sway;
    pose[Part::Head].euler.z -= 10.0f * sway;
    pose[Part::Head].euler.x += 6.0f * beat;
    pose[Part::LegL].euler.z -= 12.0f * std::max(sway, 0.0f);
    pose[Part::LegR].euler.z += 12.0f * std::max(-sway, 0.0f);
    Fidget(pose, t, Clear8Length, 1.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Miss
//-----------------------------------------------------------------------------

// Flails while the blast throws the body about, then goes limp in a dazed sprawl that the
// state holds until the next stage.
constexpr float MissLength = 1.6f;
void MissFlail(float t, CharacterPose& pose) {
    float sprawl = Ramp(t, 0.0f, 0.35f);
    float flail = 1.0f - Ramp(t, 0.9f, 1.5f);
    pose[Part::ArmL].euler.z -= 120.0f * sprawl - 40.0f * flail * Wave(t, 1.0f / 4.5f);
    pose[Part::ArmR].euler.z += 120.0f * sprawl + 40.0f * flail * Wave(t + 0.1f, 1.0f / 4.1f);
    pose[Part::ArmL].euler.x += 50.0f * flail * Wave(t + 0.2f, 1.0f / 3.7f);
    pose[Part::ArmR].euler.x += 50.0f * flail * Wave(t, 1.0f / 3.3f);
    pose[Part::LegL].euler.x += 35.0f * flail * Wave(t, 0.2f);
    pose[Part::LegR].euler.x -= 35.0f * flail * Wave(t, 0.2f);
    pose[Part::LegL].euler.z -= 22.0f * sprawl;
    pose[Part::LegR].euler.z += 22.0f * sprawl;
    // Dizzy: the head circles while flailing and ends lolling to one side.
    pose[Part::Head].euler.z += 20.0f * sprawl + 15.0f * flail * Wave(t, 0.4f);
    pose[Part::Head].euler.x += -10.0f * sprawl + 12.0f * flail * Wave(t + 0.1f, 0.4f);
    pose[Part::Body].euler.x -= 15.0f * sprawl;
    pose[Part::EarL].euler.z += 35.0f * sprawl;
    pose[Part::EarR].euler.z -= 35.0f * sprawl;
    pose[Part::Antenna].euler.z += 40.0f * sprawl;
    pose[Part::Tail].euler.x += 40.0f * sprawl;
}

//-----------------------------------------------------------------------------
// [SECTION] Controller
//-----------------------------------------------------------------------------

struct ClipDefinition {
    PoseFunction pose;
    float length;
};

constexpr std::array<ClipDefinition, IdleVariationCount> Idles{{
    {IdleBreathe, Idle1Length},
    {IdleHeadTilt, Idle2Length},
    {IdleLookAround, Idle3Length},
    {IdleTapFoot, Idle4Length},
    {IdleArmsSwing, Idle5Length},
    {IdleBob, Idle6Length},
    {IdleStretch, Idle7Length},
    {IdleRock, Idle8Length},
}};

constexpr std::array<ClipDefinition, ClearVariationCount> Clears{{
    {ClearWave, Clear1Length},
    {ClearClap, Clear2Length},
    {ClearJump, Clear3Length},
    {ClearFistPump, Clear4Length},
    {ClearSpinJump, Clear5Length},
    {ClearHop, Clear6Length},
    {ClearBackflip, Clear7Length},
    {ClearDance, Clear8Length},
}};

// Values "IdleRandom" takes: the randomiser draws 0..4.
constexpr int IdleRandomValues = 5;

std::shared_ptr<const Engine::AnimationClip> MakeClip(std::string name, ClipDefinition definition, bool loop) {
    auto clip = std::make_shared<Engine::AnimationClip>();
    clip->name = std::move(name);
    clip->length = definition.length;
    clip->loop = loop;
    clip->sample = [definition](Engine::Animator& animator, float seconds) {
        auto* rig = animator.GetGameObject().GetComponent<CharacterRig>();
        if (!rig) {
            return;
        }
        CharacterPose pose;
        definition.pose(std::clamp(seconds, 0.0f, definition.length), pose);
        rig->Apply(pose);
    };
    return clip;
}

// At the end of a cycle: one transition per value of "IdleRandom", then a catch-all so an
// out-of-range value still moves on.
std::vector<Engine::AnimatorTransition> IdleExits(int from) {
    static const int idleRandomHash = Engine::Animator::StringToHash(IdleRandomParameter);
    std::vector<Engine::AnimatorTransition> exits;
    for (int value = 0; value < IdleRandomValues; ++value) {
        exits.push_back({.to = IdleStateName(NextIdleVariation(from, value)),
                         .atEnd = true,
                         .condition = [value](const Engine::Animator& animator) {
                             return animator.GetInteger(idleRandomHash) == value;
                         }});
    }
    exits.push_back({.to = IdleStateName(NextIdleVariation(from, 0)), .atEnd = true, .condition = nullptr});
    return exits;
}

std::shared_ptr<const Engine::AnimatorController> BuildController() {
    auto controller = std::make_shared<Engine::AnimatorController>();
    controller->AddInteger(std::string(IdleRandomParameter), 0);
    auto randomiser = std::make_shared<Common::RandomBehaviour>();
    for (int variation = 1; variation <= IdleVariationCount; ++variation) {
        Engine::AnimatorState state;
        state.name = IdleStateName(variation);
        state.clip = MakeClip(state.name, Idles[variation - 1], true);
        state.behaviours.push_back(randomiser);
        state.transitions = IdleExits(variation);
        controller->AddState(std::move(state));
    }
    // Cheers draw too, so the idle they fall back into is a fresh pick rather than whatever
    // the idle before them drew.
    for (int variation = 1; variation <= ClearVariationCount; ++variation) {
        Engine::AnimatorState state;
        state.name = ClearStateName(variation);
        state.clip = MakeClip(state.name, Clears[variation - 1], false);
        state.behaviours.push_back(randomiser);
        state.transitions = IdleExits(variation);
        controller->AddState(std::move(state));
    }
    Engine::AnimatorState miss;
    miss.name = std::string(MissState);
    miss.clip = MakeClip(miss.name, {MissFlail, MissLength}, false);
    controller->AddState(std::move(miss));
    controller->SetDefaultState(IdleStateName(1));
    return controller;
}

} // namespace

std::string IdleStateName(int variation) { return "Idle" + std::to_string(variation); }

std::string ClearStateName(int variation) { return "Clear" + std::to_string(variation); }

int NextIdleVariation(int from, int idleRandom) {
    if (idleRandom < 0 || idleRandom >= IdleRandomValues) {
        idleRandom = 0;
    }
    int fromIndex = std::clamp(from, 1, IdleVariationCount) - 1;
    return (fromIndex + idleRandom + 1) % IdleVariationCount + 1;
}

std::shared_ptr<const Engine::AnimatorController> GetCharacterController() {
    static const std::shared_ptr<const Engine::AnimatorController> controller = BuildController();
    return controller;
}

} // namespace Scene
