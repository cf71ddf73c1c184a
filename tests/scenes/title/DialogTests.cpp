// The dialogs in the assembled game: each kind's panel, texts and buttons, what each button does,
// and that a new dialog replaces the one on screen.
#include "support/TitleTestSupport.h"

#include "config/BuildConfig.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "uiart/UiArt.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace TitleTests {
namespace {

using Dialog::DialogPresenter;
using Dialog::Enums::DialogType;

// The constructor builds the game, so remote values and settings cannot be changed before the
// scene is assembled. Tests using this fixture can still change the device, such as its network or
// platform, because those changes come before the dialog is shown or pressed.
class DialogGame : public TitleGame {
public:
    DialogGame() { Build(); }

    DialogPresenter& Dialogs() { return *refs.dialogPresenter; }

    // Which of the four panels are up, in field order.
    std::vector<bool> Panels() {
        // The order here must match the panels column of the test table: {false, true, false,
        // false} means that RetryDialog alone is up.
        DialogPresenter& d = Dialogs();
        return {IsShown(d.errorDialog), IsShown(d.RetryDialog), IsShown(d.trackingDialog1), IsShown(d.trackingDialog2)};
    }
};

TEST(Dialogs, EachKindShowsItsPanelTextsAndButtons) {
    struct Case {
        DialogType type;
        std::vector<bool> panels;
        // Null marks a kind with a panel of its own. For those rows the checks of the shared error
        // panel's texts and buttons are skipped, so ok and retry carry no meaning there.
        const char* title;
        const char* detail;
        bool ok;
        bool retry;
    };
    // The two network rows hold pointers into this string, so it must outlive the table and must
    // not be changed while the table is in use.
    const std::string network = "ネットワーク環境を\n確認してください";
    const Case cases[] = {
        {DialogType::NetWorkErrorRetry, {true, false, false, false}, "ERROR", network.c_str(), false, true},
        {DialogType::NetWorkErrorOk, {true, false, false, false}, "ERROR", network.c_str(), true, false},
        {DialogType::GameCenterError, {true, false, false, false}, "ERROR", "GameCenterに\nログインできていません", true, false},
        {DialogType::AppUpdate, {true, false, false, false}, "重要",
         "アプリを最新版に更新してください\n最新版のみ楽天リワードポイントが\n付与されます", true, false},
        {DialogType::Continue, {false, true, false, false}, nullptr, nullptr, false, false},
        {DialogType::Tracking1, {false, false, true, false}, nullptr, nullptr, false, false},
        {DialogType::Tracking2, {false, false, false, true}, nullptr, nullptr, false, false},
    };
    DialogGame game;
    DialogPresenter& d = game.Dialogs();
    ASSERT_FALSE(IsShown(&d));
    // Every kind after every other: nothing of the one before may stay.
    for (const Case& before : cases) {
        // Seven kinds give 49 ordered pairs, including each kind shown twice in a row.
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.type)) + " after " +
                         std::to_string(static_cast<int>(before.type)));
            ASSERT_TRUE(d.ShowDialog(before.type));
            // The first dialog is still open when the second is asked for. Continue followed by
            // Tracking1 must give {false, false, true, false}; a panel left over from Continue
            // would turn the second entry true and fail the comparison.
            ASSERT_TRUE(d.ShowDialog(c.type));

            EXPECT_TRUE(IsShown(&d));
            EXPECT_EQ(game.Panels(), c.panels);
            EXPECT_EQ(d.GetShowType(), c.type);
            // Four kinds share the error panel, so its texts and buttons have to be set afresh by
            // each of them. AppUpdate followed by NetWorkErrorRetry, for example, must replace the
            // title and also swap the OK button for the retry button.
            if (c.title != nullptr) {
                EXPECT_EQ(d.errorDialogTitleText->text, c.title);
                EXPECT_EQ(d.errorDialogDetailText->text, c.detail);
                EXPECT_EQ(IsShown(d.okButton), c.ok);
                EXPECT_EQ(IsShown(d.retryButton), c.retry);
            }
        }
    }
}

TEST(Dialogs, RetryClosesOnlyOnceTheNetworkIsBack) {
    DialogGame game;
    Engine::Device& device = game.runtime.GetDevice();
    device.SetReachability(Engine::Reachability::NotReachable);
    game.Dialogs().ShowDialog(DialogType::NetWorkErrorRetry);

    // With no network the press must leave the dialog up, so the player cannot get past it.
    game.Tap(game.Dialogs().retryButton);
    EXPECT_TRUE(IsShown(game.Dialogs().errorDialog));

    // Carrier data is enough to count as being back online; Wi-Fi is not required. The state is
    // read again at the press, since the dialog has stayed open since the network was down.
    device.SetReachability(Engine::Reachability::ViaCarrierData);
    game.Tap(game.Dialogs().retryButton);
    EXPECT_FALSE(IsShown(&game.Dialogs()));
}

TEST(Dialogs, OkOpensTheStorePageOnlyForTheUpdateDialog) {
    struct Case {
        DialogType type;
        Engine::Platform platform;
        // An empty list means that the press closes the dialog and opens no page.
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {DialogType::AppUpdate, Engine::Platform::Android,
         {"https://play.google.com/store/apps/details?id=jp.example.oddcard&hl=ja"}},
        {DialogType::AppUpdate, Engine::Platform::IOS, {"https://apps.apple.com/jp/app/id" + std::string(BuildConfig::AppStoreId)}},
        {DialogType::NetWorkErrorOk, Engine::Platform::Android, {}},
        {DialogType::GameCenterError, Engine::Platform::Android, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.type)));
        DialogGame game;
        // The platform is changed after the game is built, so the store address has to be chosen
        // when the dialog is shown or pressed, not fixed during assembly.
        game.runtime.GetDevice().SetPlatform(c.platform);
        game.Dialogs().ShowDialog(c.type);

        game.Tap(game.Dialogs().okButton);

        EXPECT_FALSE(IsShown(&game.Dialogs()));
        EXPECT_EQ(game.OpenedUrls(), c.opened);
    }
}

TEST(Dialogs, TheTrackingButtonsClose) {
    DialogGame game;
    DialogPresenter& d = game.Dialogs();
    // The buttons belong to the game's scene, so the game has to be declared before this list and
    // outlive it. Tracking2 appears twice because each of its two buttons must close it.
    const std::vector<std::pair<DialogType, Engine::UI::Button*>> presses = {
        {DialogType::Tracking1, d.trackingDialog1OkButton},
        {DialogType::Tracking2, d.trackingDialog2SettingButton},
        {DialogType::Tracking2, d.trackingDialog2CloseButton},
    };
    // All presses run in one game, so each round also shows that a dialog closed by a button can
    // be opened again.
    for (const auto& [type, button] : presses) {
        SCOPED_TRACE(button->GetGameObject().GetName());
        d.ShowDialog(type);
        game.Tap(button);
        EXPECT_FALSE(IsShown(&d));
        // The kind stays on record after closing.
        EXPECT_EQ(d.GetShowType(), type);
    }
}

TEST(Dialogs, AKindOutsideTheListIsRefusedAndLeavesNothingOnScreen) {
    DialogGame game;
    DialogPresenter& d = game.Dialogs();
    // A valid dialog is put up first, so the refusal of 7 must also take down what is already on
    // screen. By the time -1 is tried the dialog is hidden, and it must stay hidden.
    d.ShowDialog(DialogType::NetWorkErrorOk);
    for (const int value : {7, -1}) {
        SCOPED_TRACE(value);
        // A new capture for each value ties the logged error to this call and not to the previous
        // round.
        Engine::Log::Capture log;
        EXPECT_FALSE(d.ShowDialog(static_cast<DialogType>(value)));
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "type"));
        EXPECT_FALSE(IsShown(&d));
        EXPECT_EQ(d.GetShowType(), DialogType::NetWorkErrorOk);
    }
    // The title below still answers.
    game.Tap(game.refs.titlePresenter->soundButton);
    // The saved mute proves that the tap reached the title's button; a dialog still lying over the
    // screen would have taken it.
    EXPECT_EQ(game.Settings().GetInt("IsMute"), 1);
}

TEST(Dialogs, DrawOverEveryScreenAndUnderTheFade) {
    DialogGame game;
    const auto& layers = game.refs.canvas->GetChildren();
    // Gives an object's place among the canvas's direct children, which decides the drawing order:
    // a later child is drawn over an earlier one. An object that is not a direct child gives -1.
    const auto indexOf = [&](const Engine::GameObject* object) {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (layers[i].get() == object) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int dialog = indexOf(&game.Dialogs().GetGameObject());
    ASSERT_GE(dialog, 0);
    // The vector's type is spelled out because the two presenters are pointers to different
    // classes, and a bare braced list could not settle on one element type.
    for (const Engine::Component* screen : std::vector<const Engine::Component*>{
             game.refs.titlePresenter, game.refs.selectPresenter}) {
        EXPECT_LT(indexOf(&screen->GetGameObject()), dialog) << screen->GetGameObject().GetName();
    }
    EXPECT_GT(indexOf(game.refs.transitionImage), dialog);
}

// The art the screens load by path is all drawn, the same way at every build.
TEST(UiArt, EveryNamedSpriteIsDrawnTheSameEachTime) {
    const std::vector<UiArt::UiFile> first = UiArt::DrawUiArt();
    const std::vector<UiArt::UiFile> second = UiArt::DrawUiArt();
    ASSERT_EQ(first.size(), second.size());
    // Indexing the second list is in range only because the sizes were asserted equal first. The
    // order of the files must also repeat, as they are compared by position.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        // The pixels are compared inside EXPECT_TRUE so that a mismatch reports the file's name
        // instead of printing whole image buffers.
        EXPECT_TRUE(first[i].image.rgba == second[i].image.rgba) << first[i].name;
    }

    DialogGame game;
    for (const UiArt::UiFile& file : first) {
        // Resource paths carry no extension, so the last four characters are cut: "bt_soundon.png"
        // becomes "UI/bt_soundon". Names must therefore end in a dot and three letters.
        const std::string path = "UI/" + file.name.substr(0, file.name.size() - 4);
        const auto texture = game.runtime.GetResources().LoadTexture(path);
        ASSERT_NE(texture, nullptr) << path << " was not written by the build";
        EXPECT_EQ(texture->width, file.image.width) << path;
        EXPECT_EQ(texture->height, file.image.height) << path;
    }
    // The loop above starts from the drawn files, so it cannot notice one that is never drawn.
    // This goes the other way, from paths that must exist to the drawing list.
    for (const char* path : {"UI/bt_soundon", "UI/bt_soundoff"}) {
        EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                                [&](const UiArt::UiFile& file) { return "UI/" + file.name == std::string(path) + ".png"; }))
            << path;
    }
}

} // namespace
} // namespace TitleTests
