/*
 * Drives an Animator through a real Runtime: a test builds a controller of named states, attaches
 * it to a scene object, and then alternates Play or SetInteger with Step. Steps move the state's
 * time, sample its clip and take transitions, while Play enters a state at once. What happened is
 * read from the animator itself, from the journal that the entry hooks write, and from the times
 * handed to the clip's sampler.
 */
#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::Animator;
using Engine::AnimatorController;
using Engine::AnimatorState;

// Writes down every entry it sees, and sets "IdleRandom" the way the characters' hook does.
class EntryRecorder final : public Engine::StateMachineBehaviour {
public:
    // With the default of -1 the recorder only writes to the journal and leaves the parameter
    // alone. The journal is held by reference and has to outlive every entry.
    explicit EntryRecorder(std::vector<std::string>& journal, int idleValue = -1) : journal(journal), idleValue(idleValue) {}

    void OnStateEnter(Animator& animator, const AnimatorState& state) override {
        journal.push_back(state.name + "@" + std::to_string(animator.GetStateTime()));
        if (idleValue >= 0) {
            animator.SetInteger(Animator::StringToHash("IdleRandom"), idleValue);
        }
    }

private:
    std::vector<std::string>& journal;
    int idleValue;
};

// When samples is given, the clip notes every time it is sampled at. The lambda keeps the bare
// pointer, so the vector has to live as long as the clip can still be played.
std::shared_ptr<Engine::AnimationClip> MakeClip(float length, bool loop, std::vector<float>* samples = nullptr) {
    auto clip = std::make_shared<Engine::AnimationClip>();
    clip->name = "clip";
    clip->length = length;
    clip->loop = loop;
    if (samples) {
        clip->sample = [samples](Animator&, float seconds) { samples->push_back(seconds); };
    }
    return clip;
}

class AnimatorTest : public ::testing::Test {
protected:
    // The animator belongs to its scene object; callers get a reference. Attaching the controller
    // enters no state yet: that takes a Play or, with a default state, the first Step.
    Animator& MakeAnimator(std::shared_ptr<const AnimatorController> controller) {
        auto& object = runtime.GetScene().CreateObject("character");
        auto& animator = object.AddComponent<Animator>();
        animator.SetController(std::move(controller));
        return animator;
    }

    Engine::Runtime runtime{{.seed = 42}};
    std::vector<std::string> journal;
};

TEST(AnimatorHash, IsFnv1aAndTheSameOnEveryBuild) {
    // Fixed values: a parameter hash kept in data or compared across builds must never move.
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    // One round of 32-bit FNV-1a: (2166136261 xor 0x61) * 16777619, modulo 2^32, is 0xe40c292c.
    // The cast is needed because hashes are plain ints, and this one comes out negative.
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    // The right side is put together at run time, so equality rests on the characters and not on a
    // shared literal.
    EXPECT_EQ(Animator::StringToHash("IdleRandom"), Animator::StringToHash(std::string("Idle") + "Random"));
    EXPECT_NE(Animator::StringToHash("IdleRandom"), Animator::StringToHash("idleRandom"));
}

TEST_F(AnimatorTest, EveryEntryCallsTheBehavioursAtTimeZeroEvenForTheSameState) {
    auto controller = std::make_shared<AnimatorController>();
    // The initial 9 differs from the 3 that the hook sets, so the checks can tell which of the two
    // wrote last.
    controller->AddInteger("IdleRandom", 9);
    controller->AddState({.name = "Idle1",
                          .clip = MakeClip(2.0f, true),
                          .behaviours = {std::make_shared<EntryRecorder>(journal, 3),
                                         std::make_shared<EntryRecorder>(journal)}});
    Animator& animator = MakeAnimator(controller);
    EXPECT_EQ(animator.GetInteger(Animator::StringToHash("IdleRandom")), 9) << "the controller's initial value";

    animator.Play("Idle1");
    // One Play gives two lines because the state has two behaviours. The second recorder has no
    // value to set, so the 3 from the first remains.
    EXPECT_EQ(journal, (std::vector<std::string>{"Idle1@0.000000", "Idle1@0.000000"}));
    EXPECT_EQ(animator.GetInteger("IdleRandom"), 3);

    runtime.Step(0.5f);
    EXPECT_FLOAT_EQ(animator.GetStateTime(), 0.5f);
    // Cleared first, so that the 3 read below can only come from the hook running again.
    animator.SetInteger("IdleRandom", 0);
    animator.Play("Idle1");
    // Two more entries, 2 + 2 = 4: playing the state that is already current is a full entry, not
    // a no-op.
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(animator.GetStateTime(), 0.0f);
    EXPECT_EQ(animator.GetInteger("IdleRandom"), 3);
}

TEST_F(AnimatorTest, UnknownStatesAndParametersAreLoggedAndIgnored) {
    Engine::Log::Capture log;
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState({.name = "Idle1", .clip = MakeClip(1.0f, true)});
    Animator& animator = MakeAnimator(controller);
    animator.Play("Idle1");
    runtime.Step(0.25f);

    // A refused Play must not disturb what is running: the state stays and its time is still 0.25,
    // not reset.
    animator.Play("Dance");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "no state \"Dance\" on character"));
    EXPECT_EQ(animator.GetCurrentStateName(), "Idle1");
    EXPECT_FLOAT_EQ(animator.GetStateTime(), 0.25f);

    animator.SetInteger("Mood", 2);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "no integer parameter"));
    // The refused 2 was not stored, and an unknown parameter reads as 0.
    EXPECT_EQ(animator.GetInteger("Mood"), 0);
}

TEST_F(AnimatorTest, TimeAdvancesBySpeedAndLoopsWrap) {
    struct Case {
        const char* what;
        bool loop;
        float speed;
        int frames;
        float expectedTime;
    };
    // Clip of 1 s, frames of 0.25 s.
    const Case cases[] = {
        {"normal speed", true, 1.0f, 3, 0.75f},
        {"half speed", true, 0.5f, 3, 0.375f},
        {"wraps", true, 1.0f, 5, 0.25f},
        {"double speed wraps", true, 2.0f, 3, 0.5f},
        {"held", true, 0.0f, 4, 0.0f},
        {"backwards wraps", true, -1.0f, 1, 0.75f},
        {"once stops at the end", false, 1.0f, 6, 1.0f},
        {"once backwards stops at the start", false, -1.0f, 2, 0.0f},
    };
    // Time after n frames is n * 0.25 * speed, then wrapped or clamped to the clip. Five frames at
    // normal speed give 1.25, which wraps to 0.25; three at double speed give 1.5, so 0.5; one
    // backwards gives -0.25, so 0.75. Without looping, six frames give 1.5, held at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples;
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState({.name = "S", .clip = MakeClip(1.0f, c.loop, &samples)});
        Animator& animator = MakeAnimator(controller);
        animator.SetSpeed(c.speed);
        animator.Play("S");
        for (int i = 0; i < c.frames; ++i) {
            runtime.Step(0.25f);
        }
        EXPECT_FLOAT_EQ(animator.GetStateTime(), c.expectedTime);
        // Sampled on entry and once a frame, at the state's time.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.frames) + 1);
        // The first sample comes from Play itself, before any Step. Sampling goes on at speed 0
        // and after a once clip has ended, hence frames + 1 in every case.
        EXPECT_EQ(samples.front(), 0.0f);
        EXPECT_FLOAT_EQ(samples.back(), c.expectedTime);
        // The clip's lambda points at samples, which goes away with this pass of the loop, so the
        // animator must be gone before a later Step could sample into it.
        animator.GetGameObject().Destroy();
        runtime.Step(0.0f);
    }
}

TEST_F(AnimatorTest, EndOfAOnceClipTakesTheFirstTransitionWhoseConditionHolds) {
    const int idleRandom = Animator::StringToHash("IdleRandom");
    auto controller = std::make_shared<AnimatorController>();
    controller->AddInteger("IdleRandom");
    // Makes a condition that holds while the parameter equals the given value. It looks the
    // parameter up by hash each time it is asked.
    auto when = [idleRandom](int value) {
        return [idleRandom, value](const Animator& a) { return a.GetInteger(idleRandom) == value; };
    };
    controller->AddState({.name = "Clear1",
                          .clip = MakeClip(0.5f, false),
                          .transitions = {{.to = "Idle2", .condition = when(2)}, {.to = "Idle1", .condition = when(1)}}});
    controller->AddState({.name = "Idle1", .clip = MakeClip(1.0f, true),
                          .behaviours = {std::make_shared<EntryRecorder>(journal)}});
    controller->AddState({.name = "Idle2", .clip = MakeClip(1.0f, true),
                          .behaviours = {std::make_shared<EntryRecorder>(journal)}});
    Animator& animator = MakeAnimator(controller);

    animator.SetInteger(idleRandom, 1);
    animator.Play("Clear1");
    runtime.Step(0.25f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Clear1") << "not before the end";
    // 0.25 + 0.25 reaches the clip's 0.5 s, and the transition is taken within that same step.
    runtime.Step(0.25f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Idle1");
    EXPECT_EQ(animator.GetStateTime(), 0.0f);
    // Only the idle states carry a recorder, so Clear1 leaves no line and Idle1 is seen to be
    // entered once.
    EXPECT_EQ(journal, (std::vector<std::string>{"Idle1@0.000000"}));

    // No condition holds: the clip waits at its end until one does.
    animator.SetInteger(idleRandom, 0);
    animator.Play("Clear1");
    // A step twice the clip's length still stops at 0.5: the excess is dropped while the state
    // waits.
    runtime.Step(1.0f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Clear1");
    EXPECT_EQ(animator.GetStateTime(), 0.5f);
    animator.SetInteger(idleRandom, 2);
    // The condition is asked again on later steps, not just when the end is first reached, so a
    // late change still releases the clip.
    runtime.Step(0.1f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Idle2");
}

TEST_F(AnimatorTest, TransitionsAnytimeAndOnEachLoopAndTheDefaultState) {
    auto controller = std::make_shared<AnimatorController>();
    controller->AddInteger("Go");
    const int go = Animator::StringToHash("Go");
    // Wave sets atEnd to false and may interrupt the loop; Stretch leaves it at its default and
    // has to wait for the end of a round.
    controller->AddState({.name = "Idle",
                          .clip = MakeClip(1.0f, true),
                          .transitions = {{.to = "Wave", .atEnd = false,
                                           .condition = [go](const Animator& a) { return a.GetInteger(go) == 1; }},
                                          {.to = "Stretch",
                                           .condition = [go](const Animator& a) { return a.GetInteger(go) == 2; }}}});
    controller->AddState({.name = "Wave", .clip = MakeClip(1.0f, true)});
    controller->AddState({.name = "Stretch", .clip = MakeClip(1.0f, true)});
    controller->SetDefaultState("Idle");
    Animator& animator = MakeAnimator(controller);
    // Naming a default state does not enter it; the first Step does.
    EXPECT_EQ(animator.GetCurrentStateName(), "");

    runtime.Step(0.25f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Idle");

    // An end transition of a looping clip waits for the wrap.
    animator.SetInteger(go, 2);
    // Idle has run for 0.75 s at most, so no wrap has happened and the condition, though true, has
    // to wait.
    runtime.Step(0.5f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Idle");
    // Another 0.5 s brings the clip to its 1 s length, and the wrap lets the transition go.
    runtime.Step(0.5f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Stretch");

    // Any-time transitions go as soon as their condition holds.
    animator.Play("Idle");
    animator.SetInteger(go, 1);
    // 0.1 s into a fresh Idle is far from any wrap, so only the any-time transition can explain
    // the change.
    runtime.Step(0.1f);
    EXPECT_EQ(animator.GetCurrentStateName(), "Wave");
}

} // namespace
