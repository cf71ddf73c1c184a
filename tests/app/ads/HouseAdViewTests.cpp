#include "support/AutomationFixture.h"

#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/ui/UI.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <array>
#include <functional>

namespace AutomationTests {
namespace {

using nlohmann::json;
using Sdk::Ads::House::AdFormat;
using Sdk::Ads::Mediation::BannerPosition;
using Sdk::Ads::Mediation::RectanglePosition;

// The view against a house network of its own: nothing else in the scene shows its adverts.
class HouseAdViewTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        view = &App::BuildHouseAdView(house);
    }

    // Past the network's load latency, and one frame for the view to mirror what shows.
    void Settle() { runtime.Advance(house.GetProfile().latencySeconds + 0.1f); }

    json DumpedAds() { return RunOne(R"({"dump": true})")["ads"]; }

    Sdk::Ads::House::HouseAdNetwork house{{}, 5};
    App::HouseAdView* view = nullptr;
};

TEST_F(HouseAdViewTest, EachAdvertLiesAtItsPixelRectangleOnAnyScreen) {
    struct Case {
        const char* what;
        glm::ivec2 screen;
        std::function<void(Sdk::Ads::House::HouseAdNetwork&)> show;
        const char* name;
        // Left, top, width, height in screen pixels.
        glm::vec4 rect;
    };
    std::vector<std::unique_ptr<Sdk::Ads::Direct::LayoutAd>> keep;
    const auto direct = [&keep](int width, int x, int y) {
        return [&keep, width, x, y](Sdk::Ads::House::HouseAdNetwork& network) {
            keep.push_back(network.CreateLayoutAd("200001", width));
            keep.back()->LoadAdAsync();
            Engine::GetRuntime().Advance(network.GetProfile().latencySeconds + 0.1f);
            keep.back()->AddAt(x, y);
        };
    };
    const auto mediation = [](AdFormat format, RectanglePosition position) {
        return [format, position](Sdk::Ads::House::HouseAdNetwork& network) {
            if (format == AdFormat::Banner) {
                network.CreateBanner("0000000000000b01", BannerPosition::BottomCenter);
            } else {
                network.CreateRectangle("0000000000000b02", position);
            }
            Engine::GetRuntime().Advance(network.GetProfile().latencySeconds + 0.1f);
            if (format == AdFormat::Banner) {
                network.ShowBanner("0000000000000b01");
            } else {
                network.ShowRectangle("0000000000000b02");
            }
        };
    };
    const auto interstitial = [](Sdk::Ads::House::HouseAdNetwork& network) {
        network.LoadInterstitial("0000000000000b04");
        Engine::GetRuntime().Advance(network.GetProfile().latencySeconds + 0.1f);
        network.ShowInterstitial("0000000000000b04");
    };
    const std::vector<Case> cases = {
        {"mediation banner, bottom tenth", {1080, 1920}, mediation(AdFormat::Banner, {}), "AdBanner", {0, 1728, 1080, 192}},
        {"mediation banner, small window", {540, 960}, mediation(AdFormat::Banner, {}), "AdBanner", {0, 864, 540, 96}},
        // The direct network's place for its rectangle: 0.9 of the width, h = 0.5625 w,
        // y = H - 1.75 h, truncated to whole pixels.
        {"mediation rectangle, bottom centre", {1080, 1920}, mediation(AdFormat::Rectangle, RectanglePosition::BottomCenter),
         "AdRectangle", {54, 963, 972, 546.75f}},
        {"mediation rectangle, centred", {1080, 1920}, mediation(AdFormat::Rectangle, RectanglePosition::Centered),
         "AdRectangle", {54, 413, 972, 546.75f}},
        {"mediation rectangle, small window", {540, 960}, mediation(AdFormat::Rectangle, RectanglePosition::BottomCenter),
         "AdRectangle", {27, 481, 486, 273.375f}},
        // A landscape window holds a 3:4 play area in its middle (675 x 900 from x = 462): the
        // banner spans it, not the window; the pixel rectangle of a direct advert still holds.
        {"mediation banner, wide window", {1600, 900}, mediation(AdFormat::Banner, {}), "AdBanner", {462, 810, 675, 90}},
        {"direct rectangle, wide window", {1600, 900}, direct(405, 597, 558), "AdRectangle", {597, 558, 405, 227.8125f}},
        {"direct banner, wide window", {1600, 900}, direct(675, 462, 810), "AdBanner", {462, 810, 675, 90}},
        {"interstitial, wide window", {1600, 900}, interstitial, "AdInterstitial", {0, 0, 1600, 900}},
        {"direct banner", {540, 960}, direct(540, 0, 864), "AdBanner", {0, 864, 540, 96}},
        // Narrower than the screen: a rectangle, however small the window.
        {"direct rectangle, small window", {540, 960}, direct(486, 27, 481), "AdRectangle", {27, 481, 486, 273.375f}},
        {"interstitial, small window", {540, 960}, interstitial, "AdInterstitial", {0, 0, 540, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sdk::Ads::House::HouseAdNetwork network{{}, 3};
        view->SetNetwork(&network);
        runtime.GetDevice().SetScreenSize(c.screen);
        c.show(network);
        runtime.Step(Frame);

        const json ads = DumpedAds();
        ASSERT_EQ(ads.size(), 1u);
        EXPECT_EQ(ads[0]["format"], c.name);
        ASSERT_EQ(ads[0]["rect"].size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ads[0]["rect"][i].get<double>(), c.rect[i], 0.01) << i;
        }
        // What is drawn and pressed is where the network put it.
        Engine::GameObject* object = App::FindObject(runtime.GetScene(), ads[0]["path"].get<std::string>());
        ASSERT_NE(object, nullptr);
        const auto [min, max] = object->GetComponent<Engine::UI::Image>()->GetScreenRect();
        EXPECT_NEAR(min.x, c.rect.x, 0.01f);
        EXPECT_NEAR(min.y, c.rect.y, 0.01f);
        EXPECT_NEAR(max.x - min.x, c.rect.z, 0.01f);
        EXPECT_NEAR(max.y - min.y, c.rect.w, 0.01f);
        EXPECT_EQ(App::HitAt(runtime.GetScene(), (min + max) * 0.5f), object);
        // Marked as an advert.
        Engine::GameObject* badge = object->FindChild("badge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->FindChild("Text")->GetComponent<Engine::UI::Label>()->text, "広告");

        keep.clear();
        view->SetNetwork(nullptr);
        runtime.Step(Frame);
    }
    EXPECT_TRUE(DumpedAds().empty());
}

// The confirm screen's advert popup: a timer moves the rectangle from the bottom to the popup's
// place. The view follows in that same frame, so a press in the next one, at the close button
// where the rectangle was, reaches the game and not the advert.
TEST_F(HouseAdViewTest, AnAdvertATimerMovesIsMirroredBeforeTheNextPress) {
    const std::string rectangle = "0000000000000b02";
    const std::string popup = "0000000000000b03";
    house.CreateRectangle(rectangle, RectanglePosition::BottomCenter);
    house.CreateRectangle(popup, RectanglePosition::Centered);
    Settle();
    house.ShowRectangle(rectangle);
    runtime.Step(Frame);
    const App::PixelRect bottom = view->GetShown().at(0).rect;
    const std::array<float, 2> underBottom{bottom.x + bottom.width / 2.0f, bottom.y + bottom.height / 2.0f};

    runtime.GetScheduler().After(0.0f, [&] {
        house.ShowRectangle(popup);
        house.HideRectangle(rectangle);
    });
    runtime.Step(Frame);
    const auto shown = view->GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].ad.unit, popup);
    const auto answers = Run(json{{"tap", underBottom}}.dump() + "\n");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0]["hit"], "HouseAds/AdRectangle") << json(answers).dump();
}

TEST_F(HouseAdViewTest, AnInterstitialCoversTheGameUntilItsCloseIsPressed) {
    std::vector<std::string> hidden;
    house.Events().InterstitialHidden.Subscribe([&](const std::string& unit) { hidden.push_back(unit); });
    house.LoadInterstitial("0000000000000b04");
    Settle();
    house.ShowInterstitial("0000000000000b04");

    const auto answers = Run(R"({"waitFor": "HouseAds/AdInterstitial"}
{"tap": [540, 1000]}
{"press": "AdInterstitial/closeButton"}
{"dump": true}
)");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(failures, 0) << json(answers).dump();
    // The game under it never sees the press.
    EXPECT_EQ(answers[1]["hit"], "HouseAds/AdInterstitial");
    EXPECT_EQ(answers[2]["hit"], "HouseAds/AdInterstitial/closeButton");
    EXPECT_EQ(hidden, (std::vector<std::string>{"0000000000000b04"}));
    EXPECT_TRUE(answers[3]["ads"].empty());
    EXPECT_EQ(App::FindObject(runtime.GetScene(), "AdInterstitial"), nullptr);
}

TEST_F(HouseAdViewTest, ARewardedVideoOffersItsCloseOnlyAfterItsCountdown) {
    Sdk::Ads::House::HouseAdProfile profile;
    profile.rewardCountdownSeconds = 3.0f;
    house.SetProfile(profile);
    int rewards = 0;
    house.Events().RewardReceived.Subscribe([&](const std::string&) { ++rewards; });
    house.LoadRewarded("0000000000000b05");
    Settle();
    house.ShowRewarded("0000000000000b05");

    const auto answers = Run(R"({"waitFor": "AdRewarded/countdownText"}
{"dump": "HouseAds"}
{"press": "AdRewarded/closeButton"}
{"wait": 1.5}
{"expect": {"path": "AdRewarded/countdownText", "text": "報酬まであと 2 秒"}}
{"waitFor": "AdRewarded/closeButton", "timeout": 3}
{"expect": {"path": "AdRewarded/countdownText", "text": "報酬を獲得しました"}}
{"press": "AdRewarded/closeButton"}
{"dump": "HouseAds"}
)");
    ASSERT_EQ(answers.size(), 9u);
    const json& before = answers[1]["ads"];
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]["closable"], false);
    EXPECT_GT(before[0]["countdown"].get<double>(), 2.5);
    // Before the countdown ends there is no close to press, and no reward.
    EXPECT_EQ(answers[2]["ok"], false);
    EXPECT_EQ(answers[4]["ok"], true) << answers[4].dump();
    EXPECT_EQ(answers[5]["ok"], true);
    // Three seconds from the show, give or take the frame it was seen in.
    EXPECT_NEAR(answers[5]["t"].get<double>() - answers[0]["t"].get<double>(), 3.0, 0.2);
    EXPECT_EQ(answers[6]["ok"], true) << answers[6].dump();
    EXPECT_EQ(answers[7]["ok"], true);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(answers[8]["ads"].empty());
}

TEST_F(HouseAdViewTest, TheTopmostFullScreenAdvertTakesThePressAndCloseLeavesTheOther) {
    house.LoadAppOpen("0000000000000b06");
    house.LoadInterstitial("0000000000000b04");
    Settle();
    house.ShowAppOpen("0000000000000b06");
    house.ShowInterstitial("0000000000000b04");
    const auto answers = Run(R"({"waitFor": "AdInterstitial/closeButton"}
{"tap": [1000, 80]}
{"dump": "HouseAds"}
)");
    ASSERT_EQ(answers.size(), 3u);
    // Both closes sit in the same corner: the later advert is drawn on top and takes it.
    EXPECT_EQ(answers[1]["hit"], "HouseAds/AdInterstitial/closeButton");
    ASSERT_EQ(answers[2]["ads"].size(), 1u);
    EXPECT_EQ(answers[2]["ads"][0]["format"], "AdAppOpen");
    EXPECT_EQ(answers[2]["ads"][0]["closable"], true);
}

} // namespace
} // namespace AutomationTests
