#include "app/automation/Autoplay.h"

#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "app/automation/SceneDump.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Select/SelectPresenter.h"

#include <cmath>

namespace App::Automation {
namespace {

// Looking for an object the scene does not hold means searching all of it; a screen that has
// not been built yet is looked for again after this long.
constexpr double MissingRecheckSeconds = 2.0;
// An answer tap the play screen has not taken after this long is taken for lost.
constexpr double LostAnswerSeconds = 1.0;

constexpr const char* Screens[] = {"SplashPresenter", "TitlePresenter", "SelectPresenter", "ConfirmPresenter",
                                   "NextPresenter",   "ResultPresenter", "DialogPresenter"};

double Now() { return Engine::GetRuntime().GetTime().GetTime(); }

} // namespace

Autoplay::Autoplay(AutoplayOptions given, InputDriver& driver) : options(given), input(driver) {
    lastProgressAt = Now();
}

void Autoplay::BeforeFrame() {
    if (finished || !input.IsIdle()) {
        return;
    }
    const double now = Now();
    if (now < nextLookAt) {
        return;
    }
    if (now - lastProgressAt > options.stuckSeconds) {
        Fail("no stage was answered for " + std::to_string(static_cast<int>(options.stuckSeconds)) +
             " s; on screen: " + DescribeScreen());
        return;
    }
    if (const Select::SelectPresenter* play = PlayScreen(); play && !play->IsGameStart()) {
        isAnswerTapped = false;
    }
    // Adverts lie over everything, dialogs over every screen, so they come first; the play screen last, since the table
    // shows under the popups that follow an answer.
    const bool acted = HandleAdverts() || HandleDialogs() || HandleConfirm() || HandleNext() || HandleResult() || HandleTitle() ||
                       HandlePlay();
    if (acted) {
        nextLookAt = Now() + options.thinkSeconds;
    }
}

// [SECTION] Screens

bool Autoplay::HandleAdverts() {
    if (!adverts) {
        adverts = FindAnyComponent<App::HouseAdView>(Engine::GetScene());
    }
    const App::HouseAdView* view = adverts.Get();
    if (!view) {
        return false;
    }
    const std::vector<App::HouseAdView::Shown> shown = view->GetShown();
    // The topmost full-screen advert is the one in front of the player.
    for (auto ad = shown.rbegin(); ad != shown.rend(); ++ad) {
        const Sdk::Ads::House::AdFormat format = ad->ad.format;
        if (format == Sdk::Ads::House::AdFormat::Banner || format == Sdk::Ads::House::AdFormat::Rectangle) {
            continue;
        }
        // Watching is not being stuck, and a video that shows was not asked for in vain.
        lastProgressAt = Now();
        videoButtonPresses = 0;
        lastVideoPressAt = -1.0;
        Engine::GameObject* close = ad->object ? ad->object->FindChild("closeButton") : nullptr;
        if (!ad->ad.isClosable || !close || !close->IsActiveInHierarchy()) {
            // A rewarded video still counting down: nothing else can be pressed under it.
            return true;
        }
        if (!Press(*close)) {
            return false;
        }
        ++stats.advertsClosed;
        if (format == Sdk::Ads::House::AdFormat::Rewarded) {
            ++stats.videosWatched;
        }
        return true;
    }
    return false;
}

bool Autoplay::HandleDialogs() {
    // Continue the saved run rather than start over: what a returning player mostly does.
    return PressIfShown("DialogPresenter/yesButton") || PressIfShown("DialogPresenter/okButton") ||
           PressIfShown("DialogPresenter/retryButton");
}

bool Autoplay::HandleConfirm() {
    // An advert popup blocks the other buttons until it is closed.
    return PressIfShown("ConfirmPresenter/popupCloseButton") || PressIfShown("ConfirmPresenter/clearButton") ||
           PressIfShown("ConfirmPresenter/missButton") || PressIfShown("ConfirmPresenter/retryButton");
}

bool Autoplay::HandleNext() {
    if (PressIfShown("NextPresenter/nextButton")) {
        return true;
    }
    Engine::GameObject* video = Shown("NextPresenter/nextMovieAdButton");
    if (!video) {
        return false;
    }
    if (lastVideoPressAt >= 0.0 && Now() - lastVideoPressAt < VideoRetrySeconds) {
        // Pressed a moment ago: give the video time to come up.
        return true;
    }
    if (videoButtonPresses >= MaxVideoButtonPresses) {
        Fail("the between-stage screen after stage " + std::to_string(Common::GlobalParams::StageNumber) +
             " offers only the rewarded-video button (nextMovieAdButton) and no video has shown after " +
             std::to_string(videoButtonPresses) + " presses; the bot does not fake an advert, so it stops here");
        return false;
    }
    ++videoButtonPresses;
    lastVideoPressAt = Now();
    return Press(*video);
}

bool Autoplay::HandleResult() {
    Engine::GameObject* home = Shown("ResultPresenter/homeButton");
    if (!home) {
        return false;
    }
    if (Engine::GameObject* rate = Shown("ResultPresenter/correctRateText")) {
        if (const auto* label = rate->GetComponentInChildren<Engine::UI::Label>()) {
            stats.lastResultRate = label->GetPlainText();
        }
    }
    isResultSeen = true;
    return Press(*home);
}

bool Autoplay::HandleTitle() {
    Engine::GameObject* start = Shown("TitlePresenter/startButton");
    if (!start) {
        return false;
    }
    if (isResultSeen) {
        isResultSeen = false;
        ++stats.runs;
        lastProgressAt = Now();
        Engine::Log::Info("autoplay: run " + std::to_string(stats.runs) + " finished");
        if (options.runs > 0 && stats.runs >= options.runs) {
            finished = true;
            return false;
        }
    }
    return Press(*start);
}

Select::SelectPresenter* Autoplay::PlayScreen() {
    if (!presenter) {
        presenter = FindAnyComponent<Select::SelectPresenter>(Engine::GetScene());
    }
    return presenter.Get();
}

bool Autoplay::HandlePlay() {
    const Select::SelectPresenter* play = PlayScreen();
    if (!play || !play->GetGameObject().IsActiveInHierarchy()) {
        return false;
    }
    if (PressIfShown("SelectPresenter/howToOkButton")) {
        return true;
    }
    if (!play->IsGameStart()) {
        return false;
    }
    // The attempt a tap answered ends at once; one still running after a while never saw it.
    if (isAnswerTapped && Now() - lastAnswerAt < LostAnswerSeconds) {
        return false;
    }
    return Answer(ReadStage(*play));
}

bool Autoplay::Answer(const StageInfo& stage) {
    // The game's own test: the saved answers of the run hold one entry per stage answered the
    // first time.
    const auto recorded = Common::Velmo::PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount).size();
    const bool isFirst = static_cast<int>(recorded) < stage.number;
    bool wrong = false;
    if (isFirst) {
        // Even spread: the n-th first answer is wrong whenever it lifts the count of wrong ones
        // the share asks for by one.
        const int answered = stats.rightFirstAnswers + stats.wrongFirstAnswers + 1;
        const auto due = static_cast<int>(std::floor(answered * options.missRate + 1e-9));
        wrong = due > stats.wrongFirstAnswers;
    }

    std::optional<glm::vec2> point;
    if (stage.type == 1) {
        const AnswerButtonInfo* chosen = nullptr;
        for (const AnswerButtonInfo& button : stage.buttons) {
            if (button.isInteractable && button.at && button.isCorrect != wrong) {
                chosen = &button;
                break;
            }
        }
        if (!chosen) {
            // The row is not up yet (or, for a wrong answer, has no wrong button left).
            return false;
        }
        point = chosen->at;
    } else {
        int slot = stage.correctSlot;
        if (wrong) {
            slot = -1;
            // The first card shown after the odd one, round the table.
            for (int step = 1; step < static_cast<int>(stage.layout.size()) && slot < 0; ++step) {
                const int candidate = (stage.correctSlot + step) % static_cast<int>(stage.layout.size());
                if (stage.layout[static_cast<std::size_t>(candidate)] >= 0) {
                    slot = candidate;
                }
            }
        }
        for (const CardInfo& card : ReadCards(Engine::GetScene())) {
            if (card.slot == slot && card.object) {
                const Engine::Result<glm::vec2> at = PressPoint(*card.object);
                point = at.IsOk() ? std::optional<glm::vec2>(at.Value()) : std::nullopt;
            }
        }
        if (!point) {
            return false;
        }
    }

    input.Tap(*point);
    lastAnswerAt = Now();
    lastProgressAt = lastAnswerAt;
    isAnswerTapped = true;
    videoButtonPresses = 0;
    lastVideoPressAt = -1.0;
    if (!isFirst) {
        ++stats.retries;
        return true;
    }
    ++stats.stages;
    ++(wrong ? stats.wrongFirstAnswers : stats.rightFirstAnswers);
    return true;
}

// [SECTION] Looking and pressing

Engine::GameObject* Autoplay::Shown(const std::string& path) {
    CachedPath& cached = paths[path];
    Engine::GameObject* object = cached.object.Get();
    if (!object) {
        const double now = Now();
        if (cached.missingSince >= 0.0 && now - cached.missingSince < MissingRecheckSeconds) {
            return nullptr;
        }
        object = FindObject(Engine::GetScene(), path);
        cached.object = object;
        cached.missingSince = object ? -1.0 : now;
        if (!object) {
            return nullptr;
        }
    }
    if (!object->IsActiveInHierarchy()) {
        return nullptr;
    }
    if (const auto* button = object->GetComponent<Engine::UI::Button>(); button && !button->IsInteractable()) {
        return nullptr;
    }
    return object;
}

bool Autoplay::PressIfShown(const std::string& path) {
    Engine::GameObject* object = Shown(path);
    return object && Press(*object);
}

bool Autoplay::Press(const Engine::GameObject& object) {
    const Engine::Result<glm::vec2> point = PressPoint(object);
    if (!point.IsOk()) {
        return false;
    }
    input.Tap(point.Value());
    return true;
}

void Autoplay::Fail(const std::string& reason) {
    failure = reason;
    finished = true;
    Engine::Log::Error("autoplay: " + reason);
}

std::string Autoplay::DescribeScreen() {
    std::string shown;
    for (const char* screen : Screens) {
        if (Engine::GameObject* object = FindObject(Engine::GetScene(), screen); object && object->IsActiveInHierarchy()) {
            shown += (shown.empty() ? "" : ", ") + std::string(screen);
        }
    }
    return shown.empty() ? "no screen" : shown;
}

nlohmann::ordered_json Autoplay::Summary(double wallSeconds) const {
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    summary["autoplay"] = HasFailed() ? "failed" : (finished ? "finished" : "stopped");
    summary["ok"] = !HasFailed();
    if (HasFailed()) {
        summary["error"] = failure;
    }
    summary["runs"] = stats.runs;
    summary["stages"] = stats.stages;
    const int first = stats.rightFirstAnswers + stats.wrongFirstAnswers;
    summary["firstAnswerRate"] = first > 0 ? Rounded(100.0 * stats.rightFirstAnswers / first, 1) : 0.0;
    summary["wrongFirstAnswers"] = stats.wrongFirstAnswers;
    summary["retries"] = stats.retries;
    summary["advertsClosed"] = stats.advertsClosed;
    summary["videosWatched"] = stats.videosWatched;
    summary["resultRate"] = stats.lastResultRate.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(stats.lastResultRate);
    summary["t"] = Rounded(Now(), 3);
    summary["wall"] = Rounded(wallSeconds, 3);
    return summary;
}

} // namespace App::Automation
