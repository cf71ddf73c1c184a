// The card table in the assembled scene: streak rule, bodies, taps through the real ray cast,
// the clear and miss reactions, and the reset back to the registered poses.
#include "app/CardTableScene.h"
#include "engine/animation/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/Velmo/InitSaveManager.h"
#include "game/Select/SelectPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace {

using Common::PolygonObjectManager;

// Counts by each object's own active flag, so the state of its parents plays no part. The pointers
// must not be null.
int CountShown(const std::vector<Engine::GameObject*>& objects) {
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](auto* o) { return o->IsActiveSelf(); }));
}

// Gives each of the 16 slots a different card number, four consecutive ones per row with rows 13
// apart. Slot 0 gets 2, slot 7 gets 1 * 13 + 2 + 3 = 18 and slot 15 gets 44.
std::array<int, 16> FullLayout() {
    std::array<int, 16> layout{};
    for (int i = 0; i < 16; ++i) {
        layout[static_cast<std::size_t>(i)] = (i / 4) * 13 + 2 + i % 4;
    }
    return layout;
}

// Builds the whole scene anew for each test and drives it through the runtime: tests call the
// table directly or press the pointer, let time pass, then read the objects' state. Nothing moves
// between calls unless a test steps or advances the runtime.
class CardTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Global parameters outlive a test, so they are reset before the scene is built; otherwise
        // a streak could carry over from the test before.
        Common::GlobalParams::ResetForTests();
        runtime.GetDevice().SetScreenSize({1080, 1920});
        scene = App::BuildCardTableScene();
        table = scene.polygonObjectManager;
        // Runs one frame without letting time pass, so tests begin from a scene that has been
        // through a frame but has not moved on.
        runtime.Step(0.0f);
    }

    // Streak set by real clears, the only way the game grows it.
    void ClearTimes(int times) {
        // With a count of zero no clear happens and only the time below passes, which the tables
        // starting at streak 0 rely on.
        for (int i = 0; i < times; ++i) {
            table->Clear(1, 0);
        }
        runtime.Advance(0.3f);
    }

    // Turns a world point into the screen position a finger would touch, so the tap takes the same
    // way back through the camera. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void PressAt(glm::vec3 world) {
        Engine::Camera* camera = Engine::Camera::Main();
        ASSERT_NE(camera, nullptr);
        const glm::vec3 screen = camera->WorldToScreenPoint(world);
        runtime.GetInput().SetPointerPosition({screen.x, screen.y});
        runtime.GetInput().PressPointer();
    }

    // Runs a frame after the release, so the next press in the same test starts with the pointer
    // up.
    void ReleasePointer() {
        runtime.GetInput().ReleasePointer();
        runtime.Step(0.0f);
    }

    // The fixed seed makes the random draws repeat from run to run. Declared ahead of the scene,
    // the runtime is destroyed after it.
    Engine::Runtime runtime{{.seed = 21, .assetRoots = {ODDCARD_GENERATED_ASSETS, ODDCARD_SOURCE_ASSETS}}};
    App::CardTableScene scene;
    // Points to the manager in the scene and is set in SetUp; the fixture does not own it.
    PolygonObjectManager* table = nullptr;
};

TEST_F(CardTableTest, StreakBringsCharactersToTheTable) {
    ASSERT_EQ(table->characters.size(), 5u);
    struct Case {
        int streak;
        int shown;
    };
    // Total streaks, not steps: the loop adds only the difference, so going from 7 to 12 makes
    // five more clears.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 3}, {7, 4}, {12, 5}};
    int streak = 0;
    for (const Case& c : cases) {
        ClearTimes(c.streak - streak);
        streak = c.streak;
        ASSERT_EQ(table->GetClearCount(), c.streak);
        // The number of characters is read after a reset, which is where the streak takes effect
        // on who is shown.
        table->Reset();
        EXPECT_EQ(CountShown(table->characters), c.shown) << "streak " << c.streak;
        EXPECT_TRUE(table->characters[0]->IsActiveSelf());
    }
    // A miss ends the streak of 12, so the next reset goes back from five characters to one.
    table->Miss(0);
    table->Reset();
    EXPECT_EQ(CountShown(table->characters), 1);
}

TEST_F(CardTableTest, BodiesAreDrawnOnlyWithoutAStreak) {
    const auto& names = table->GetCharacterNames();
    ASSERT_GE(names.size(), 3u);
    // Lists the bodies switched on under a character's "Geometry" child. That child must exist,
    // since the result of the search is used unchecked.
    auto worn = [&](Engine::GameObject* character) {
        std::vector<std::string> active;
        for (const auto& body : character->FindChild("Geometry")->GetChildren()) {
            if (body->IsActiveSelf()) {
                active.push_back(body->GetName());
            }
        }
        return active;
    };
    std::set<std::string> seen;
    // 20 resets of five characters make the 100 draws. Hidden characters count too: at streak 0
    // only one is shown, yet each must have exactly one body on.
    for (int round = 0; round < 20; ++round) {
        table->Reset();
        for (auto* character : table->characters) {
            const auto active = worn(character);
            ASSERT_EQ(active.size(), 1u);
            ASSERT_NE(std::find(names.begin(), names.end(), active[0]), names.end());
            seen.insert(active[0]);
        }
    }
    // Each name seen was already found in the list, so equal sizes mean that no body was left out.
    // The fixed seed keeps this from failing by chance.
    EXPECT_EQ(seen.size(), names.size()) << "every body comes up in 100 draws";

    // From a streak of one on, a reset must keep the bodies. They are noted after the clear and
    // compared over five resets, as a fresh draw could repeat a body once by luck.
    ClearTimes(1);
    std::vector<std::vector<std::string>> before;
    for (auto* character : table->characters) {
        before.push_back(worn(character));
    }
    for (int round = 0; round < 5; ++round) {
        table->Reset();
        for (std::size_t i = 0; i < table->characters.size(); ++i) {
            EXPECT_EQ(worn(table->characters[i]), before[i]);
        }
    }
}

TEST_F(CardTableTest, ShownCharactersIdleAtTheirOwnSpeed) {
    // A streak of 12 puts all five characters on the table, so the loop checks none that is
    // hidden.
    ClearTimes(12);
    table->Reset();
    for (auto* character : table->characters) {
        auto* animator = character->GetComponent<Engine::Animator>();
        ASSERT_NE(animator, nullptr);
        const std::string state = animator->GetCurrentStateName();
        // rfind from position 0 matches only at the start, so this accepts any state whose name
        // begins with "Idle".
        EXPECT_EQ(state.rfind("Idle", 0), 0u) << state;
        EXPECT_GE(animator->GetSpeed(), 0.75f);
        EXPECT_LE(animator->GetSpeed(), 1.25f);
    }
}

TEST_F(CardTableTest, TapOnSlotSevenGoesThroughTheRayCast) {
    // The odd card lies in slot 3, so the tap on slot 7 is a wrong one and leaves a mark.
    table->CreateStage(0, FullLayout(), 3);
    runtime.Step(0.0f);
    PressAt(table->cards[7]->GetTransform().GetPosition());
    // Asked while the press is fresh, before another frame runs. ReleasePointer steps the runtime,
    // so it has to come after this.
    EXPECT_EQ(table->CheckTap(), 7);
    ReleasePointer();
    EXPECT_EQ(table->GetTapObjectNames(), std::vector<std::string>{"7"});

    table->Retry();
    // Retry shows the tapped card at half opacity. Its untouched neighbour in slot 6 stays opaque,
    // so the mark does not spread.
    const glm::vec4 marked = table->cards[7]->GetComponent<Engine::SpriteRenderer>()->GetColor();
    EXPECT_FLOAT_EQ(marked.a, 0.5f);
    EXPECT_FLOAT_EQ(table->cards[6]->GetComponent<Engine::SpriteRenderer>()->GetColor().a, 1.0f);
    // Marks are kept over retries until a new stage is laid out.
    table->Retry();
    EXPECT_FLOAT_EQ(table->cards[7]->GetComponent<Engine::SpriteRenderer>()->GetColor().a, 0.5f);

    // Laying out a stage, even the same one, forgets the taps and makes the cards opaque again.
    table->CreateStage(0, FullLayout(), 3);
    EXPECT_TRUE(table->GetTapObjectNames().empty());
    EXPECT_FLOAT_EQ(table->cards[7]->GetComponent<Engine::SpriteRenderer>()->GetColor().a, 1.0f);
}

TEST_F(CardTableTest, TapsOffTheCardsRecordNothing) {
    // -1 leaves a slot empty. Only slots 4 to 11 get a card, so slot 0 has a position on the table
    // but nothing to hit.
    std::array<int, 16> twoRows{};
    twoRows.fill(-1);
    for (int i = 4; i < 12; ++i) {
        twoRows[static_cast<std::size_t>(i)] = i;
    }
    table->CreateStage(0, twoRows, 5);
    runtime.Step(0.0f);

    struct Case {
        const char* what;
        glm::vec3 world;
    };
    // The character is aimed at 1.5 above its position, and the sky point lies far up and to the
    // side. Each press must give -1 and add no name to the taps.
    const Case cases[] = {
        {"an empty slot shows bare table", App::SlotPosition(0)},
        {"a character", table->characters[0]->GetTransform().GetPosition() + glm::vec3(0.0f, 1.5f, 0.0f)},
        {"the sky", table->characters[0]->GetTransform().GetPosition() + glm::vec3(-60.0f, 40.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        PressAt(c.world);
        EXPECT_EQ(table->CheckTap(), -1) << c.what;
        ReleasePointer();
    }
    EXPECT_TRUE(table->GetTapObjectNames().empty());
}

TEST_F(CardTableTest, OddCardClearLiftsAndSpinsTheCard) {
    table->CreateStage(0, FullLayout(), 9);
    Engine::Transform& card = table->cards[9]->GetTransform();
    // Taken before the clear, as the pose that the reset at the end has to restore.
    const glm::vec3 lying = card.GetLocalPosition();
    table->Clear(0, 0);
    EXPECT_EQ(table->GetClearCount(), 1);
    // Long enough for the card to reach its raised place, in steps of 0.02 s so that the movement
    // runs over several frames.
    runtime.Advance(0.2f, 0.02f);
    EXPECT_NEAR(glm::distance(card.GetLocalPosition(), PolygonObjectManager::ClearCardPosition), 0.0f, 1e-3f);
    // The spin has just begun turning it about its own face.
    const glm::quat shown = Engine::Transform::EulerToQuat(PolygonObjectManager::ClearCardEuler);
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so 0.99 allows about 16 degrees.
    EXPECT_NEAR(std::abs(glm::dot(card.GetLocalRotation(), shown)), 1.0f, 0.01f);

    // Mid-turn it faces elsewhere; each full turn of 2 s brings it round again, endlessly.
    for (int turn = 0; turn < 3; ++turn) {
        runtime.Advance(1.0f, 0.02f);
        // Below 0.9 means more than about 51 degrees away from the shown pose, which half a turn
        // clearly exceeds. The position is checked after each full turn, since the spin must not
        // shift the card.
        EXPECT_LT(std::abs(glm::dot(card.GetLocalRotation(), shown)), 0.9f) << "turn " << turn;
        runtime.Advance(1.0f, 0.02f);
        EXPECT_NEAR(std::abs(glm::dot(card.GetLocalRotation(), shown)), 1.0f, 0.01f) << "turn " << turn;
        EXPECT_NEAR(glm::distance(card.GetLocalPosition(), PolygonObjectManager::ClearCardPosition), 0.0f, 1e-3f);
    }

    for (auto* character : table->characters) {
        if (character->IsActiveSelf()) {
            const std::string state = character->GetComponent<Engine::Animator>()->GetCurrentStateName();
            // A shown character may cheer with one of the first four clips or be idle; hidden ones
            // are skipped.
            EXPECT_TRUE(state == "Clear1" || state == "Clear2" || state == "Clear3" || state == "Clear4" ||
                        state.rfind("Idle", 0) == 0)
                << state;
        }
    }

    table->Reset();
    // Half a second after the reset a spin or lift still running would have moved the card off its
    // place again.
    runtime.Advance(0.5f, 0.02f);
    EXPECT_NEAR(glm::distance(card.GetLocalPosition(), lying), 0.0f, 1e-4f) << "the spin stopped with the reset";
}

TEST_F(CardTableTest, HiddenCardClearRevealsTheFaceAndMovesNothing) {
    auto layout = FullLayout();
    // -2 marks the slot as the hidden card, which shows the question texture until the clear.
    layout[6] = -2;
    table->CreateStage(1, layout, 6);
    auto* sprite = table->cards[6]->GetComponent<Engine::SpriteRenderer>();
    ASSERT_TRUE(sprite->GetSprite().has_value());
    EXPECT_EQ(sprite->GetSprite()->texture, table->questionCard.texture);

    const glm::vec3 before = table->cards[6]->GetTransform().GetLocalPosition();
    // 29 is the card to reveal, as an index into cardSources. It differs from the 17 that the full
    // layout has in slot 6, so the face must come from this argument.
    table->Clear(1, 29);
    runtime.Advance(0.5f);
    ASSERT_TRUE(sprite->GetSprite().has_value());
    EXPECT_EQ(sprite->GetSprite()->texture, table->cardSources[29].texture);
    // Compared exactly, because this kind of clear must not move the card at all, unlike the lift
    // of the odd card.
    EXPECT_EQ(table->cards[6]->GetTransform().GetLocalPosition(), before);
}

// The effect playing on the sound manager's channels, by clip name, after a frame.
std::set<std::string> PlayingClips(Engine::Runtime& runtime) {
    std::set<std::string> names;
    // Goes through every channel in the scene, as the effect may play on any of them. Channels
    // without a clip are passed over, and a clip on two channels counts once.
    for (auto* channel : runtime.GetScene().FindComponents<Engine::AudioChannel>()) {
        if (channel->IsPlaying() && channel->GetClip()) {
            names.insert(channel->GetClip()->name);
        }
    }
    return names;
}

TEST_F(CardTableTest, ClearAndMissPlayTheirSounds) {
    table->CreateStage(0, FullLayout(), 3);
    table->Clear(0, 0);
    // The channels are read only after a frame has run since the call. Looking for the one name
    // leaves room for other sounds playing at the same time.
    runtime.Step(0.02f);
    EXPECT_TRUE(PlayingClips(runtime).contains("se_victory"));
    table->Reset();
    table->Miss(0);
    runtime.Step(0.02f);
    EXPECT_TRUE(PlayingClips(runtime).contains("se_bump"));
}

TEST_F(CardTableTest, TenthClearCheersWithTheSecondSet) {
    table->Reset();
    ClearTimes(9);
    // Called directly and not through ClearTimes, so no time passes and the states are those the
    // tenth clear has just set.
    table->Clear(1, 0);
    for (auto* character : table->characters) {
        if (!character->IsActiveSelf()) {
            continue;
        }
        const std::string state = character->GetComponent<Engine::Animator>()->GetCurrentStateName();
        // Guards the number below: for a state without this prefix, stoi would be given unrelated
        // text and could throw. "Clear7" gives 7, within the second set of 5 to 8.
        ASSERT_EQ(state.substr(0, 5), "Clear");
        const int number = std::stoi(state.substr(5));
        EXPECT_GE(number, 5);
        EXPECT_LE(number, 8);
    }
}

TEST_F(CardTableTest, MissBlowsEverythingAwayAndResetPutsItBack) {
    // A miss at streak 10 gives a strong blast, and the reset after the clears sets out the
    // matching characters before the start poses are noted.
    ClearTimes(10);
    table->Reset();
    table->CreateStage(0, FullLayout(), 3);
    std::vector<glm::vec3> start;
    for (auto* card : table->cards) {
        start.push_back(card->GetTransform().GetLocalPosition());
    }
    const glm::vec3 characterStart = table->characters[0]->GetTransform().GetLocalPosition();

    table->Miss(0);
    EXPECT_EQ(table->GetClearCount(), 0);
    for (auto* character : table->characters) {
        if (character->IsActiveSelf()) {
            EXPECT_EQ(character->GetComponent<Engine::Animator>()->GetCurrentStateName(), "Miss");
            // In the blast only the turn about X stays locked, so the characters can fly and
            // tumble; the reset must lock the cards fully again.
            EXPECT_EQ(character->GetComponent<Engine::RigidBody>()->GetConstraints(), Engine::Constraints::FreezeRotationX);
        }
    }
    runtime.Advance(0.5f, 0.02f);
    int moved = 0;
    for (std::size_t i = 0; i < table->cards.size(); ++i) {
        // Each comparison adds 0 or 1, so the sum counts the cards more than one unit from their
        // start.
        moved += glm::distance(table->cards[i]->GetTransform().GetLocalPosition(), start[i]) > 1.0f;
    }
    EXPECT_EQ(moved, 16) << "every card flew off";
    EXPECT_GT(glm::distance(table->characters[0]->GetTransform().GetLocalPosition(), characterStart), 1.0f);

    table->Reset();
    for (std::size_t i = 0; i < table->cards.size(); ++i) {
        auto* body = table->cards[i]->GetComponent<Engine::RigidBody>();
        EXPECT_NEAR(glm::distance(table->cards[i]->GetTransform().GetLocalPosition(), start[i]), 0.0f, 1e-5f);
        // Place, constraints and velocity are checked together: a card put back with its speed
        // left or its axes free would drift off in the steps that follow.
        EXPECT_EQ(body->GetConstraints(), Engine::Constraints::FreezeAll);
        EXPECT_EQ(body->GetLinearVelocity(), glm::vec3(0.0f));
    }
    // Frozen: a few more steps leave everything where the reset put it.
    runtime.Advance(0.5f, 0.02f);
    for (std::size_t i = 0; i < table->cards.size(); ++i) {
        EXPECT_NEAR(glm::distance(table->cards[i]->GetTransform().GetLocalPosition(), start[i]), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(glm::distance(table->characters[0]->GetTransform().GetLocalPosition(), characterStart), 0.0f, 1e-4f);
}

// One fixed step of the blast on a card of mass 1 changes its velocity by about force x 0.02 s
// (the fall-off over a 5000-unit radius is under a thousandth here), so the speed right after
// the step tells the force the streak gave: 250..599 at streak 0, 550..1099 at streak 10.
TEST_F(CardTableTest, BlastForceGrowsWithTheStreak) {
    struct Case {
        int streak;
        float minForce;
        float maxForce;
    };
    const Case cases[] = {{0, 250.0f, 599.0f}, {10, 550.0f, 1099.0f}};
    for (const Case& c : cases) {
        // Adds only what is missing. The miss of the first case sets the streak to 0, so the
        // second makes ten clears.
        ClearTimes(c.streak - table->GetClearCount());
        table->Reset();
        table->CreateStage(0, FullLayout(), 3);
        table->Miss(0);
        // Runs one physics step directly, because a normal advance could run several and the speed
        // would no longer stand for a single push.
        runtime.GetPhysics().FixedStep(Engine::Time::FixedDeltaTime);
        float slowest = 1e9f;
        float fastest = 0.0f;
        for (auto* card : table->cards) {
            const float speed = glm::length(card->GetComponent<Engine::RigidBody>()->GetLinearVelocity());
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
        }
        // Gravity adds or takes at most 9.81 * 0.02, about 0.2, depending on the direction of
        // flight. Streak 0 therefore allows speeds of about 4.75 to 12.18 and streak 10 about
        // 10.69 to 22.18; the 0.99 on the lower bound covers the fall-off with distance.
        const float gravityStep = 9.81f * Engine::Time::FixedDeltaTime;
        EXPECT_GE(slowest, c.minForce * Engine::Time::FixedDeltaTime * 0.99f - gravityStep) << "streak " << c.streak;
        EXPECT_LE(fastest, c.maxForce * Engine::Time::FixedDeltaTime + gravityStep) << "streak " << c.streak;
        runtime.Advance(0.1f, 0.02f);
    }
}

} // namespace
