// The history screen in the assembled game: opened from the title and from the result by their
// buttons (pointer or key), it covers its opener, charts the record, and gives the opener back
// as it was when closed; with no run it invites the player to play one.
#include "support/TitleTestSupport.h"

#include "app/KeyboardControls.h"
#include "app/automation/SceneDump.h"
#include "game/Common/InstalledServices.h"
#include "game/History/HistoryPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/history/RunHistory.h"

#include <gtest/gtest.h>

namespace {

using App::KeyboardControls;
using History::HistoryPresenter;
using Sdk::History::RunRecord;
using TitleTests::IsShown;

// Only the time and the age vary between runs. The other numbers are set by hand and must agree
// with each other: 150 right of 200 is the 75 percent that the list of recent runs is expected to
// show.
RunRecord Finished(Engine::LocalTime at, int age) {
    RunRecord run;
    run.finishedAt = at;
    run.stages = 200;
    run.firstAnswersRight = 150;
    run.ratePercent = 75.0f;
    run.brainAge = age;
    return run;
}

// Holds the record, the game and the installed services for one test. The scene is not built here,
// because a test first sets the clock and fills the record, then calls Build itself.
class HistoryScreen : public ::testing::Test {
protected:
    HistoryScreen() { services.Install({.history = &record}); }

    HistoryPresenter& Screen() { return *game.refs.historyPresenter; }
    Engine::Scene& Scene() { return game.runtime.GetScene(); }

    // Frames until the screen has faded in (or out) completely.
    void UntilSettled() { game.Frames(45); }

    // Counts the images that are shown, not the length of the vector, so images kept hidden in it
    // add nothing.
    int ActiveCount(const std::vector<Engine::UI::Image*>& images) {
        int count = 0;
        for (const Engine::UI::Image* image : images) {
            count += IsShown(image) ? 1 : 0;
        }
        return count;
    }

    // Declared first so that it is destroyed last: the services are given a pointer to this
    // record, and it must stay valid while the game and the services are torn down.
    Sdk::History::MemoryRunHistory record;
    TitleTests::TitleGame game;
    Common::InstalledServices services;
};

TEST_F(HistoryScreen, TheTitlesButtonOpensTheChartAndClosingGivesTheTitleBack) {
    // Four days played of the last five, with a gap: two lines, four dots.
    game.clock = {2027, 1, 6, 9, 0, 0};
    // Day 4 is left out on purpose. It splits the chart into the pairs 2-3 and 5-6, and it cuts
    // the streak.
    for (const auto& [day, age] : std::vector<std::pair<int, int>>{{2, 50}, {3, 46}, {5, 44}, {6, 41}}) {
        record.Append(Finished({2027, 1, day, 8, 0, 0}, age));
    }
    // A second run on the 6th, better than the 41 before it. It makes five runs on four days, so
    // counting runs and counting days give different answers.
    record.Append(Finished({2027, 1, 6, 8, 30, 0}, 39));
    game.Build();
    Engine::UI::PanelGroup* titleGroup = game.refs.titlePresenter->GetGameObject().GetComponent<Engine::UI::PanelGroup>();
    ASSERT_NE(titleGroup, nullptr);

    ASSERT_EQ(KeyboardControls::FindHistoryButton(Scene()), game.refs.titlePresenter->historyButton);
    game.Tap(game.refs.titlePresenter->historyButton);
    UntilSettled();
    ASSERT_TRUE(IsShown(&Screen()));
    // The title stays underneath as it was, out of sight and out of reach.
    EXPECT_TRUE(IsShown(game.refs.titlePresenter));
    // The title is hidden through its group's alpha while its object stays active, which is why
    // IsShown still holds for it above.
    EXPECT_EQ(titleGroup->alpha, 0.0f);
    EXPECT_EQ(KeyboardControls::FindForwardButton(Scene()), Screen().closeButton);
    EXPECT_EQ(KeyboardControls::FindHistoryButton(Scene()), nullptr);

    EXPECT_EQ(ActiveCount(Screen().chartDots), 4);
    // A line joins neighbouring days only: 2 to 3 and 5 to 6, with none across the missing day 4.
    EXPECT_EQ(ActiveCount(Screen().chartSegments), 2);
    EXPECT_EQ(Screen().bestText->text, "39才");
    EXPECT_EQ(Screen().weekBestText->text, "39才");
    // Counted back from the clock's day: the 6th and the 5th, then the gap on the 4th ends it.
    EXPECT_EQ(Screen().streakText->text, "2日");
    EXPECT_EQ(Screen().runCountText->text, "5回");
    // The newest run comes first, so index 0 is the 08:30 run and index 4 the oldest of the five.
    EXPECT_EQ(Screen().recentTexts[0]->text, "1/6 08:30　正答率 75%　39才");
    EXPECT_TRUE(IsShown(Screen().recentTexts[4]));
    // The plotted ages go from 39 to 50, and the end labels 35 and 55 leave room on both sides.
    EXPECT_EQ(Screen().ageAxisTexts.front()->text, "35");
    EXPECT_EQ(Screen().ageAxisTexts.back()->text, "55");
    EXPECT_FALSE(IsShown(Screen().emptyObject));

    const nlohmann::ordered_json dump = App::Automation::DumpScene(Scene(), &Screen().GetGameObject());
    ASSERT_TRUE(dump["history"].is_object()) << dump.dump();
    // Compared as text, so the order of the keys counts too. The 6th appears once, with its better
    // age of 39 and not 41.
    EXPECT_EQ(dump["history"]["points"].dump(),
              R"([{"day":"2027-01-02","age":50},{"day":"2027-01-03","age":46},{"day":"2027-01-05","age":44},{"day":"2027-01-06","age":39}])");
    EXPECT_EQ(dump["history"]["streakDays"], 2);
    EXPECT_EQ(dump["history"]["runs"], 5);
    EXPECT_EQ(dump["history"]["bestAge"], 39);

    // Escape stands for the close button.
    ASSERT_EQ(KeyboardControls::FindCloseButton(Scene()), Screen().closeButton);
    game.Tap(KeyboardControls::FindCloseButton(Scene()));
    UntilSettled();
    EXPECT_FALSE(IsShown(&Screen()));
    EXPECT_EQ(titleGroup->alpha, 1.0f);
    EXPECT_TRUE(titleGroup->blocksRaycasts);
    EXPECT_EQ(KeyboardControls::FindForwardButton(Scene()), game.refs.titlePresenter->startButton);

    // And again: a second visit reads the record afresh.
    record.Append(Finished({2027, 1, 6, 9, 0, 0}, 30));
    game.Tap(game.refs.titlePresenter->historyButton);
    UntilSettled();
    EXPECT_EQ(Screen().runCountText->text, "6回");
    EXPECT_EQ(Screen().bestText->text, "30才");
}

TEST_F(HistoryScreen, WithNoRunYetItInvitesThePlayerInsteadOfAnEmptyChart) {
    game.Build();
    game.Tap(game.refs.titlePresenter->historyButton);
    UntilSettled();
    ASSERT_TRUE(IsShown(&Screen()));
    EXPECT_TRUE(IsShown(Screen().emptyObject));
    EXPECT_FALSE(IsShown(Screen().contentObject));
    EXPECT_EQ(ActiveCount(Screen().chartDots), 0);
    const nlohmann::ordered_json dump = App::Automation::DumpScene(Scene(), &Screen().GetGameObject());
    EXPECT_EQ(dump["history"]["empty"], true);
    EXPECT_EQ(dump["history"]["points"].size(), 0u);
    // With no run the best age is null, not 0, which could be read as a real age.
    EXPECT_EQ(dump["history"]["bestAge"], nullptr);
}

TEST_F(HistoryScreen, FromTheResultItRecordsNothingMoreAndClosesBackToTheSameResult) {
    // The last value is the offset from UTC in seconds: 9 * 3600 gives the +09:00 expected in the
    // formatted time below.
    game.clock = {2027, 1, 6, 21, 15, 0, 9 * 3600};
    game.Build();
    Result::ResultPresenter& result = *game.refs.resultPresenter;
    // The result is shown directly instead of by playing a run, so the title has to be put away by
    // hand.
    game.refs.titlePresenter->GetGameObject().SetActive(false);
    result.Show();
    game.Frames(30);
    ASSERT_EQ(record.LoadAll().size(), 1u);
    EXPECT_EQ(Sdk::History::FormatFinishedAt(record.LoadAll()[0].finishedAt), "2027-01-06T21:15:00+09:00");
    // A copy of the text, not a reference, so it can be compared after the history screen has come
    // and gone.
    const std::string age = result.ageText->text;

    game.Tap(result.historyButton);
    UntilSettled();
    ASSERT_TRUE(IsShown(&Screen()));
    EXPECT_EQ(Screen().runCountText->text, "1回");
    EXPECT_EQ(ActiveCount(Screen().chartDots), 1);
    // One day gives a dot but has no neighbour to draw a line to.
    EXPECT_EQ(ActiveCount(Screen().chartSegments), 0);

    game.Tap(Screen().closeButton);
    UntilSettled();
    EXPECT_FALSE(IsShown(&Screen()));
    EXPECT_TRUE(IsShown(&result));
    EXPECT_FALSE(IsShown(game.refs.titlePresenter));
    EXPECT_EQ(result.ageText->text, age);
    // Still one record: showing the result wrote it, and coming back from the history must not
    // write it again.
    EXPECT_EQ(record.LoadAll().size(), 1u);
    EXPECT_EQ(KeyboardControls::FindForwardButton(Scene()), result.homeButton);
}

} // namespace
