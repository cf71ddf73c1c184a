// Hit testing, presses and clicks, panel groups and button tints, on a headless runtime whose
// screen is the reference size (one canvas unit a pixel).
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Engine::UI;

// Length of one simulated frame in seconds; the pointer helpers advance by this much each time.
constexpr float Frame = 1.0f / 30.0f;

// Events one button has fired. The defaulted comparison and the zero initial values let a table
// write {} for a button that must stay silent.
struct Counts {
    int down = 0;
    int up = 0;
    int click = 0;
    bool operator==(const Counts&) const = default;
};

// Found by GoogleTest when a comparison fails, so the message shows the three counts instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{down " << c.down << ", up " << c.up << ", click " << c.click << "}";
}

// A runtime with an event system and one canvas; each case of a table gets its own.
struct UiScene {
    UiScene() {
        // Before the screens, so presses reach buttons in the frame they happen.
        events = &runtime.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        // Both objects belong to the scene of runtime; the struct keeps plain pointers to them,
        // which are valid as long as runtime is.
        canvasObject = &runtime.GetScene().CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }

    // A null parent means directly on the canvas. The position is relative to the parent, so a
    // child of a moved panel moves along with it.
    Engine::GameObject& AddObject(Engine::GameObject* parent, const std::string& name, glm::vec2 position) {
        Engine::GameObject& object = (parent ? *parent : *canvasObject).CreateChild(name);
        object.GetTransform().SetLocalPosition({position, 0.0f});
        return object;
    }

    // The rectangle is centred on the object: a width of 300 at x = -100 covers -250 to 50. The
    // hit tests depend on this when they choose their points.
    Image& AddImage(Engine::GameObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
        Image& image = AddObject(parent, name, position).AddComponent<Image>();
        image.size = size;
        return image;
    }

    Button& AddButton(Engine::GameObject* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
        Image& image = AddImage(parent, name, position, size);
        Button& button = image.GetGameObject().AddComponent<Button>();
        // References into a std::map stay valid when more entries are added, so the handlers can
        // keep this one while other buttons are created. Two buttons with the same name would
        // share one tally.
        Counts& counts = counted[name];
        button.OnPointerDown.Subscribe([&counts] { ++counts.down; });
        button.OnPointerUp.Subscribe([&counts] { ++counts.up; });
        button.OnClick.Subscribe([&counts] { ++counts.click; });
        return button;
    }

    // Pointer actions at canvas points, each followed by one frame.
    void Press(glm::vec2 at) {
        // The position is set before the press so that the press counts at the new place.
        runtime.GetInput().SetPointerPosition(canvas->CanvasToScreen(at));
        runtime.GetInput().PressPointer();
        runtime.Step(Frame);
        // Has to be read right after the step, because the answer holds for the frame of the press
        // and is gone one frame later.
        pressOverUi = events->IsPointerOverUI();
    }
    void Move(glm::vec2 to) {
        // Leaves the button state alone, so this is a drag after Press and a hover otherwise.
        runtime.GetInput().SetPointerPosition(canvas->CanvasToScreen(to));
        runtime.Step(Frame);
    }
    void Release(glm::vec2 at) {
        runtime.GetInput().SetPointerPosition(canvas->CanvasToScreen(at));
        runtime.GetInput().ReleasePointer();
        runtime.Step(Frame);
    }
    // Takes two frames, one for the press and one for the release. A press and release inside a
    // single frame has to be fed to the input by hand.
    void Tap(glm::vec2 at) {
        Press(at);
        Release(at);
    }

    std::string TopAt(glm::vec2 at) {
        // Queries the scene directly without stepping a frame, so changes made just before the
        // call already count. The result may be an image or a label, which is why the object's
        // name is what gets compared.
        Engine::Component* top = EventSystem::Raycast(runtime.GetScene(), canvas->CanvasToScreen(at));
        return top ? top->GetGameObject().GetName() : "nothing";
    }

    Engine::Runtime runtime{{.seed = 42}};
    EventSystem* events = nullptr;
    Engine::GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::map<std::string, Counts> counted;
    // Whether the last Press landed on the UI.
    bool pressOverUi = false;
};

// A backdrop, and a panel with two overlapping cards (the second holding an icon) and a label.
TEST(UiHitTest, TheTopmostTargetCatchesThePointUnlessAGroupLetsItThrough) {
    using Change = std::function<void(UiScene&, Engine::GameObject& panel)>;
    // The card is looked up when a change runs, since the panel of each case does not exist yet
    // while the table is built.
    auto second = [](Engine::GameObject& panel) { return panel.FindPath("Second"); };
    struct Case {
        const char* name;
        Change change;
        glm::vec2 point;
        std::string top;
    };
    // The layout behind the points: the backdrop spans 540 by 800 either side of the centre and
    // the panel 500 by 500. On the panel, First covers x from -250 to 50, Second from -50 to 250
    // and Icon from 100 to 200. So (0, 0) lies on both cards, (150, 0) on Second and its icon, and
    // (0, 700) past the panel but still on the backdrop.
    const std::vector<Case> cases = {
        {"the later sibling is on top", {}, {0, 0}, "Second"},
        {"only the first card there", {}, {-150, 0}, "First"},
        {"a child above its parent", {}, {150, 0}, "Icon"},
        {"outside every card, the panel", {}, {0, 400}, "Panel"},
        {"beside the panel, the backdrop", {}, {0, 700}, "Backdrop"},
        {"outside everything", {}, {0, 900}, "nothing"},
        {"a label is no target by default", {}, {0, -300}, "Panel"},
        {"a label that asks to be one",
         [](UiScene&, Engine::GameObject& panel) { panel.FindPath("Caption")->GetComponent<Label>()->raycastTarget = true; },
         {0, -300}, "Caption"},
        {"inactive objects are skipped", [&](UiScene&, Engine::GameObject& panel) { second(panel)->SetActive(false); },
         {0, 0}, "First"},
        {"so are images that do not take rays",
         [&](UiScene&, Engine::GameObject& panel) { second(panel)->GetComponent<Image>()->raycastTarget = false; },
         {0, 0}, "First"},
        {"and disabled images",
         [&](UiScene&, Engine::GameObject& panel) { second(panel)->GetComponent<Image>()->SetEnabled(false); }, {0, 0},
         "First"},
        {"a see-through image still catches",
         [&](UiScene&, Engine::GameObject& panel) { second(panel)->GetComponent<Image>()->color.a = 0.0f; }, {0, 0},
         "Second"},
        {"a group letting rays through skips its whole branch",
         [&](UiScene&, Engine::GameObject& panel) { second(panel)->AddComponent<PanelGroup>().blocksRaycasts = false; },
         {150, 0}, "Panel"},
        {"and what lies below it catches",
         [&](UiScene&, Engine::GameObject& panel) { second(panel)->AddComponent<PanelGroup>().blocksRaycasts = false; },
         {0, 0}, "First"},
        {"a disabled group changes nothing",
         [&](UiScene&, Engine::GameObject& panel) {
             // The group would let rays through if it were enabled. Switching it off must restore
             // the plain result, so Icon is expected again.
             auto& group = second(panel)->AddComponent<PanelGroup>();
             group.blocksRaycasts = false;
             group.SetEnabled(false);
         },
         {150, 0}, "Icon"},
        {"a group on the panel lets everything on it through",
         [](UiScene&, Engine::GameObject& panel) { panel.AddComponent<PanelGroup>().blocksRaycasts = false; }, {150, 0},
         "Backdrop"},
        {"a group that is only not interactable still blocks",
         [](UiScene&, Engine::GameObject& panel) { panel.AddComponent<PanelGroup>().interactable = false; }, {150, 0},
         "Icon"},
        {"a later canvas is on top of an earlier one",
         [](UiScene& ui, Engine::GameObject&) {
             // Created after the scene's own canvas, which puts it on top. Its cover is centred on
             // the same point as the cards, so the order of the canvases alone decides.
             Engine::GameObject& overlay = ui.runtime.GetScene().CreateObject("Overlay");
             overlay.AddComponent<Canvas>();
             overlay.CreateChild("Cover").AddComponent<Image>().size = {100, 100};
         },
         {0, 0}, "Cover"},
        {"a disabled canvas catches nothing",
         [](UiScene& ui, Engine::GameObject&) { ui.canvas->SetEnabled(false); }, {0, 0}, "nothing"},
    };
    for (const Case& c : cases) {
        UiScene ui;
        ui.AddImage(nullptr, "Backdrop", {0, 0}, {1080, 1600});
        Engine::GameObject& panel = ui.AddImage(nullptr, "Panel", {0, 0}, {1000, 1000}).GetGameObject();
        ui.AddImage(&panel, "First", {-100, 0}, {300, 300});
        // Added after First, which makes it the later sibling and so the upper one where the two
        // overlap.
        Engine::GameObject& card = ui.AddImage(&panel, "Second", {100, 0}, {300, 300}).GetGameObject();
        ui.AddImage(&card, "Icon", {50, 0}, {100, 100});
        // Sits 300 below the centre of the panel, clear of the cards, which end at 150.
        Label& caption = ui.AddObject(&panel, "Caption", {0, -300}).AddComponent<Label>();
        caption.text = "キャプション";
        // Cases without a change carry an empty std::function, and calling one throws.
        if (c.change) {
            c.change(ui, panel);
        }
        EXPECT_EQ(ui.TopAt(c.point), c.top) << c.name;
    }
}

TEST(UiHitTest, HitTestGivesTheTopImageAndNothingWhenALabelIsOnTop) {
    UiScene ui;
    ui.AddImage(nullptr, "Card", {0, 0}, {400, 400});
    Label& label = ui.AddObject(nullptr, "Caption", {0, 0}).AddComponent<Label>();
    // Half extents of 100 by 50 inside a card of 200 by 200, so the point (0, 150) is on the card
    // and off the label.
    label.size = {200, 100};
    Engine::Scene& scene = ui.runtime.GetScene();
    // The label is drawn on top but takes no rays yet, so the card underneath is found.
    const Image* hit = EventSystem::HitTest(scene, ui.canvas->CanvasToScreen({0, 0}));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetGameObject().GetName(), "Card");
    label.raycastTarget = true;
    // HitTest yields images alone. With a label on top it gives null instead of looking further
    // down to the card, while Raycast through TopAt still names the label.
    EXPECT_EQ(EventSystem::HitTest(scene, ui.canvas->CanvasToScreen({0, 0})), nullptr);
    EXPECT_EQ(ui.TopAt({0, 0}), "Caption");
    EXPECT_EQ(ui.TopAt({0, 150}), "Card") << "outside the label's rectangle";
}

TEST(UiGroups, AlphasMultiplyAndAnyOneGroupTurnsInputOff) {
    UiScene ui;
    Engine::GameObject& outer = ui.AddObject(nullptr, "Outer", {0, 0});
    Engine::GameObject& inner = ui.AddObject(&outer, "Inner", {0, 0});
    Engine::GameObject& leaf = ui.AddObject(&inner, "Leaf", {0, 0});
    PanelGroup& outerGroup = outer.AddComponent<PanelGroup>();
    PanelGroup& innerGroup = inner.AddComponent<PanelGroup>();
    outerGroup.alpha = 0.5f;
    innerGroup.alpha = 0.4f;
    // 0.5 from outer times 0.4 from inner. The leaf has no group of its own and takes the product
    // of those above it.
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(leaf), 0.2f);
    // A group counts for the object it sits on as well, but one further down does not.
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(outer), 0.5f);
    // Clamped to 1 before multiplying, so the leaf gets 0.5 * 1 and not 1.5.
    innerGroup.alpha = 3.0f;
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(leaf), 0.5f) << "alpha is clamped to 0..1";
    innerGroup.SetEnabled(false);
    // Set while the group is disabled, so the same flag can be seen without effect here and with
    // effect once the group is enabled again.
    innerGroup.interactable = false;
    EXPECT_TRUE(PanelGroup::AllowsInteraction(leaf)) << "a disabled group has no effect";
    innerGroup.SetEnabled(true);
    EXPECT_FALSE(PanelGroup::AllowsInteraction(leaf));
    EXPECT_TRUE(PanelGroup::AllowsInteraction(outer)) << "groups reach down, not up";
    EXPECT_TRUE(PanelGroup::AllowsRaycast(leaf));
    // One group anywhere above is enough: inner still blocks rays, yet the leaf no longer takes
    // them.
    outerGroup.blocksRaycasts = false;
    EXPECT_FALSE(PanelGroup::AllowsRaycast(leaf));

    // The walk in drawing order hands the same down.
    float leafAlpha = -1.0f;
    // These start as the opposite of what is expected, and the alpha starts outside its range, so
    // a walk that skips the leaf fails the checks instead of passing by accident.
    bool leafBlocks = true;
    bool leafInteractable = true;
    Canvas::VisitInDrawOrder(ui.runtime.GetScene(), [&](const UiNode& node) {
        // Compared by address, since the visitor is called for other objects in the scene too.
        if (&node.object == &leaf) {
            leafAlpha = node.alpha;
            leafBlocks = node.blocksRaycasts;
            leafInteractable = node.interactable;
        }
    });
    // The settings left from above: inner is enabled with its alpha clamped to 1 and outer has
    // 0.5, so the product is 0.5. The ray flag comes from outer and the interaction flag from
    // inner.
    EXPECT_FLOAT_EQ(leafAlpha, 0.5f);
    EXPECT_FALSE(leafBlocks);
    EXPECT_FALSE(leafInteractable);
}

// B is made before A, so where they overlap A is on top.
TEST(UiPointer, PressesAndReleasesDecideWhichButtonsFire) {
    // The buttons are 200 wide, so A covers x from -400 to -200 and B from 200 to 400. They
    // overlap only in the cases that move B.
    const glm::vec2 onA{-300, 0};
    const glm::vec2 onB{300, 0};
    const glm::vec2 offBoth{0, 700};
    using Act = std::function<void(UiScene&, Button& a, Button& b)>;
    struct Case {
        const char* name;
        Act act;
        Counts a;
        Counts b;
        bool pressOverUi;
    };
    // Expected counts read down, up, click for A and then for B. The last value tells whether the
    // press landed on the UI, which can be true although neither button fires.
    const std::vector<Case> cases = {
        {"tap on A", [&](UiScene& ui, Button&, Button&) { ui.Tap(onA); }, {1, 1, 1}, {}, true},
        {"press and release within one frame",
         [&](UiScene& ui, Button&, Button&) {
             // Both pointer events reach the input before the one step, so the frame has to
             // deliver down, up and click together. Tap would not show this, as it steps in
             // between.
             ui.runtime.GetInput().SetPointerPosition(ui.canvas->CanvasToScreen(onA));
             ui.runtime.GetInput().PressPointer();
             ui.runtime.GetInput().ReleasePointer();
             ui.runtime.Step(Frame);
             ui.pressOverUi = ui.events->IsPointerOverUI();
         },
         {1, 1, 1}, {}, true},
        {"press on A, release on B",
         [&](UiScene& ui, Button&, Button&) {
             // The button that took the press also gets the release, wherever it happens. A click
             // needs the release on that same button, and B hears nothing because the press did
             // not start there.
             ui.Press(onA);
             ui.Release(onB);
         },
         {1, 1, 0}, {}, true},
        {"press on A, leave and come back before releasing",
         [&](UiScene& ui, Button&, Button&) {
             // Leaving does not cancel the press; where the pointer is at the release decides
             // about the click.
             ui.Press(onA);
             ui.Move(offBoth);
             ui.Move(onA);
             ui.Release(onA);
         },
         {1, 1, 1}, {}, true},
        {"press beside both", [&](UiScene& ui, Button&, Button&) { ui.Tap(offBoth); }, {}, {}, false},
        {"A not interactable catches the press but fires nothing",
         [&](UiScene& ui, Button& a, Button&) {
             // Unlike a disabled button, one that is not interactable still swallows the press.
             a.interactable = false;
             ui.Tap(onA);
         },
         {}, {}, true},
        {"A under a group that is not interactable",
         [&](UiScene& ui, Button& a, Button&) {
             // The parent is Row, which holds A alone. B hangs directly on the canvas and is
             // outside the group.
             a.GetGameObject().GetParent()->AddComponent<PanelGroup>().interactable = false;
             ui.Tap(onA);
         },
         {}, {}, true},
        {"B under A and A under a group that lets presses through: B gets them",
         [&](UiScene& ui, Button& a, Button& b) {
             // The two positions have different parents, but Row and the canvas share an origin,
             // so the same coordinates put B right under A.
             b.GetTransform().SetLocalPosition({onA, 0.0f});
             a.GetGameObject().GetParent()->AddComponent<PanelGroup>().blocksRaycasts = false;
             ui.Tap(onA);
         },
         {}, {1, 1, 1}, true},
        {"B under A without the group: A gets them",
         [&](UiScene& ui, Button&, Button& b) {
             b.GetTransform().SetLocalPosition({onA, 0.0f});
             ui.Tap(onA);
         },
         {1, 1, 1}, {}, true},
        {"A turned off while held: released, not clicked",
         [&](UiScene& ui, Button& a, Button&) {
             ui.Press(onA);
             // Changes between press and release. A still receives the up that belongs to its
             // down, so the pair stays balanced, but it may not click any more.
             a.interactable = false;
             ui.Release(onA);
         },
         {1, 1, 0}, {}, true},
        {"A hidden while held: released, not clicked",
         [&](UiScene& ui, Button& a, Button&) {
             ui.Press(onA);
             // The pointer is released where A was, on an object that can no longer be hit, and
             // the up must still arrive.
             a.GetGameObject().SetActive(false);
             ui.Release(onA);
         },
         {1, 1, 0}, {}, true},
        {"a press on A's icon belongs to A",
         [&](UiScene& ui, Button& a, Button&) {
             // The icon is the topmost target but has no button, so the press passes up to the
             // nearest one above it, which is A.
             a.GetGameObject().CreateChild("Icon").AddComponent<Image>().size = {50, 50};
             ui.Tap(onA);
         },
         {1, 1, 1}, {}, true},
        {"a disabled button leaves the press to the button it sits in",
         [&](UiScene& ui, Button& a, Button& b) {
             b.GetTransform().SetLocalPosition({onA, 0.0f});
             // A becomes a child of B, and the line after sets its local position to zero. That
             // centres it on B whatever position the change of parent left it with.
             a.GetGameObject().SetParent(&b.GetGameObject());
             a.GetTransform().SetLocalPosition({0, 0, 0});
             // Only the button is disabled. Its image still catches the ray, so the search for a
             // button starts at A, passes over the disabled one and ends at B.
             a.SetEnabled(false);
             ui.Tap(onA);
         },
         {}, {1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        UiScene ui;
        Button& b = ui.AddButton(nullptr, "B", onB, {200, 200});
        // Row comes after B on the canvas, so everything in it, A included, is drawn above B.
        Engine::GameObject& row = ui.AddObject(nullptr, "Row", {0, 0});
        Button& a = ui.AddButton(&row, "A", onA, {200, 200});
        c.act(ui, a, b);
        EXPECT_EQ(ui.counted["A"], c.a) << c.name << ": A";
        EXPECT_EQ(ui.counted["B"], c.b) << c.name << ": B";
        EXPECT_EQ(ui.pressOverUi, c.pressOverUi) << c.name << ": the press landed on the UI";
    }
}

TEST(UiPointer, PointerOverUiHoldsOnlyInTheFrameOfThePress) {
    UiScene ui;
    ui.AddButton(nullptr, "A", {0, 0}, {200, 200});
    ui.Press({0, 0});
    EXPECT_TRUE(ui.events->IsPointerOverUI());
    // The pointer stays down through this frame. Holding is not a new press, so the flag has to
    // drop.
    ui.runtime.Step(Frame);
    EXPECT_FALSE(ui.events->IsPointerOverUI()) << "held, no new press";
    // Without this release the next Press would not be a fresh one.
    ui.Release({0, 0});
    ui.Press({0, 600});
    EXPECT_FALSE(ui.events->IsPointerOverUI()) << "a press on the table";
}

::testing::AssertionResult Near(glm::vec4 actual, glm::vec4 expected) {
    // All four channels must agree within 1e-4, alpha included, so a tint with the right colour
    // but the wrong opacity fails.
    if (glm::all(glm::lessThan(glm::abs(actual - expected), glm::vec4(1e-4f)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << "), want (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ", " << expected.a << ")";
}

TEST(UiButtonTint, FadesToTheStateColourOverTheFadeDuration) {
    UiScene ui;
    Button& button = ui.AddButton(nullptr, "A", {0, 0}, {200, 200});
    // A copy, so the changes made to button.colors further down do not alter the expected colours.
    const ColorBlock colours = button.colors;
    ui.runtime.Step(Frame);
    EXPECT_EQ(button.GetState(), SelectionState::Normal);
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.normalColor));

    // Pressed: halfway after half the fade, there after the rest.
    ui.runtime.GetInput().SetPointerPosition(ui.canvas->CanvasToScreen({0, 0}));
    ui.runtime.GetInput().PressPointer();
    // The fade is linear and starts in the frame of the press: half the duration gives an even mix
    // of the two colours.
    ui.runtime.Step(colours.fadeDuration * 0.5f);
    EXPECT_EQ(button.GetState(), SelectionState::Pressed);
    EXPECT_TRUE(Near(button.GetCurrentTint(), glm::mix(colours.normalColor, colours.pressedColor, 0.5f)));
    ui.runtime.Step(colours.fadeDuration * 0.5f);
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.pressedColor));

    // Sliding off while held shows the normal colour; a fade turned round starts where it is.
    ui.Move({0, 600});
    EXPECT_EQ(button.GetState(), SelectionState::Normal);
    // Captured and not computed: one frame into the fade back, the tint lies somewhere between
    // pressed and normal.
    const glm::vec4 turned = button.GetCurrentTint();
    ui.Move({0, 0});
    EXPECT_EQ(button.GetState(), SelectionState::Pressed);
    // The new fade runs from the captured tint over the full duration, so one frame covers Frame /
    // fadeDuration of the way. glm::mix does not clamp, so this expectation needs a fadeDuration
    // of at least Frame.
    EXPECT_TRUE(Near(button.GetCurrentTint(), glm::mix(turned, colours.pressedColor, Frame / colours.fadeDuration)));

    // Released with the pointer still on it: highlighted.
    ui.runtime.GetInput().ReleasePointer();
    // Has to outlast the fade, or the tint would still be on its way when it is compared.
    ui.runtime.Advance(0.2f);
    EXPECT_EQ(button.GetState(), SelectionState::Highlighted);
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.highlightedColor));

    // Not interactable, by itself or by a group: the disabled colour, times the multiplier.
    button.colors.colorMultiplier = 0.5f;
    button.interactable = false;
    ui.runtime.Advance(0.2f);
    EXPECT_EQ(button.GetState(), SelectionState::Disabled);
    // The multiplier scales alpha along with the colour channels.
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.disabledColor * 0.5f));
    // Both settings go back to normal first, so the disabled state that follows can come from the
    // group alone.
    button.interactable = true;
    button.colors.colorMultiplier = 1.0f;
    // Placed on the canvas object, above the button, to show that the state follows groups further
    // up as well as the button's own flag.
    PanelGroup& group = ui.canvasObject->AddComponent<PanelGroup>();
    group.interactable = false;
    ui.runtime.Advance(0.2f);
    EXPECT_EQ(button.GetState(), SelectionState::Disabled);
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.disabledColor));

    // No fade at all: the colour in the frame the state changes.
    button.colors.fadeDuration = 0.0f;
    group.interactable = true;
    ui.runtime.Step(Frame);
    EXPECT_TRUE(Near(button.GetCurrentTint(), colours.highlightedColor));
}

TEST(UiButtonTint, AButtonThatAppearsShowsItsStateColourAtOnce) {
    UiScene ui;
    Engine::GameObject& screen = ui.AddObject(nullptr, "Screen", {0, 0});
    // Hidden before the button is added, so activating the screen later is the moment the button
    // first appears.
    screen.SetActive(false);
    Button& button = ui.AddButton(&screen, "A", {0, 0}, {200, 200});
    button.interactable = false;
    screen.SetActive(true);
    // No frame is stepped between activation and this check, so the colour must be set on
    // activation itself and not by the next update.
    EXPECT_TRUE(Near(button.GetCurrentTint(), button.colors.disabledColor)) << "no fade in from white";
    // Without a targetGraphic the button tints the image on its own object; assigning one takes
    // precedence, even if it sits elsewhere on the canvas.
    EXPECT_EQ(button.GetTargetImage(), button.GetGameObject().GetComponent<Image>());
    Image& other = ui.AddImage(nullptr, "Other", {0, 0}, {10, 10});
    button.targetGraphic = &other;
    EXPECT_EQ(button.GetTargetImage(), &other);
}

} // namespace
