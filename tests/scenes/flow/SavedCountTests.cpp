// The counts the game keeps in its settings, at the top of their range: the screens that count
// them (the confirm screen counts answers, the between-stage screen clears, visits since the
// last video and the stage) stop at the largest value instead of wrapping to a negative count,
// after which the video would never be demanded again and the advert popups would stop.
#include "support/FlowTestSupport.h"

#include "engine/log/Log.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Confirm/ConfirmPresenter.h"
#include "game/Next/NextPresenter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace FlowTests {
namespace {

using Common::FBConfigKey;
using Common::PrefsKey;

constexpr int Max = std::numeric_limits<int>::max();

TEST(SavedCount, CountsStopAtTheTopOfTheirRange) {
    enum class Screen { Confirm, Next };
    struct Case {
        const char* name;
        std::string_view key;
        int saved;
        Screen counter;
        int expected;
        bool expectWarning;
    };
    const Case cases[] = {
        {"answers of the run at the top", PrefsKey::TotalPlayStage, Max, Screen::Confirm, Max, false},
        {"clears of all time at the top", PrefsKey::TotalClearCount, Max, Screen::Next, Max, false},
        {"clears of all time one below", PrefsKey::TotalClearCount, Max - 1, Screen::Next, Max, false},
        {"visits since the video at the top", PrefsKey::MovieAdCount, Max, Screen::Next, Max, false},
        // What an older build left after wrapping: counted from zero again, so the video is due
        // as it would be on a fresh install.
        {"visits since the video wrapped", PrefsKey::MovieAdCount, -Max + 1, Screen::Next, 1, true},
        {"clears of all time wrapped", PrefsKey::TotalClearCount, -5, Screen::Next, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowGame game;
        Common::GlobalParams::StageNumber = 4;
        game.Settings().SetInt(c.key, c.saved);
        Engine::Log::Capture log;
        if (c.counter == Screen::Confirm) {
            game.refs.confirmPresenter->Show(true);
        } else {
            game.refs.nextPresenter->Show();
        }
        game.Frames(1);
        EXPECT_EQ(game.Settings().GetInt(c.key), c.expected);
        bool warned = false;
        for (const Engine::LogEntry& entry : log.Entries()) {
            warned = warned || entry.text.find(std::string(c.key) + " is " + std::to_string(c.saved)) != std::string::npos;
        }
        EXPECT_EQ(warned, c.expectWarning);
    }
}

TEST(SavedCount, AVideoLongOverdueIsStillDemanded) {
    FlowGame game;
    Common::GlobalParams::StageNumber = 4;
    game.Settings().SetInt(PrefsKey::MovieAdCount, Max);
    game.refs.nextPresenter->Show();
    game.Frames(1);
    EXPECT_TRUE(IsShown(game.refs.nextPresenter->nextMovieAdButton));
    EXPECT_FALSE(IsShown(game.refs.nextPresenter->nextButton));
}

// The longest run a stage number can count: its last stage saves no stage past the top. A
// longer one is refused when read (its built-in 200 stages answer instead).
TEST(SavedCount, TheStageStopsAtTheTopOfItsRange) {
    struct Case {
        const char* total;
        int stage;
        const char* expectedTitle;
    };
    const Case cases[] = {
        {"2147483647", Max - 1, "NEXT 2147483647/2147483647"},
        {"2147483647", Max, "あなたの脳年齢は..."},
        {"9223372036854775807", 199, "NEXT 200/200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.total) + ", stage " + std::to_string(c.stage));
        FlowGame game;
        game.remote.values[FBConfigKey::TotalStage] = c.total;
        Common::GlobalParams::StageNumber = c.stage;
        game.refs.nextPresenter->Show();
        game.Frames(1);
        EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), c.stage == Max ? Max : c.stage + 1);
        EXPECT_EQ(game.refs.nextPresenter->titleText->text, c.expectedTitle);
    }
}

} // namespace
} // namespace FlowTests
