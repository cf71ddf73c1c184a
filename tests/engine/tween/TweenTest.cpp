/*
 * Drives tweens and sequences through a headless clock and checks where the animated values stand
 * after chosen amounts of time. A test starts a tween on a transform, steps the runtime by hand,
 * then reads the transform back, so the expected numbers follow from the elapsed time and the
 * easing curve. Much of the suite uses the fixture's shared runtime and its one object;
 * table-driven tests build a fresh runtime per case so that nothing carries over. Callbacks write
 * into locals captured by reference, which therefore have to outlive the steps that fire them.
 */
#include "support/ClockFixture.h"

#include "engine/log/Log.h"
#include "engine/tween/Tween.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace SchedulerTests {
namespace {

using Engine::Ease;
using Engine::RotateMode;
using Engine::Transform;
namespace Tween = Engine::Tween;

// Orientations compare as rotations: q and -q are the same pose.
::testing::AssertionResult SameRotation(glm::quat actual, glm::quat expected) {
    // The dot product of unit quaternions is the cosine of half the angle between them, so the
    // 0.99999 limit accepts poses up to about half a degree apart. Without normalizing, a
    // quaternion of the wrong length would distort that angle.
    const float dot = std::abs(glm::dot(glm::normalize(actual), glm::normalize(expected)));
    if (dot > 0.99999f) {
        return ::testing::AssertionSuccess();
    }
    // Euler angles serve the failure message alone. They cannot decide the result, because
    // different triples can describe one rotation.
    const glm::vec3 euler = Transform::QuatToEuler(actual);
    const glm::vec3 wanted = Transform::QuatToEuler(expected);
    return ::testing::AssertionFailure() << "euler (" << euler.x << ", " << euler.y << ", " << euler.z << "), expected ("
                                         << wanted.x << ", " << wanted.y << ", " << wanted.z << ")";
}

::testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected) {
    // Each component has its own strict limit of 1e-4. A NaN fails too, since a comparison with it
    // is false.
    if (glm::all(glm::lessThan(glm::abs(actual - expected), glm::vec3(1e-4f)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class TweenTest : public RuntimeTest {
protected:
    // Bound while the fixture is constructed, after the base class has set up object, so each test
    // starts with its own pose.
    Transform& pose = object.GetTransform();
    // Belongs to the shared runtime. Tests that build a local runtime have to ask that one for its
    // tweens instead.
    Engine::TweenManager& Tweens() { return runtime.GetTweens(); }
};

TEST_F(TweenTest, EachKindEndsOnItsTargetValueAndIsOutQuadByDefault) {
    struct Case {
        // start works in two stages: calling it creates the tween, and the function it returns
        // reads the animated value later. The reader holds references to the transform and the
        // float, so both must still exist when it is called.
        const char* name;
        // Starts the tween (1 s, default ease) and returns a reading of its value.
        std::function<std::function<glm::vec3()>(Transform& pose, float& value)> start;
        glm::vec3 from;
        glm::vec3 to;
    };
    const std::vector<Case> cases = {
        {"local move",
         [](Transform& p, float&) {
             Tween::LocalMove(p, {2.0f, 4.0f, -8.0f}, 1.0f);
             return [&p] { return p.GetLocalPosition(); };
         },
         {0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, -8.0f}},
        {"world move under a moved parent",
         [](Transform& p, float&) {
             // The parent moves before the tween starts, so the child begins at world x = 10. The
             // target is a world position too: at half time x is 10 + 2 * 0.75 = 11.5, which a
             // tween that confused local and world space would miss.
             p.GetParent()->SetLocalPosition({10.0f, 0.0f, 0.0f});
             Tween::Move(p, {12.0f, 4.0f, 0.0f}, 1.0f);
             return [&p] { return p.GetPosition(); };
         },
         {10.0f, 0.0f, 0.0f}, {12.0f, 4.0f, 0.0f}},
        {"scale",
         [](Transform& p, float&) {
             // z shrinks while x and y grow: at half time it is 1 - 0.75 = 0.25, and x is 1 + 2 *
             // 0.75 = 2.5.
             Tween::Scale(p, {3.0f, 3.0f, 0.0f}, 1.0f);
             return [&p] { return p.GetLocalScale(); };
         },
         {1.0f, 1.0f, 1.0f}, {3.0f, 3.0f, 0.0f}},
        {"float (a fade)",
         [](Transform& p, float& v) {
             // Takes its start value as an argument and hands each new value to the setter, where
             // the other kinds read their start from the transform.
             Tween::Float(p, 1.0f, 0.0f, 1.0f, [&v](float x) { v = x; });
             return [&v] { return glm::vec3(v); };
         },
         glm::vec3(1.0f), glm::vec3(0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A runtime per case keeps the ActiveCount check below about this one tween.
        Engine::Runtime local({.seed = 1});
        // Target needs a parent in every case because the world move case dereferences
        // GetParent().
        Transform& target = local.GetScene().CreateObject("Parent").CreateChild("Target").GetTransform();
        float value = 1.0f;
        const auto read = c.start(target, value);
        local.Step(0.5f);
        // Out-quad: three quarters of the way at half time.
        EXPECT_TRUE(Near(read(), c.from + (c.to - c.from) * 0.75f));
        // Two halves add up to exactly 1 in binary floating point, so no rounding blurs the end of
        // the tween here.
        local.Step(0.5f);
        EXPECT_TRUE(Near(read(), c.to));
        // A finished tween must be gone in the same frame, not one frame later.
        EXPECT_EQ(local.GetTweens().ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, CompletesInTheFrameThatReachesItsDuration) {
    // 0.2 s is 10, 6, 4 or 2 of these frames. Such fractions have no exact float form, so the
    // summed frame times may miss 0.2 by a rounding error, and the tween still has to complete
    // without an extra frame.
    for (const float frame : {0.02f, 1.0f / 30.0f, 0.05f, 0.1f}) {
        SCOPED_TRACE(frame);
        Engine::Runtime local({.seed = 1});
        Transform& target = local.GetScene().CreateObject("Target").GetTransform();
        bool completed = false;
        // The callback and the final position are checked separately: a tween that stops just
        // short of its target fails the second check even if it reports completion.
        Tween::LocalMove(target, {1.0f, 0.0f, 0.0f}, 0.2f).OnComplete([&] { completed = true; });
        local.Advance(0.2f, frame);
        EXPECT_TRUE(completed);
        EXPECT_TRUE(Near(target.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    }
}

TEST_F(TweenTest, EasingCurves) {
    struct Case {
        Ease ease;
        float half;
    };
    // The middle tells the curves apart, since they share both ends. OutQuad gives 1 - 0.5 * 0.5 =
    // 0.75 and InQuad 0.5 * 0.5 = 0.25, while the in-out curves are symmetric about 0.5. OutBack
    // overshoots: 1 - 2.70158 * 0.125 + 1.70158 * 0.25 = 1.0876975, so eased values must not be
    // clamped to 1.
    for (const Case& c : {Case{Ease::Linear, 0.5f}, Case{Ease::OutQuad, 0.75f}, Case{Ease::InQuad, 0.25f},
                          Case{Ease::InOutQuad, 0.5f}, Case{Ease::InOutSine, 0.5f}, Case{Ease::OutBack, 1.0876975f}}) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_FLOAT_EQ(Engine::ApplyEase(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(Engine::ApplyEase(c.ease, 0.5f), c.half, 1e-6f);
        EXPECT_FLOAT_EQ(Engine::ApplyEase(c.ease, 1.0f), 1.0f);
    }
}

TEST_F(TweenTest, RotationModes) {
    struct Case {
        const char* name;
        glm::vec3 from;
        glm::vec3 to;
        RotateMode mode;
        glm::quat atHalf;
    };
    const auto euler = [](float x, float y, float z) { return Transform::EulerToQuat({x, y, z}); };
    // From 170 to -170 the short way is 20 degrees through 180, but going through the angles is
    // -340 degrees, whose middle is 0. In the -90 case, a start read back as 270 would swing y
    // from 270 to -90 and pass 90 at half time instead of holding still.
    const std::vector<Case> cases = {
        {"fast takes the short way across 180", {0, 170, 0}, {0, -170, 0}, RotateMode::Fast, euler(0, 180, 0)},
        {"beyond 360 goes through the angles", {0, 170, 0}, {0, -170, 0}, RotateMode::FastBeyond360, euler(0, 0, 0)},
        {"fast: a full turn is no turn", {0, 0, 0}, {0, 0, 360}, RotateMode::Fast, euler(0, 0, 0)},
        {"beyond 360: a full turn", {0, 0, 0}, {0, 0, 360}, RotateMode::FastBeyond360, euler(0, 0, 180)},
        {"beyond 360 reads -90 back as -90, not 270", {63.5f, -90, 0}, {63.5f, -90, 180}, RotateMode::FastBeyond360,
         euler(63.5f, -90, 90)},
        {"fast between tilted poses is a slerp", {30, 0, 0}, {30, 90, 0}, RotateMode::Fast,
         glm::slerp(euler(30, 0, 0), euler(30, 90, 0), 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Runtime local({.seed = 1});
        Transform& target = local.GetScene().CreateObject("Target").GetTransform();
        target.SetLocalEulerAngles(c.from);
        // Linear easing makes half the time half the angle, so atHalf can be written down
        // directly.
        Tween::LocalRotate(target, c.to, 1.0f, c.mode).SetEase(Ease::Linear);
        local.Step(0.5f);
        EXPECT_TRUE(SameRotation(target.GetLocalRotation(), c.atHalf));
        local.Step(0.5f);
        // Compared as rotations, so a target of 360 degrees matches the identity pose in both
        // modes.
        EXPECT_TRUE(SameRotation(target.GetLocalRotation(), Transform::EulerToQuat(c.to)));
    }
}

TEST_F(TweenTest, EndlessFullTurnKeepsSpinning) {
    const glm::vec3 start{63.5f, -90.0f, 0.0f};
    pose.SetLocalEulerAngles(start);
    // 360 degrees in 2 s is 180 degrees a second. Because the end pose equals the start pose, the
    // jump back at each Restart does not show.
    Engine::TweenHandle spin = Tween::LocalRotate(pose, start + glm::vec3(0, 0, 360), 2.0f, RotateMode::FastBeyond360)
                                   .SetEase(Ease::Linear)
                                   .SetLoops(-1, Engine::LoopType::Restart);
    runtime.Step(1.0f);
    EXPECT_TRUE(SameRotation(pose.GetLocalRotation(), Transform::EulerToQuat({63.5f, -90.0f, 180.0f})));
    // Lands exactly on the loop boundary: the turn is complete, the pose is the start again, and
    // the handle must remain active.
    runtime.Step(1.0f);
    EXPECT_TRUE(SameRotation(pose.GetLocalRotation(), Transform::EulerToQuat(start)));
    EXPECT_TRUE(spin.IsActive());
    runtime.Step(0.5f);
    EXPECT_TRUE(SameRotation(pose.GetLocalRotation(), Transform::EulerToQuat({63.5f, -90.0f, 90.0f})));
    // Many turns later, in ordinary frames, it is still going and still on its axis.
    runtime.Advance(99.5f);
    // 2.5 s plus 99.5 s makes 102 s, or 51 turns. The tilt around x is what would reveal error
    // piling up from loop to loop, so that is the angle checked.
    EXPECT_TRUE(spin.IsActive());
    EXPECT_NEAR(Transform::QuatToEuler(pose.GetLocalRotation()).x, 63.5f, 0.01f);
}

TEST_F(TweenTest, KillTweensOfLeavesTheTargetWhereItWas) {
    Transform& other = runtime.GetScene().CreateObject("Other").GetTransform();
    bool completed = false;
    // Two tweens share pose as their target and a third drives other, so the kill below has to
    // pick by target.
    Tween::LocalMove(pose, {4.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { completed = true; });
    Tween::LocalRotate(pose, {0.0f, 90.0f, 0.0f}, 1.0f);
    Tween::LocalMove(other, {4.0f, 0.0f, 0.0f}, 1.0f);
    runtime.Step(0.5f);
    // Copies taken in mid flight. With the default ease, x has reached 4 * 0.75 = 3 by now.
    const glm::vec3 position = pose.GetLocalPosition();
    const glm::quat rotation = pose.GetLocalRotation();

    EXPECT_EQ(Tween::KillTweensOf(pose), 2);
    // Long enough for the killed tweens to have finished had they survived, and for the tween on
    // other to reach its end.
    runtime.Step(1.0f);

    EXPECT_TRUE(Near(pose.GetLocalPosition(), position));
    EXPECT_TRUE(SameRotation(pose.GetLocalRotation(), rotation));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(Near(other.GetLocalPosition(), {4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Tween::KillTweensOf(pose), 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    int completions = 0;
    // Not started yet, and endless: it still ends on its target, once.
    Tween::LocalMove(pose, {4.0f, 0.0f, 0.0f}, 1.0f).SetLoops(-1).OnComplete([&] { ++completions; });
    EXPECT_EQ(Tween::KillTweensOf(pose, true), 1);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(completions, 1);

    // Shares the completions counter with the first tween, so the expected count goes on from 1 to
    // 2.
    Engine::TweenHandle scale = Tween::Scale(pose, {2.0f, 2.0f, 2.0f}, 1.0f).OnComplete([&] { ++completions; });
    runtime.Step(0.25f);
    scale.Kill(true);
    EXPECT_TRUE(Near(pose.GetLocalScale(), glm::vec3(2.0f)));
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(scale.IsActive());
    // Killing through a handle whose tween has already ended must do nothing, or the callback
    // would run twice.
    scale.Kill(true);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, SequencePlaysInOrderAndEachTweenStartsFromWhereTheLastLeftOff) {
    std::vector<std::string> log;
    Tween::Sequence sequence;
    // The timeline in seconds: first move 0 to 1, scale joined at 0 to 0.5, pause 1 to 1.5,
    // callback at 1.5, second move 1.5 to 2.5. Join shares the start of the step appended before
    // it, while Append begins after what is already there.
    sequence.Append(Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .Join(Tween::Scale(pose, {2.0f, 2.0f, 2.0f}, 0.5f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("callback"); })
        .Append(Tween::LocalMove(pose, {1.0f, 1.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("second move"); }));
    sequence.OnComplete([&] { log.push_back("sequence"); });
    // Tweens handed to a sequence no longer count on their own; the sequence stands for all of
    // them.
    EXPECT_EQ(Tweens().ActiveCount(), 1u);

    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(pose.GetLocalScale(), glm::vec3(2.0f)));
    runtime.Step(0.5f);
    // The clock is at 1.4 s, inside the pause, so the callback is still due.
    runtime.Step(0.4f);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    runtime.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"callback"}));
    runtime.Step(0.5f);
    // The second move reads its start when its turn comes. Had it been read at creation, x would
    // be 0.5 here instead of 1.
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.5f, 0.0f}));
    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 1.0f, 0.0f}));
    // A child's own OnComplete runs before that of the sequence around it, even when both fall in
    // one frame.
    EXPECT_EQ(log, (std::vector<std::string>{"callback", "second move", "sequence"}));
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceCrossedInOneLongFrameStillHandsOverInOrder) {
    std::vector<std::string> log;
    Tween::Sequence sequence;
    sequence.Append(Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 0.2f))
        .AppendCallback([&] { log.push_back("between"); })
        .Append(Tween::LocalMove(pose, {1.0f, 2.0f, 0.0f}, 0.2f).SetEase(Ease::Linear));
    // One 0.3 s frame finishes the first 0.2 s move, fires the callback and spends the remaining
    // 0.1 s on the second move. That is half of it, so y is 1. x = 1 shows that the first move was
    // brought to its end before the second read its start.
    runtime.Step(0.3f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(log, (std::vector<std::string>{"between"}));
}

TEST_F(TweenTest, RestartLoopsRewindASequence) {
    int callbacks = 0;
    int completions = 0;
    Tween::Sequence sequence;
    sequence.Append(Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .Append(Tween::LocalMove(pose, {1.0f, 1.0f, 0.0f}, 1.0f).SetEase(Ease::Linear));
    // One pass takes 2 s, so two loops end at 4 s.
    sequence.SetLoops(2).OnComplete([&] { ++completions; });

    runtime.Step(1.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.5f, 0.0f}));
    // Crosses the end of the first pass at 2 s and leaves 0.5 s for the next. y is back at 0 and x
    // at 0.5, so the rewind restores the original start values and not those of the last move.
    runtime.Step(1.0f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(callbacks, 1);
    runtime.Step(1.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(callbacks, 2);
    // The callback inside runs once per pass, but the sequence completes once, after the last.
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, YoyoComesBackAndCompletesOnce) {
    int completions = 0;
    // With Yoyo the way back counts as a loop, so two loops are one trip out and one home, 2 s in
    // all.
    Tween::LocalMove(pose, {2.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).SetLoops(2, Engine::LoopType::Yoyo).OnComplete([&] {
        ++completions;
    });
    runtime.Step(1.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(completions, 0);
    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.0f, 0.0f, 0.0f}));
    // An extra second after the end, to catch a completion that fires again.
    runtime.Step(1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DelayedTweenReadsItsStartWhenTheDelayIsOver) {
    Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    runtime.Step(0.25f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.0f, 0.0f, 0.0f}));
    // Moves the object while the delay still runs. At 1 s the tween is halfway from -1 to 1, which
    // is 0; a start read at creation would give 0.5.
    pose.SetLocalPosition({-1.0f, 0.0f, 0.0f});
    runtime.Step(0.75f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.0f, 0.0f, 0.0f}));
}

TEST_F(TweenTest, KillTweensOfReachesIntoSequencesWhichGoOn) {
    Transform& other = runtime.GetScene().CreateObject("Other").GetTransform();
    bool called = false;
    Tween::Sequence sequence;
    sequence.Append(Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .Join(Tween::LocalMove(other, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear))
        .AppendCallback([&] { called = true; });
    runtime.Step(0.5f);
    // Returns 1: the tween on pose counts although it sits inside a sequence, and its neighbour on
    // other is left alone.
    EXPECT_EQ(Tween::KillTweensOf(pose), 1);
    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(other.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    // The callback keeps its place at 1 s even though one of the tweens before it is gone.
    EXPECT_TRUE(called);
}

TEST_F(TweenTest, TweenOfADeadTargetEndsSilently) {
    Engine::GameObject& doomed = runtime.GetScene().CreateObject("Doomed");
    Probe& fader = doomed.AddComponent<Probe>();
    bool completed = false;
    int writes = 0;
    int callbacks = 0;
    Engine::TweenHandle move = Tween::LocalMove(doomed.GetTransform(), {1.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { completed = true; });
    // The lifetime of this tween hangs on a component, where the one above hangs on a transform.
    // Both report into completed, so either one finishing by mistake is caught.
    Tween::Float(fader, 0.0f, 1.0f, 1.0f, [&](float) { ++writes; }).OnComplete([&] { completed = true; });
    Tween::Sequence sequence;
    sequence.Append(Tween::Scale(doomed.GetTransform(), glm::vec3(2.0f), 1.0f)).AppendCallback([&] { ++callbacks; });
    runtime.Step(0.5f);
    doomed.Destroy();
    // A step of zero length lets the destruction take effect without advancing the tweens. The
    // write count is taken after it, so a write during this frame is not held against the tween.
    runtime.Step(0.0f);
    const int writesBeforeDeath = writes;
    // Takes the clock to 1.5 s, past the 1 s mark where the callback of the sequence is due.
    runtime.Step(1.0f);

    EXPECT_FALSE(completed);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(writes, writesBeforeDeath);
    // The sequence lost its tween but still calls back on time.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, TweensMadeDuringTheUpdateStartWithTheNextOne) {
    // Lives outside the callback so that the test can still ask about the tween made inside it.
    Engine::TweenHandle second;
    Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 0.5f).OnComplete([&] {
        second = Tween::LocalMove(pose, {1.0f, 1.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    });
    runtime.Step(0.5f);
    // Had the new tween taken part in the update that created it, y would already have moved.
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(second.IsActive());
    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.5f, 0.0f}));
}

TEST_F(TweenTest, NothingMovesWhilePaused) {
    Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    runtime.GetTime().SetPaused(true);
    // Five seconds would finish the tween five times over if paused time counted. The later check
    // at 0.5 shows that the pause is not caught up on either.
    runtime.Step(5.0f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.0f, 0.0f, 0.0f}));
    runtime.GetTime().SetPaused(false);
    runtime.Step(0.5f);
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {0.5f, 0.0f, 0.0f}));
}

TEST_F(TweenTest, SequenceRefusesWhatItCannotPlay) {
    // Has to exist before the refused Append calls, since their warnings are read from it at the
    // end.
    Engine::Log::Capture log;
    Engine::TweenHandle running = Tween::LocalMove(pose, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    runtime.Step(0.5f);
    Tween::Sequence sequence;
    // Already playing on its own: it goes on as it was.
    sequence.Append(running);
    Tween::Sequence outer;
    outer.Append(sequence);
    // A sequence inside itself, through its child.
    sequence.Append(outer);
    runtime.Step(0.5f);
    // running reaches its target on its own clock, 0.5 s before the refused Append and 0.5 s
    // after.
    EXPECT_TRUE(Near(pose.GetLocalPosition(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Sequence: only a tween that has not started yet can be added"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Sequence: a sequence cannot contain itself"));
}

} // namespace
} // namespace SchedulerTests
