// Escape against the full-screen adverts, pressed as a player's key arrives: an SDL key event
// through the window's translation into the game's input, then the frame the program's loop
// runs. Escape closes an advert once it offers its close, and before that (a rewarded video
// still counting down) does nothing at all: no close, no reward, and nothing under the advert
// takes the key in its place.
#include "support/DesktopLoop.h"
#include "support/SdlEvents.h"

#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "backends/sdl/detail/EventTranslation.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/GlobalParams.h"
#include "game/Dialog/DialogPresenter.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace DesktopTests {
namespace {

using Sdk::Ads::House::AdFormat;
namespace SdlEvents = TestSupport::SdlEvents;

constexpr const char* InterstitialUnit = "0000000000000b04";
constexpr const char* RewardedUnit = "0000000000000b05";
constexpr const char* AppOpenUnit = "0000000000000b06";
constexpr float RewardCountdown = 3.0f;

class KeyboardAdvertTest : public DesktopLoopTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DesktopLoopTest::SetUp();
        Sdk::Ads::House::HouseAdProfile profile;
        profile.rewardCountdownSeconds = RewardCountdown;
        house.SetProfile(profile);
        view = &App::BuildHouseAdView(house);
        house.Events().InterstitialHidden.Subscribe([this](const std::string& unit) { hidden.push_back(unit); });
        house.Events().RewardedHidden.Subscribe([this](const std::string& unit) { hidden.push_back(unit); });
        house.Events().AppOpenHidden.Subscribe([this](const std::string& unit) { hidden.push_back(unit); });
        house.Events().RewardReceived.Subscribe([this](const std::string&) { ++rewards; });
    }
    void TearDown() override {
        view->SetNetwork(nullptr);
        DesktopLoopTest::TearDown();
    }

    // Loaded, shown, and mirrored on the screen.
    void Show(AdFormat format) {
        switch (format) {
        case AdFormat::Interstitial:
            house.LoadInterstitial(InterstitialUnit);
            LoopFor(house.GetProfile().latencySeconds + 0.1f);
            house.ShowInterstitial(InterstitialUnit);
            break;
        case AdFormat::Rewarded:
            house.LoadRewarded(RewardedUnit);
            LoopFor(house.GetProfile().latencySeconds + 0.1f);
            house.ShowRewarded(RewardedUnit);
            break;
        default:
            house.LoadAppOpen(AppOpenUnit);
            LoopFor(house.GetProfile().latencySeconds + 0.1f);
            house.ShowAppOpen(AppOpenUnit);
            break;
        }
        LoopFrame();
    }

    // Escape down in one frame and up in the next, as the window hands them over, then the
    // frames the tap it makes takes.
    void PressEscape() {
        const auto feed = [this](Uint32 type) {
            Backends::detail::ApplyEvent(SdlEvents::Key(type, SDLK_ESCAPE), context, window, runtime);
            LoopFrame();
        };
        feed(SDL_KEYDOWN);
        feed(SDL_KEYUP);
        while (!taps.IsIdle()) {
            LoopFrame();
        }
    }

    bool Shows(AdFormat format) {
        return App::FindObject(runtime.GetScene(), std::string(App::HouseAdView::ObjectName(format))) != nullptr;
    }
    bool ContinueShows() { return refs.dialogPresenter->GetGameObject().IsActiveInHierarchy(); }

    Sdk::Ads::House::HouseAdNetwork house{{}, 5};
    App::HouseAdView* view = nullptr;
    Backends::detail::EventContext context;
    Backends::detail::WindowState window;
    std::vector<std::string> hidden;
    int rewards = 0;
};

constexpr int AdvertCases = 6;

TEST_P(KeyboardAdvertTest, EscapeClosesAFullScreenAdvertOnlyOnceItMayClose) {
    struct Case {
        const char* what;
        AdFormat format;
        // The run's continue dialog up on the title under the advert, as at a launch with a run kept.
        bool overContinue;
        // Game seconds between the show and the key.
        float after;
        bool closes;
        int rewards;
    };
    const Case cases[] = {
        {"an interstitial", AdFormat::Interstitial, false, 0.0f, true, 0},
        {"a rewarded video counting down", AdFormat::Rewarded, false, 1.0f, false, 0},
        {"a rewarded video past its countdown", AdFormat::Rewarded, false, RewardCountdown + 0.5f, true, 1},
        {"the launch advert", AdFormat::AppOpen, false, 0.0f, true, 0},
        {"the launch advert over the continue dialog", AdFormat::AppOpen, true, 0.0f, true, 0},
        {"a rewarded video counting down over the continue dialog", AdFormat::Rewarded, true, 1.0f, false, 0},
    };
    static_assert(std::size(cases) == AdvertCases);
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.what);

    if (c.overContinue) {
        Common::GlobalParams::StageNumber = 7;
        refs.basePresenter->ShowDialog(Dialog::Enums::DialogType::Continue);
        LoopFrame();
        ASSERT_TRUE(ContinueShows());
    }
    Show(c.format);
    ASSERT_TRUE(Shows(c.format));
    LoopFor(c.after);
    PressEscape();

    EXPECT_EQ(Shows(c.format), !c.closes);
    EXPECT_EQ(hidden.size(), c.closes ? 1u : 0u);
    EXPECT_EQ(rewards, c.rewards);
    if (c.overContinue) {
        // The key was the advert's: the dialog it covered is still there to answer.
        EXPECT_TRUE(ContinueShows());
        EXPECT_EQ(Common::GlobalParams::StageNumber, 7);
    }
    if (!c.closes) {
        // Once the countdown ends the same key closes it, and the reward comes with the close.
        LoopFor(RewardCountdown);
        PressEscape();
        EXPECT_FALSE(Shows(c.format));
        EXPECT_EQ(rewards, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardAdvertTest, ::testing::Range(0, AdvertCases));

} // namespace
} // namespace DesktopTests
