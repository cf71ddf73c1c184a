/*
 * Runs scenes of small recording components through a Runtime and compares the journal of hooks
 * they leave with the exact order expected. Some hooks fire inside the call that causes them, as
 * when a component is added or an object is switched on or off, while start, update and
 * destruction wait for a Step. Tests therefore often clear the journal after the setup, so that
 * only the behaviour in question is compared. The RuntimeTest cases at the end cover instance ids,
 * the clock and which runtime is current.
 */
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every hook it receives into a shared journal, tagged with its name.
class Recorder : public Engine::Component {
public:
    Recorder(std::vector<std::string>& journal, std::string tag) : journal(journal), tag(std::move(tag)) {}

    void OnCreate() override { journal.push_back(tag + ":create"); }
    void OnEnable() override { journal.push_back(tag + ":enable"); }
    void OnDisable() override { journal.push_back(tag + ":disable"); }
    void OnStart() override { journal.push_back(tag + ":start"); }
    void OnUpdate() override { journal.push_back(tag + ":update"); }
    void OnDestroy() override { journal.push_back(tag + ":destroy"); }
    void OnApplicationQuit() override { journal.push_back(tag + ":quit"); }

private:
    // A reference shared by the recorders of a test, so that the order between components shows
    // and not just the order within one.
    std::vector<std::string>& journal;
    std::string tag;
};

class SceneTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{{.seed = 7}};
    Engine::Scene& scene = runtime.GetScene();
    std::vector<std::string> journal;
};

TEST_F(SceneTest, HooksOfAnActiveObjectRunInTheUsualOrder) {
    auto& object = scene.CreateObject("A");
    object.AddComponent<Recorder>(journal, "a");
    // Create and enable have already run when AddComponent returns; start waits for the first
    // frame and comes just before the first update.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:create", "a:enable"}));

    runtime.Step(0.1f);
    runtime.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:update", "a:update"}));
}

TEST_F(SceneTest, InactiveObjectGetsItsHooksAtFirstActivation) {
    auto& object = scene.CreateObject("A");
    object.SetActive(false);
    // Adding to an inactive object runs no hook at all, and stepping does not change that. Create
    // and enable come together from the SetActive call below, without waiting for a frame.
    object.AddComponent<Recorder>(journal, "a");
    runtime.Step(0.1f);
    EXPECT_TRUE(journal.empty());

    object.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:create", "a:enable"}));
    runtime.Step(0.1f);
    EXPECT_EQ(journal.back(), "a:update");

    journal.clear();
    object.SetActive(false);
    runtime.Step(0.1f);
    object.SetActive(true);
    // Created once only; no second first-frame hook either.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:disable", "a:enable"}));
}

TEST_F(SceneTest, ChildOfInactiveParentWaitsForTheParent) {
    auto& parent = scene.CreateObject("P");
    parent.SetActive(false);
    auto& child = parent.CreateChild("C");
    child.AddComponent<Recorder>(journal, "c");
    // The child's own flag stays on while the parent's is off, and hooks go by the combined state.
    // That is why switching on the parent alone is enough to create the component.
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_TRUE(child.IsActiveSelf());
    EXPECT_TRUE(journal.empty());
    parent.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:create", "c:enable"}));
}

// Activity is kept per object, not walked up the parents each time it is asked: every change
// of a flag or a parent anywhere above must reach the objects below.
TEST_F(SceneTest, ActivityFollowsEveryAncestorThroughReparenting) {
    auto& top = scene.CreateObject("top");
    auto& middle = top.CreateChild("middle");
    auto& leaf = middle.CreateChild("leaf");
    leaf.AddComponent<Recorder>(journal, "leaf");
    auto& elsewhere = scene.CreateObject("elsewhere");
    elsewhere.SetActive(false);
    // Drops the create and enable of the setup, leaving only the changes of activity for the
    // comparison at the end.
    journal.clear();

    top.SetActive(false);
    EXPECT_FALSE(leaf.IsActiveInHierarchy());
    EXPECT_FALSE(leaf.GetComponent<Recorder>()->IsActiveAndEnabled());
    top.SetActive(true);
    EXPECT_TRUE(leaf.IsActiveInHierarchy());

    // Under an inactive parent, then out from under it.
    middle.SetParent(&elsewhere);
    EXPECT_FALSE(middle.IsActiveInHierarchy());
    EXPECT_FALSE(leaf.IsActiveInHierarchy());
    // A flag set while an ancestor is off holds once the ancestor comes on.
    leaf.SetActive(false);
    elsewhere.SetActive(true);
    EXPECT_TRUE(middle.IsActiveInHierarchy());
    EXPECT_FALSE(leaf.IsActiveInHierarchy());
    leaf.SetActive(true);
    EXPECT_TRUE(leaf.IsActiveInHierarchy());
    middle.SetParent(nullptr);
    // The middle object has just become a root, so switching off its former parent must no longer
    // reach the leaf.
    elsewhere.SetActive(false);
    EXPECT_TRUE(leaf.IsActiveInHierarchy());
    // Made under an inactive parent.
    EXPECT_FALSE(elsewhere.CreateChild("new").IsActiveInHierarchy());
    // Hooks fire only when the combined state really changes. The pairs come from the top object
    // going off and on, then from the move under the inactive parent and the leaf's own flag
    // coming back on. Switching the leaf off while its parent was off, and the parent on while the
    // leaf was off, add nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"leaf:disable", "leaf:enable", "leaf:disable", "leaf:enable"}));
}

TEST_F(SceneTest, ComponentsRunInCreationOrderAndLateOnesStartNextFrame) {
    auto& first = scene.CreateObject("first");
    auto& second = scene.CreateObject("second");
    // Added to the second object first, so the expected order can only come from the order of
    // adding components, not from that of the objects. All starts of a frame run before its first
    // update.
    second.AddComponent<Recorder>(journal, "b");
    first.AddComponent<Recorder>(journal, "a");
    journal.clear();
    runtime.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:start", "a:start", "b:update", "a:update"}));

    // Added from within a frame hook: it must wait for the next frame.
    class Spawner : public Engine::Component {
    public:
        explicit Spawner(std::vector<std::string>& j) : j(j) {}
        void OnUpdate() override {
            // Adds a single component in the first update; without the flag each further frame
            // would add another.
            if (!done) {
                done = true;
                GetGameObject().AddComponent<Recorder>(j, "late");
            }
        }
        std::vector<std::string>& j;
        bool done = false;
    };
    scene.CreateObject("spawner").AddComponent<Spawner>(journal);
    journal.clear();
    runtime.Step(0.1f);
    // The new component is created and enabled at once, inside the spawner's update, but gets
    // neither start nor update in this frame. In the next one its start precedes every update, and
    // its own update comes last because it was added last.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:update", "a:update", "late:create", "late:enable"}));
    journal.clear();
    runtime.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"late:start", "b:update", "a:update", "late:update"}));
}

TEST_F(SceneTest, DestroyWaitsForTheEndOfTheFrameAndTakesChildren) {
    auto& parent = scene.CreateObject("P");
    auto& child = parent.CreateChild("C");
    parent.AddComponent<Recorder>(journal, "p");
    child.AddComponent<Recorder>(journal, "c");
    // The plain references above dangle once the objects are gone, so whether they still live is
    // asked through weak ones, which then turn false.
    Engine::WeakRef<Engine::GameObject> parentRef(&parent);
    Engine::WeakRef<Engine::GameObject> childRef(&child);
    runtime.Step(0.1f);
    journal.clear();

    parent.Destroy();
    EXPECT_TRUE(parentRef) << "destroy is deferred";
    // Until the frame ends, a child of a destroyed object can still be found by name.
    EXPECT_EQ(scene.FindObject("C"), &child);
    runtime.Step(0.1f);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(scene.FindObject("C"), nullptr);
    // The frame still ran for them, then children were torn down before their parent.
    EXPECT_EQ(journal, (std::vector<std::string>{"p:update", "c:update", "c:disable", "c:destroy", "p:disable", "p:destroy"}));
}

TEST_F(SceneTest, NeverCreatedComponentGetsNoDestroyHook) {
    auto& object = scene.CreateObject("A");
    object.SetActive(false);
    object.AddComponent<Recorder>(journal, "a");
    // The component was never created, as its object was never active, so it is removed without a
    // disable or destroy hook.
    object.Destroy();
    runtime.Step(0.1f);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SceneTest, SceneChangeKeepsOnlyMarkedRoots) {
    auto& kept = scene.CreateObject("kept");
    kept.MarkSurvivesSceneChange();
    scene.CreateObject("dropped");
    // Takes effect at once: no step is needed before the unmarked object is gone.
    scene.Change();
    EXPECT_EQ(scene.FindObject("kept"), &kept);
    EXPECT_EQ(scene.FindObject("dropped"), nullptr);
}

TEST_F(SceneTest, QuitReachesEveryLiveComponentInOrder) {
    scene.CreateObject("A").AddComponent<Recorder>(journal, "a");
    auto& inactive = scene.CreateObject("B");
    inactive.SetActive(false);
    inactive.AddComponent<Recorder>(journal, "b");
    journal.clear();
    // Unlike destroy, quit also reaches a component on an inactive object, even one whose create
    // hook has never run.
    runtime.Quit();
    EXPECT_EQ(journal, (std::vector<std::string>{"a:quit", "b:quit"}));
    EXPECT_TRUE(runtime.IsQuitting());
}

TEST_F(SceneTest, FindComponentSkipsInactiveAndDestroyed) {
    auto& hidden = scene.CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>(journal, "h");
    EXPECT_EQ(scene.FindComponent<Recorder>(), nullptr);

    auto& shown = scene.CreateObject("shown");
    auto& recorder = shown.AddComponent<Recorder>(journal, "s");
    EXPECT_EQ(scene.FindComponent<Recorder>(), &recorder);
    shown.Destroy();
    // The step is needed because the destroyed object remains in the scene until the end of the
    // frame.
    runtime.Step(0.1f);
    EXPECT_EQ(scene.FindComponent<Recorder>(), nullptr);
}

// Lookups by type are remembered between frames; what is added or destroyed after a lookup
// must show in the next one, for the type asked and for its bases alike.
TEST_F(SceneTest, LookupsByTypeSeeWhatCameAndWentSinceTheLast) {
    // Adds nothing but a type of its own, so that one component can be looked up both as itself
    // and as its base.
    class Loud : public Recorder {
        using Recorder::Recorder;
    };
    auto& first = scene.CreateObject("first").AddComponent<Recorder>(journal, "1");
    EXPECT_EQ(scene.FindComponents<Recorder>(), (std::vector<Recorder*>{&first}));
    // Looking up this type while there is none matters: if the empty answer were remembered, the
    // component added next would be missed below.
    EXPECT_TRUE(scene.FindComponents<Loud>().empty());

    auto& second = scene.CreateObject("second").AddComponent<Loud>(journal, "2");
    // The whole list is compared, so the order counts too: the component added first comes first,
    // whatever its exact type.
    EXPECT_EQ(scene.FindComponents<Recorder>(), (std::vector<Recorder*>{&first, &second}));
    EXPECT_EQ(scene.FindComponents<Loud>(), (std::vector<Loud*>{&second}));

    first.GetGameObject().Destroy();
    runtime.Step(0.1f);
    EXPECT_EQ(scene.FindComponents<Recorder>(), (std::vector<Recorder*>{&second}));
    second.GetGameObject().SetActive(false);
    EXPECT_TRUE(scene.FindComponents<Loud>().empty()) << "an inactive one is not found, though still listed";
}

TEST_F(SceneTest, FindPathAndReparenting) {
    auto& screen = scene.CreateObject("TitlePresenter");
    auto& button = screen.CreateChild("startButton");
    // A path names objects from a root downwards, separated by slashes, and gives null as soon as
    // a part is not found.
    EXPECT_EQ(scene.FindPath("TitlePresenter/startButton"), &button);
    EXPECT_EQ(scene.FindPath("TitlePresenter/missing"), nullptr);

    auto& other = scene.CreateObject("Other");
    other.SetActive(false);
    button.AddComponent<Recorder>(journal, "b");
    journal.clear();
    // Moving an active object under an inactive one disables its components within the call, and
    // the object is found by its new path straight away.
    button.SetParent(&other);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:disable"}));
    EXPECT_EQ(scene.FindPath("Other/startButton"), &button);
    // Parenting under one's own child would cut the tree loose; it is refused.
    other.SetParent(&button);
    EXPECT_EQ(other.GetParent(), nullptr);
    EXPECT_EQ(button.GetParent(), &other);
}

TEST_F(SceneTest, HookThatThrowsIsLoggedAndTheFrameGoesOn) {
    class Thrower : public Engine::Component {
    public:
        void OnUpdate() override { throw std::runtime_error("boom"); }
    };
    // Created before the recorder, so its update throws first. The recorder's update in the same
    // frame shows that the exception ended only that one hook and not the whole frame.
    scene.CreateObject("T").AddComponent<Thrower>();
    scene.CreateObject("A").AddComponent<Recorder>(journal, "a");
    journal.clear();
    EXPECT_NO_THROW(runtime.Step(0.1f));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:start", "a:update"}));
}

TEST(RuntimeTest, InstanceIdsAreDistinctAndPosesHaveTheirOwn) {
    Engine::Runtime runtime({.seed = 1});
    auto& a = runtime.GetScene().CreateObject("a");
    auto& b = runtime.GetScene().CreateObject("b");
    EXPECT_NE(a.GetInstanceId(), b.GetInstanceId());
    // An object's transform has an id of its own, distinct from that of the object it belongs to.
    EXPECT_NE(a.GetTransform().GetInstanceId(), a.GetInstanceId());
    EXPECT_NE(a.GetTransform().GetInstanceId(), b.GetTransform().GetInstanceId());
}

TEST(RuntimeTest, PausedClockStandsStill) {
    Engine::Runtime runtime({.seed = 1});
    runtime.Step(0.5f);
    runtime.GetTime().SetPaused(true);
    runtime.Step(0.5f);
    // Only the first step counts for game time, which stays at 0.5 with a delta of 0 while paused.
    // Unscaled time goes on and counts both steps, giving 1.0.
    EXPECT_DOUBLE_EQ(runtime.GetTime().GetTime(), 0.5);
    EXPECT_FLOAT_EQ(runtime.GetTime().GetDeltaTime(), 0.0f);
    EXPECT_DOUBLE_EQ(runtime.GetTime().GetUnscaledTime(), 1.0);
}

TEST(RuntimeTest, AdvanceLandsExactlyOnTheTime) {
    Engine::Runtime runtime({.seed = 1});
    runtime.Advance(1.0f, 0.3f);
    EXPECT_NEAR(runtime.GetTime().GetTime(), 1.0, 1e-6);
    // Three steps of 0.3 reach only 0.9 and four whole ones would overshoot to 1.2, so four frames
    // ending at 1.0 mean that the stepping is cut to fit the requested time.
    EXPECT_EQ(runtime.GetTime().GetFrameCount(), 4u);
}

TEST(RuntimeTest, NestedRuntimesRestoreTheOuterOne) {
    Engine::Runtime outer({.seed = 1});
    {
        // The runtime built last is the current one. Leaving the block destroys it and must make
        // the outer one current again, so nested runtimes have to end in the reverse order of
        // their creation.
        Engine::Runtime inner({.seed = 2});
        EXPECT_EQ(&Engine::Runtime::Current(), &inner);
    }
    EXPECT_EQ(&Engine::Runtime::Current(), &outer);
}

} // namespace
