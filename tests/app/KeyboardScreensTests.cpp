// Every screen against the keys a player tries first: Escape, Enter and an arrow, each from the
// screen as it comes up (no key used before it), with what each leaves showing; the focus ring
// drawn from the rectangle of what it rings; and the pause, which holds every clock and covers
// the cards.
#include "support/DesktopLoop.h"

#include "app/automation/SceneDump.h"
#include "engine/physics/Physics.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/GlobalParams.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/History/HistoryPresenter.h"
#include "game/Next/NextPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Select/PausePanel.h"
#include "game/Title/TitlePresenter.h"

#include <functional>
#include <iterator>
#include <string>

namespace DesktopTests {
namespace {

using Engine::Key;
using Json = nlohmann::ordered_json;

// Shares the small readings of the game that the table cases and the focus and pause tests below
// make, so that they all ask in the same way whether a screen shows.
class KeyboardScreensTest : public DesktopLoopTest {
protected:
    // Looked up again at each call and dereferenced without a check: the select presenter's object
    // has to carry the panel before a test asks for it.
    Select::PausePanel& Pause() { return *select->GetGameObject().GetComponent<Select::PausePanel>(); }
    // Goes by the whole hierarchy, so a presenter under a switched-off parent counts as hidden,
    // and so does a null one.
    bool Showing(const Engine::Component* presenter) const {
        return presenter && presenter->GetGameObject().IsActiveInHierarchy();
    }
    bool DialogShows() const { return Showing(refs.dialogPresenter); }
    // Gives a value of its own, not a view of the scene: a dump taken before a wait can be
    // compared with one taken after it.
    Json Dump() { return App::Automation::DumpScene(runtime.GetScene(), nullptr); }
};

// One case of the table a test, each from a fresh game at its title.
class KeyboardScreenKeyTest : public KeyboardScreensTest, public ::testing::WithParamInterface<int> {};
// Stated apart from the table because the suite is instantiated at namespace scope, while the rows
// are built inside the test body from lambdas that need the fixture.
constexpr int ScreenKeyCases = 31;

TEST_P(KeyboardScreenKeyTest, EveryScreenAnswersEscapeEnterAndTheArrows) {
    // How each screen is brought up, from the title.
    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    // Nothing is played until the returned function is called. It copies the number, the seed and
    // the flag, since it outlives this call and references to them would dangle.
    const auto stage = [this](int number, std::uint32_t seed, bool howTo) {
        return [=, this] { Play(number, seed, howTo); };
    };
    const Screen title{"title", [] {}};
    const Screen howTo{"how-to", stage(OddCardStage, 3, true)};
    const Screen oddCard{"odd-card stage", stage(OddCardStage, 3, false)};
    const Screen hiddenCard{"hidden-card stage", stage(HiddenCardStage, 8, false)};
    // Paused through the panel and not with P, so that the key under test is still the first one
    // pressed.
    const Screen paused{"pause", [this] {
                            Play(OddCardStage, 3);
                            Pause().Pause();
                        }};
    const Screen help{"help", [this] { overlay.help->Open(); }};
    const Screen cleared{"clear popup", [this] {
                             Play(OddCardStage, 3);
                             TapCard(select->GetCorrectCardIndex());
                             Wait(1.0f);
                         }};
    const Screen missed{"miss popup", [this] {
                            Play(OddCardStage, 3);
                            TapCard(WrongShownSlot());
                            Wait(1.5f);
                        }};
    // The title is switched off first. Left on, it would satisfy half of backOnTitle before Enter
    // had done anything.
    const Screen result{"result", [this] {
                            refs.titlePresenter->GetGameObject().SetActive(false);
                            refs.resultPresenter->Show();
                            Wait(1.5f);
                        }};
    const Screen history{"history", [this] {
                             refs.historyPresenter->OpenFrom(*refs.titlePresenter);
                             Wait(1.0f);
                         }};
    // The stage number is set before the dialog opens, and the checks look for the same 7
    // afterwards to tell a kept run from one started over.
    const Screen continueRun{"continue dialog", [this] {
                                 Common::GlobalParams::StageNumber = 7;
                                 refs.basePresenter->ShowDialog(Dialog::Enums::DialogType::Continue);
                                 LoopFrame();
                             }};

    using Check = std::function<bool()>;
    const Check staysOnTitle = [this] {
        return Showing(refs.titlePresenter) && !DialogShows() && !Showing(select);
    };
    // Both halves count: a paused stage still reports itself as started, so IsGameStart alone
    // would pass without the resume.
    const Check stageRuns = [this] { return select->IsGameStart() && !Pause().IsPaused(); };
    // The answer list has one entry for each stage already answered, so at stage 3 it holds 2
    // while the stage waits. A third entry would mean that the key had answered it.
    const Check stageWaits = [this] {
        return select->IsGameStart() && !Showing(confirm) &&
               CorrectCount().size() == static_cast<std::size_t>(Common::GlobalParams::StageNumber - 1);
    };
    const Check howToStaysUp = [this] { return select->IsHowToShown(); };
    const Check stillPaused = [this] { return Pause().IsPaused(); };
    const Check helpClosed = [this] { return !overlay.help->IsOpen(); };
    const Check helpOpen = [this] { return overlay.help->IsOpen(); };
    const Check onNext = [this] { return Showing(refs.nextPresenter); };
    // The clear and miss cases both use this, as both popups belong to the confirm screen.
    const Check onConfirm = [this] { return Showing(confirm); };
    // Asks for the popup itself: the confirm screen is up before Enter is pressed, so its showing
    // would prove nothing.
    const Check retryOffered = [this] { return IsShown(confirm->retryPopup); };
    const Check onResult = [this] { return Showing(refs.resultPresenter); };
    const Check backOnTitle = [this] {
        return Showing(refs.titlePresenter) && !Showing(refs.resultPresenter);
    };
    const Check historyUp = [this] { return refs.historyPresenter->GetGameObject().IsActiveInHierarchy(); };
    const Check historyClosed = [this] { return !refs.historyPresenter->GetGameObject().IsActiveInHierarchy(); };
    const Check runContinues = [this] {
        return Showing(select) && Common::GlobalParams::StageNumber == 7;
    };
    const Check runKeptOnTitle = [this] {
        return !DialogShows() && Showing(refs.titlePresenter) && Common::GlobalParams::StageNumber == 7;
    };
    const Check dialogStays = [this] { return DialogShows(); };

    struct Case {
        // Points at one of the screens above, which live until the test body ends.
        const Screen* screen;
        Key key;
        const char* does;
        Check check;
        // The path the focus then rests on ("" when it is not to be checked), the end of it.
        const char* focus;
    };
    // The whole table is built for each parameter but one row is run, so the other rows' open
    // functions are not called. In the arrow rows the first arrow brings the focus up at its
    // starting place whatever its direction: Left on the hidden-card stage lands on answer button
    // 0.
    const Case cases[] = {
        {&title, Key::Escape, "nothing", staysOnTitle, ""},
        {&title, Key::Enter, "starts a run", [this] { return Showing(select); }, ""},
        {&title, Key::Right, "shows the focus on start", staysOnTitle, "startButton"},
        {&howTo, Key::Escape, "nothing: the panel has only its OK", howToStaysUp, ""},
        {&howTo, Key::Enter, "its OK: the countdown starts", stageRuns, ""},
        {&howTo, Key::Down, "shows the focus on its OK", howToStaysUp, "howToOkButton"},
        {&oddCard, Key::Escape, "nothing", stageWaits, ""},
        {&oddCard, Key::Enter, "nothing yet: no card is chosen", stageWaits, ""},
        // This stage lays its eight cards on the middle two rows: 4 is the first in reading order.
        {&oddCard, Key::Right, "shows the focus on the first card", stageWaits, "4"},
        {&hiddenCard, Key::Escape, "nothing", stageWaits, ""},
        {&hiddenCard, Key::Left, "shows the focus on the first answer button", stageWaits, "AnswerButton_Image(Clone)[0]"},
        {&paused, Key::Escape, "resumes", stageRuns, ""},
        {&paused, Key::Enter, "resumes", stageRuns, ""},
        {&paused, Key::Up, "shows the focus on resume", stillPaused, "resumeButton"},
        {&help, Key::Escape, "closes it", helpClosed, ""},
        {&help, Key::Enter, "closes it", helpClosed, ""},
        {&help, Key::Down, "shows the focus on its close", helpOpen, "helpCloseButton"},
        {&cleared, Key::Escape, "nothing", onConfirm, ""},
        {&cleared, Key::Enter, "goes on to the next screen", onNext, ""},
        {&cleared, Key::Right, "shows the focus on its next", onConfirm, "clearButton"},
        {&missed, Key::Enter, "offers the retry", retryOffered, ""},
        {&missed, Key::Escape, "nothing", onConfirm, ""},
        {&result, Key::Escape, "nothing", onResult, ""},
        {&result, Key::Enter, "home, to the title", backOnTitle, ""},
        {&result, Key::Down, "shows the focus on home", onResult, "homeButton"},
        {&history, Key::Escape, "closes it", historyClosed, ""},
        {&history, Key::Enter, "closes it", historyClosed, ""},
        {&history, Key::Up, "shows the focus on its close", historyUp, "closeButton"},
        {&continueRun, Key::Escape, "closes it unanswered, the run kept", runKeptOnTitle, ""},
        {&continueRun, Key::Enter, "continues the run", runContinues, ""},
        {&continueRun, Key::Right, "shows the focus on continue", dialogStays, "yesButton"},
    };
    // A row added or removed without changing the count stops the build; otherwise a new last row
    // would go unrun, or the index would pass the end.
    static_assert(std::size(cases) == ScreenKeyCases);
    {
        const Case& c = cases[GetParam()];
        const std::string what = std::string(c.screen->name) + ", key " + std::to_string(static_cast<int>(c.key)) +
                                 ": " + c.does;
        c.screen->open();
        PressKey(c.key);
        // A second of frames lets a screen change finish, and gives an unwanted effect time to
        // appear in the rows that expect nothing.
        LoopFor(1.0f);
        EXPECT_TRUE(c.check()) << what;
        if (*c.focus != '\0') {
            const Json focus = Dump()["focus"];
            // The entry is null when no focus shows, and reading null as a string would throw, so
            // the test stops here with the case's name instead.
            ASSERT_TRUE(focus.is_string()) << what;
            const std::string path = focus.get<std::string>();
            // Matches the whole path or its last part after a slash: "4" accepts "4" and "a/4" but
            // not "a/14".
            EXPECT_TRUE(path == c.focus || path.ends_with(std::string("/") + c.focus)) << what << ": " << path;
        }
    }
}

// The end of the range is exclusive: 31 cases run as 0 to 30, the valid indices of the table.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardScreenKeyTest, ::testing::Range(0, ScreenKeyCases));

TEST_F(KeyboardScreensTest, TheRingGoesRoundWhatHasTheFocusAndAPointerHidesIt) {
    Play(OddCardStage, 3);
    // The first arrow just shows the focus, on card 4; the second moves it one card to the right,
    // to 5.
    PressKey(Key::Down);
    PressKey(Key::Right);
    const std::string path = keyboard.GetFocusPath();
    ASSERT_EQ(path, "5");
    ASSERT_TRUE(overlay.ring->IsShown());
    // The ring's bands enclose the card's own place on the screen.
    const glm::vec2 card = ScreenPointOf(table->cards[5]->GetTransform().GetPosition());
    // The bands come in the order top, bottom, left, right, and a rectangle is its smaller corner,
    // then its larger one.
    const auto top = overlay.ring->bands[0]->GetScreenRect();
    const auto bottom = overlay.ring->bands[1]->GetScreenRect();
    const auto left = overlay.ring->bands[2]->GetScreenRect();
    const auto right = overlay.ring->bands[3]->GetScreenRect();
    // Screen y grows downwards, so the top band's larger y must still be less than the card's. All
    // four checks take the band's edge nearest the card.
    EXPECT_LT(top.second.y, card.y);
    EXPECT_GT(bottom.first.y, card.y);
    EXPECT_LT(left.second.x, card.x);
    EXPECT_GT(right.first.x, card.x);
    // A person's press elsewhere (on the felt, answering nothing) hides it.
    runtime.GetInput().SetPointerPosition({5.0f, 5.0f});
    // Press and release get a frame of their own, so that the loop sees the pointer go down and
    // then up.
    runtime.GetInput().PressPointer();
    LoopFrame();
    runtime.GetInput().ReleasePointer();
    LoopFrame();
    EXPECT_FALSE(overlay.ring->IsShown());
    // A hidden ring also means that the dump reports no focus, not the last path it had.
    EXPECT_TRUE(Dump()["focus"].is_null());
}

TEST_F(KeyboardScreensTest, PauseHoldsEveryClockAndCoversTheCardsUntilResumed) {
    Play(OddCardStage, 3);
    // A body high above the table gives the physics something visible to move, which the countdown
    // and the cards would not show.
    Engine::GameObject& falling = runtime.GetScene().CreateObject("Falling");
    falling.GetTransform().SetLocalPosition({0.0f, 50.0f, 0.0f});
    falling.AddComponent<Engine::BoxCollider>();
    falling.AddComponent<Engine::RigidBody>();
    // Runs the stage a little first, so that the countdown and the fall are under way when the
    // pause comes.
    LoopFor(0.5f);

    PressKey(Key::P);
    ASSERT_TRUE(Pause().IsPaused());
    const Json before = Dump();
    const glm::vec3 fell = falling.GetTransform().GetPosition();
    // The loop keeps running its frames here; what must stand still is the game's time, not the
    // program.
    LoopFor(5.0f);
    const Json after = Dump();
    EXPECT_EQ(after["stage"], before["stage"]) << "the countdown moved";
    EXPECT_EQ(after["cards"], before["cards"]) << "the table moved";
    EXPECT_EQ(falling.GetTransform().GetPosition(), fell) << "the physics stepped";
    // A countdown already at zero would also compare equal above, so this shows that there was
    // time left to lose.
    EXPECT_GT(before["stage"]["timeLeft"].get<double>(), 0.0);
    for (const Json& card : after["cards"]) {
        // Slots with no active card have nothing to hide and are skipped.
        if (card["active"] == true) {
            EXPECT_TRUE(card["covered"].get<bool>()) << "card " << card["slot"] << " shows while paused";
        }
    }
    // Nothing answers on the table below the cover: a tap on the right card is no answer.
    TapCard(select->GetCorrectCardIndex());
    // No earlier stage has left an entry, so a tap that got through the cover would be the first
    // one in the list.
    EXPECT_TRUE(CorrectCount().empty());

    PressKey(Key::P);
    EXPECT_FALSE(Pause().IsPaused());
    LoopFor(0.5f);
    // Strictly less than at the pause: the countdown went on from the held value and was not
    // started afresh.
    EXPECT_LT(Dump()["stage"]["timeLeft"].get<double>(), before["stage"]["timeLeft"].get<double>());
    EXPECT_LT(falling.GetTransform().GetPosition().y, fell.y);
    falling.Destroy();
}

TEST_F(KeyboardScreensTest, PauseBackToTheTitleLeavesTheStageUnansweredAndTheRunKept) {
    // At stage 3 the run already has two answers, which lets the end of the test tell an abandoned
    // stage from one counted as a miss.
    Play(3, 3);
    // The Pause key does here what P does in the test above.
    PressKey(Key::Pause);
    ASSERT_TRUE(Pause().IsPaused());
    TapButton(*Pause().titleButton);
    LoopFor(1.5f);
    // Leaving has to release the clock as well, or the title would come up with game time still
    // stopped.
    EXPECT_FALSE(runtime.GetTime().IsPaused());
    EXPECT_TRUE(Showing(refs.titlePresenter));
    EXPECT_FALSE(Showing(select));
    // Still the two from before; a stage scored on leaving would make three.
    EXPECT_EQ(CorrectCount().size(), 2u) << "the stage left was not answered";
    EXPECT_EQ(Common::GlobalParams::StageNumber, 3);
}

} // namespace
} // namespace DesktopTests
