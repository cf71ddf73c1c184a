// The title screen in the assembled game: how a run starts or continues, the sound switch, the
// information page, the sky of the hour, the version gates and the reward-related buttons.
#include "support/TitleTestSupport.h"

#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/FBConfigValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/RewardPortalPanel.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/reward/DesktopReward.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace TitleTests {
namespace {

using Common::FBConfigKey;
using Common::GlobalParams;
using Common::PrefsKey;
using Common::Velmo::PrefsUtility;
using Dialog::Enums::DialogType;

// Unlike the dialog fixture, this one does not build the game by itself. A test first fills in the
// saved settings, remote values, app version or reward state, then calls Build(), because the
// title already acts on them when it first appears.
class TitleScreenGame : public TitleGame {
public:
    Title::TitlePresenter& Title() { return *refs.titlePresenter; }
    Dialog::DialogPresenter& Dialogs() { return *refs.dialogPresenter; }

    bool IsContinueAsked() { return IsShown(&Dialogs()) && IsShown(Dialogs().RetryDialog); }
    // The title has to be gone as well, so this stays false while the continue question is open
    // over it.
    bool IsPlaying() { return IsShown(refs.selectPresenter) && !IsShown(&Title()); }
    // All three conditions are needed. The error panel is shared with other kinds, and the kind
    // stays on record after a dialog closes, so neither the panel nor the kind alone proves that
    // the update question is on screen.
    bool IsUpdateAsked() {
        return IsShown(&Dialogs()) && IsShown(Dialogs().errorDialog) && Dialogs().GetShowType() == DialogType::AppUpdate;
    }

    // The resource path of the picture on the sound button.
    std::string SoundButtonPicture() {
        const Engine::UI::Image* image = Title().soundButton->targetGraphic;
        // A missing image, sprite or texture gives an empty path, so the test fails on its
        // comparison instead of following a null pointer.
        if (image == nullptr || !image->sprite || !image->sprite->texture) {
            return "";
        }
        return image->sprite->texture->path;
    }

    std::string SkyName() {
        const auto& sky = runtime.GetScene().GetSkyMaterial();
        return sky ? sky->path : "";
    }

    // A run saved at `stage` in an earlier session, with answers on record.
    void SaveRun(int stage) {
        Settings().SetInt(PrefsKey::StageNumber, stage);
        // The offset makes this differ from the stage and keeps it away from 0, which the tests
        // read as a run that was reset. Only a stage of -3 would give 0. The lowest int is still
        // in range after adding 3.
        Settings().SetInt(PrefsKey::TotalPlayStage, stage + 3);
        Settings().SetFloat(PrefsKey::AnswerTime, 42.5f);
        Settings().SetInt(PrefsKey::TotalClearCount, 77);
        // One answer for each stage before the current one. Clamping comes before the subtraction,
        // so 0, -5 and the lowest int all become 1 and give an empty list, without overflow or a
        // huge size. The upper bound caps the list at 999 answers.
        PrefsUtility::SetList(PrefsKey::CorrectCount,
                              std::vector<bool>(static_cast<std::size_t>(std::clamp(stage, 1, 1000) - 1), true));
    }
};

// [SECTION] Starting a run

TEST(TitleScreen, StageOneStartsAtOnceWithTheHowTo) {
    // Nothing is saved here, so the game begins at stage 1 and there is no run to ask about.
    TitleScreenGame game;
    game.Build();
    ASSERT_TRUE(IsShown(&game.Title()));
    game.Tap(game.Title().startButton);

    EXPECT_TRUE(game.IsPlaying());
    EXPECT_TRUE(IsShown(game.refs.selectPresenter->howToDialog));
    EXPECT_FALSE(IsShown(&game.Dialogs()));
    EXPECT_EQ(GlobalParams::StageNumber, 1);
}

// Also what a run moved back keeps: every answer it has, so the stages played again are not
// answered afresh (a run at 98 % could reach 100 % that way), except answers past the run's own
// stages where the operator shortened the runs (150 answers kept for 5 stages once read
// "3000%"); and a stage no run can have starts a new one (counting up from -5 made a run of 11
// stages).
TEST(TitleScreen, ARunResumedNearItsEndIsMovedBackSoTheLastTenArePlayed) {
    struct Case {
        const char* total;
        int saved;
        // The smaller of the saved stage and total - 9, so that ten stages remain. With 200 stages
        // the limit is 191: 195 becomes 191 and 37 stays 37. With 100 stages it is 91, so 151
        // becomes 91. Totals of 10 or fewer, and saved stages below 1, lead to stage 1.
        int expected;
        bool asksToContinue;
        // When the run goes on, this is the smaller of saved - 1 and the total, not a count cut to
        // the new stage. 195 of 200 keeps 194 answers although play resumes at 191, while 151 of
        // 100 is cut from 150 answers to 100.
        std::size_t answersKept;
        // Read from TotalPlayStage being back at 0. A run saved at stage 1 is not asked about and
        // not reset either: its count stays at 4.
        bool startsOver;
    };
    const Case cases[] = {
        {"200", 195, 191, true, 194, false},
        {"200", 192, 191, true, 191, false},
        {"200", 201, 191, true, 200, false},
        {"200", 191, 191, true, 190, false},
        {"200", 37, 37, true, 36, false},
        {"200", 1, 1, false, 0, false},
        // A run of ten stages or fewer always starts from the beginning.
        {"10", 5, 1, false, 0, true},
        {"10", 1, 1, false, 0, false},
        {"5", 3, 1, false, 0, true},
        {"5", 151, 1, false, 0, true},
        {"200", 151, 151, true, 150, false},
        {"100", 151, 91, true, 100, false},
        {"100", 95, 91, true, 94, false},
        {"200", 0, 1, false, 0, true},
        {"200", -5, 1, false, 0, true},
        {"200", std::numeric_limits<int>::min(), 1, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("total ") + c.total + ", saved " + std::to_string(c.saved));
        TitleScreenGame game;
        game.remote.values[FBConfigKey::TotalStage] = c.total;
        game.SaveRun(c.saved);
        game.Build();
        // Building takes over the saved stage untouched, even when it is out of range. The
        // correction belongs to the press of the start button.
        ASSERT_EQ(GlobalParams::StageNumber, c.saved);

        game.Tap(game.Title().startButton);

        EXPECT_EQ(GlobalParams::StageNumber, c.expected);
        EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), c.expected);
        EXPECT_EQ(game.IsContinueAsked(), c.asksToContinue);
        // The press leads either to the question or straight into play, never to both or neither.
        EXPECT_EQ(game.IsPlaying(), !c.asksToContinue);
        EXPECT_EQ(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).size(), c.answersKept);
        EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalPlayStage) == 0, c.startsOver);
        // What outlives a run stays.
        EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalClearCount), 77);
    }
}

TEST(TitleScreen, ContinuingKeepsTheSavedRun) {
    TitleScreenGame game;
    game.SaveRun(37);
    game.Build();
    game.Tap(game.Title().startButton);
    ASSERT_TRUE(game.IsContinueAsked());
    // The title stays under the question until it is answered.
    EXPECT_TRUE(IsShown(&game.Title()));
    // Play must not begin underneath the question, since the answer still decides whether the run
    // is kept or reset.
    EXPECT_FALSE(IsShown(game.refs.selectPresenter));

    game.Tap(game.Dialogs().yesButton);

    EXPECT_TRUE(game.IsPlaying());
    // The how-to is shown for a resumed run too, not just for one that starts at stage 1.
    EXPECT_TRUE(IsShown(game.refs.selectPresenter->howToDialog));
    EXPECT_FALSE(IsShown(&game.Dialogs()));
    EXPECT_EQ(GlobalParams::StageNumber, 37);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 37);
    // 40, 36 and 42.5 are the values SaveRun(37) wrote, so continuing may not touch the play
    // count, the answers or the answer time.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalPlayStage), 40);
    EXPECT_EQ(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).size(), 36u);
    EXPECT_FLOAT_EQ(game.Settings().GetFloat(PrefsKey::AnswerTime), 42.5f);
}

TEST(TitleScreen, StartingOverResetsTheRunBeforePlay) {
    TitleScreenGame game;
    game.SaveRun(37);
    // SaveRun() writes no ranking, so one is added here to check that starting over clears the
    // run's own records but leaves the ranking alone.
    PrefsUtility::SetList(PrefsKey::CorrectRanking, std::vector<int>{90, 75});
    game.Build();
    game.Tap(game.Title().startButton);
    ASSERT_TRUE(game.IsContinueAsked());

    game.Tap(game.Dialogs().noButton);

    EXPECT_TRUE(game.IsPlaying());
    EXPECT_TRUE(IsShown(game.refs.selectPresenter->howToDialog));
    EXPECT_FALSE(IsShown(&game.Dialogs()));
    // The stage lives both in the running game and in the settings. Both must be reset, or the
    // next session would load the old stage again.
    EXPECT_EQ(GlobalParams::StageNumber, 1);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 1);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalPlayStage), 0);
    EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty());
    EXPECT_FLOAT_EQ(game.Settings().GetFloat(PrefsKey::AnswerTime), 0.0f);
    // What outlives a run stays.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalClearCount), 77);
    EXPECT_EQ(PrefsUtility::GetList<int>(PrefsKey::CorrectRanking), (std::vector<int>{90, 75}));
}

TEST(TitleScreen, TheContinueQuestionTakesThePressesMeantForTheTitle) {
    TitleScreenGame game;
    game.SaveRun(37);
    game.Build();
    // The position is taken while the title is uncovered and tapped later by coordinates, so the
    // press goes to whatever lies on top at that point.
    const glm::vec2 soundButton = TitleScreenGame::CentreOf(*game.Title().soundButton);
    game.Tap(game.Title().startButton);
    ASSERT_TRUE(game.IsContinueAsked());

    game.TapAt(soundButton);

    // Checking that the key is absent is stricter than checking its value: a press that got
    // through would write the key whichever way the sound was switched.
    EXPECT_FALSE(game.Settings().HasKey(PrefsKey::IsMute));
    EXPECT_TRUE(game.IsContinueAsked());
}

// [SECTION] Sound

TEST(TitleScreen, TheSoundButtonFlipsTheSavedChoiceAndItsPicture) {
    TitleScreenGame game;
    // Anything but 1 counts as sound on.
    game.Settings().SetInt(PrefsKey::IsMute, 2);
    game.Build();
    // Fetched after Build(), because the instance is dereferenced at once and has to exist by
    // then.
    Common::Velmo::SoundManager& sound = *Common::Velmo::SoundManager::Instance();
    EXPECT_FALSE(sound.volume.mute);
    EXPECT_EQ(game.SoundButtonPicture(), Title::TitlePresenter::SoundOnSprite);

    // The saved 2 counts as sound on, so the first press mutes and stores 1. The second press
    // stores 0 and does not bring the 2 back.
    game.Tap(game.Title().soundButton);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::IsMute), 1);
    EXPECT_TRUE(sound.volume.mute);
    EXPECT_EQ(game.SoundButtonPicture(), Title::TitlePresenter::SoundOffSprite);

    game.Tap(game.Title().soundButton);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::IsMute), 0);
    EXPECT_FALSE(sound.volume.mute);
    EXPECT_EQ(game.SoundButtonPicture(), Title::TitlePresenter::SoundOnSprite);
}

TEST(TitleScreen, ASavedMuteIsHeardAtOnce) {
    TitleScreenGame game;
    game.Settings().SetInt(PrefsKey::IsMute, 1);
    // No button is pressed in this test: building the game has to apply the saved mute to both the
    // sound and the picture.
    game.Build();
    EXPECT_TRUE(Common::Velmo::SoundManager::Instance()->volume.mute);
    EXPECT_EQ(game.SoundButtonPicture(), Title::TitlePresenter::SoundOffSprite);
}

// [SECTION] The information page

TEST(TitleScreen, OnlyAWebAddressGoesToTheBrowser) {
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.jp/oddcard/info.html", true},
        {"http://example.jp", true},
        {"HTTPS://Example.JP/info?lang=ja#top", true},
        {"https://user@example.jp:8443/", true},
        {"javascript:alert(1)", false},
        {"JavaScript://example.jp/%0Aalert(1)", false},
        {"file:///etc/passwd", false},
        {"market://details?id=jp.example.oddcard", false},
        {"", false},
        {"garbage", false},
        {"http://", false},
        {"https:///info", false},
        {"https://:443/", false},
        {"http:/example.jp", false},
        {"httpx://example.jp", false},
        {" https://example.jp", false},
        {"https://example.jp/a b", false},
        {"https://example.jp/\n", false},
        {"https://example.jp\\@evil.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("address \"") + c.address + "\"");
        TitleScreenGame game;
        game.remote.values[FBConfigKey::InfoUrl] = c.address;
        game.Build();
        // Capturing starts after Build(), so the warning for a refused address has to come from
        // the press itself, and an accepted address must log nothing during it.
        Engine::Log::Capture log;

        game.Tap(game.Title().infoButton);

        if (c.opened) {
            EXPECT_EQ(game.OpenedUrls(), std::vector<std::string>{c.address});
            EXPECT_TRUE(log.Entries().empty());
        } else {
            // Refused when read, as the operator's checker refuses it: the built-in page opens.
            EXPECT_EQ(game.OpenedUrls(), std::vector<std::string>{std::string(Common::FBConfigValue::InfoUrl)});
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "InfoUrl"));
        }
        EXPECT_FALSE(IsShown(&game.Dialogs()));
    }
}

TEST(TitleScreen, WithoutTheNetworkTheInformationPageIsNotOpened) {
    TitleScreenGame game;
    game.Build();
    // The network goes away after the game is built, so the button has to look at the connection
    // when it is pressed.
    game.runtime.GetDevice().SetReachability(Engine::Reachability::NotReachable);

    game.Tap(game.Title().infoButton);

    EXPECT_TRUE(game.OpenedUrls().empty());
    ASSERT_TRUE(IsShown(game.Dialogs().errorDialog));
    EXPECT_EQ(game.Dialogs().GetShowType(), DialogType::NetWorkErrorOk);
}

// [SECTION] Each visit

TEST(TitleScreen, TheSkyFollowsTheLocalHour) {
    struct Case {
        int hour;
        int minute;
        const char* sky;
    };
    // Day runs from 4:00 up to and including 16:59, and everything else is evening, including the
    // hours after midnight. The rows sit on both sides of each change: 3:59 and 4:00, 16:59 and
    // 17:00.
    const Case cases[] = {
        {3, 59, "Skybox/Evening"}, {4, 0, "Skybox/Day"},      {12, 0, "Skybox/Day"},
        {16, 59, "Skybox/Day"},    {17, 0, "Skybox/Evening"}, {0, 0, "Skybox/Evening"},
        {23, 59, "Skybox/Evening"},
    };
    // One game serves all the rows. The sky must be chosen again at each Show(), in both
    // directions between day and evening.
    TitleScreenGame game;
    game.Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        game.clock.hour = c.hour;
        game.clock.minute = c.minute;
        game.Title().Show();
        EXPECT_EQ(game.SkyName(), c.sky);
    }
}

TEST(TitleScreen, TheBadgeIsReadAgainAtEveryVisit) {
    TitleScreenGame game;
    game.reward.unclaimed = 2;
    game.Build();
    EXPECT_TRUE(IsShown(game.Title().rakutenBadge));

    game.reward.unclaimed = 0;
    // The points are gone from the service, but the badge is checked only after the title is shown
    // again, as that is when the count is read.
    game.Title().Show();
    EXPECT_FALSE(IsShown(game.Title().rakutenBadge));
}

TEST(TitleScreen, ThePointsButtonOpensThePortalAndTheReviewButtonAsksTheStore) {
    TitleScreenGame game;
    game.Build();

    game.Tap(game.Title().rakutenButton);
    EXPECT_EQ(game.reward.portalOpens, 1);

    game.Tap(game.Title().reviewButton);
    game.Tap(game.Title().reviewButton);
    // Each press asks for a review client of its own; the one from the first press is not reused.
    EXPECT_EQ(game.review.clients, 2);
    // A desktop has no review sheet: each press opens the game's store page in the browser.
    ASSERT_EQ(game.OpenedUrls().size(), 2u);
    EXPECT_EQ(game.OpenedUrls().front(), Common::Velmo::Util::GetGooglePlayStoreUrl());
}

TEST(TitleScreen, TheGameDrawnPortalListsAndClaimsThePoints) {
    // Before the game, so it outlives the game's last look at the service.
    const auto ledger = Sdk::Reward::DesktopReward::Open("");
    ASSERT_TRUE(ledger->ReportAction("stageclear_0001~"));
    // The same action is reported twice on purpose. Both reports must count, which the portal's
    // text for two entries confirms further down.
    ASSERT_TRUE(ledger->ReportAction("stageclear_0001~"));
    TitleScreenGame game;
    // Replaces the reward service once the game object exists and before Build(), so the title's
    // first look at the points already finds the two unclaimed entries in this ledger.
    Sdk::Reward::SetService(ledger.get());
    game.Build();
    // The panel is a component on the title's own object. It is dereferenced without a check, so
    // the test relies on assembly having added it.
    auto& portal = *game.Title().GetGameObject().GetComponent<Title::RewardPortalPanel>();
    ASSERT_TRUE(IsShown(game.Title().rakutenBadge));
    ASSERT_FALSE(IsShown(portal.portalObject));

    game.Tap(game.Title().rakutenButton);
    ASSERT_TRUE(IsShown(portal.portalObject));
    EXPECT_NE(portal.detailText->text.find("2件"), std::string::npos) << portal.detailText->text;

    game.Tap(portal.claimButton);
    // Claiming empties the ledger, and the claim button and the title's badge must follow at once,
    // with the portal still open and no new visit to the title.
    EXPECT_EQ(ledger->GetUnclaimedCount(), 0);
    EXPECT_FALSE(IsShown(portal.claimButton));
    EXPECT_FALSE(IsShown(game.Title().rakutenBadge));

    game.Tap(portal.closeButton);
    EXPECT_FALSE(IsShown(portal.portalObject));

    // Opened again with nothing left: nothing to claim.
    game.Tap(game.Title().rakutenButton);
    EXPECT_TRUE(IsShown(portal.portalObject));
    EXPECT_FALSE(IsShown(portal.claimButton));
}

TEST(TitleScreen, NoRankingBoardOnThisPlatform) {
    TitleScreenGame game;
    game.Build();
    // The other two buttons are checked as well, to show that only the ranking button is missing
    // and not the whole group.
    EXPECT_FALSE(IsShown(game.Title().gamecenterButton));
    EXPECT_TRUE(IsShown(game.Title().reviewButton));
    EXPECT_TRUE(IsShown(game.Title().rakutenButton));
}

// [SECTION] Version gates

TEST(TitleScreen, AnOutdatedAppIsSentToTheStoreAndLosesThePointsButton) {
    struct Case {
        const char* app;
        bool outdated;
    };
    // Versions are compared number by number, not as text: 1.10.0 is newer than 1.2.0 because 10
    // is greater than 2, although it would sort earlier as a string. An equal version is not
    // outdated, and the shorter 1.0 ranks below 1.2.0.
    const Case cases[] = {{"1.1.9", true}, {"1.2.0", false}, {"1.10.0", false}, {"1.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("app ") + c.app);
        TitleScreenGame game;
        game.remote.values[FBConfigKey::UpdateVersion] = "1.2.0";
        game.runtime.GetDevice().SetAppVersion(c.app);
        game.Build();

        EXPECT_EQ(game.IsUpdateAsked(), c.outdated);
        EXPECT_EQ(IsShown(game.Title().rakutenButton), !c.outdated);
        // Being outdated costs the player the points button alone; the review button stays, unlike
        // with the camouflage gates.
        EXPECT_TRUE(IsShown(game.Title().reviewButton));
    }
}

TEST(TitleScreen, TheUpdateDialogComesBackAtEveryVisit) {
    TitleScreenGame game;
    game.remote.values[FBConfigKey::UpdateVersion] = "1.2.0";
    game.Build();
    ASSERT_TRUE(game.IsUpdateAsked());
    // OK closes the dialog but does not settle the matter: the version is still too old, so the
    // next visit has to ask again.
    game.Tap(game.Dialogs().okButton);
    ASSERT_FALSE(IsShown(&game.Dialogs()));

    game.Title().Show();
    EXPECT_TRUE(game.IsUpdateAsked());
}

TEST(TitleScreen, CamouflageOrAFailedFetchHidesTheRewardButtonsForGood) {
    // Each of the three must hide the buttons by itself, so every round opens just one of them in
    // a fresh game.
    enum class Gate { Camouflage, ForcedCamouflage, FetchError };
    for (const Gate gate : {Gate::Camouflage, Gate::ForcedCamouflage, Gate::FetchError}) {
        SCOPED_TRACE(static_cast<int>(gate));
        TitleScreenGame game;
        // Outdated as well: the update gate is not even asked.
        game.remote.values[FBConfigKey::UpdateVersion] = "9.0.0";
        switch (gate) {
        case Gate::Camouflage:
            game.remote.values[FBConfigKey::CamouflageVersion] = "1.0.0";
            break;
        case Gate::ForcedCamouflage:
            game.remote.values[FBConfigKey::Camouflage] = "true";
            break;
        case Gate::FetchError:
            // This flag belongs to the configuration utility and not to the game object, so it is
            // put back by hand further down.
            Common::Velmo::FBConfigUtility::IsFetchError = true;
            break;
        }
        game.Build();

        EXPECT_FALSE(IsShown(game.Title().rakutenButton));
        EXPECT_FALSE(IsShown(game.Title().reviewButton));
        EXPECT_FALSE(IsShown(game.Title().gamecenterButton));
        EXPECT_FALSE(game.IsUpdateAsked());
        // Hiding the reward buttons must leave the rest of the title usable, so the game can still
        // be started and muted.
        EXPECT_TRUE(IsShown(game.Title().startButton));
        EXPECT_TRUE(IsShown(game.Title().soundButton));

        // Even with the gates open again, a hidden button stays hidden this session.
        game.remote.values.clear();
        Common::Velmo::FBConfigUtility::IsFetchError = false;
        // The cleared values also drop the 9.0.0 update version, so no gate is left to hide
        // anything. Only what the title remembers from the first visit can keep the buttons away.
        game.Title().Show();
        EXPECT_FALSE(IsShown(game.Title().rakutenButton));
        EXPECT_FALSE(IsShown(game.Title().reviewButton));
    }
}

} // namespace
} // namespace TitleTests
