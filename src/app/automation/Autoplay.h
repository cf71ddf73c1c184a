// The autoplay bot: plays the game through the same pointer and keys a player uses.
//
// Implements: on the title it presses start (and answers the continue dialog by continuing);
// on the play screen it closes the how-to panel and answers each stage from the dump's stage
// data, tapping the odd card or pressing the answer button with the hidden face; on the
// confirm, between-stage and result screens it presses clear, miss, retry, next and home; it
// closes any message dialog with its one button. A share of first answers (the miss rate) is
// given wrong on purpose, spread evenly over the run, and the stage is then retried and
// answered right. A run ends when the title shows again after a result.
// Adverts as a player meets them: a full-screen house advert (interstitial, app-open, rewarded
// video) lies over everything, so the bot waits for its close button (a rewarded video's comes
// after its countdown) and taps it; the between-stage video button is pressed, and pressed
// again now and then while no video has loaded.
// Does not: pretend a video was watched. When the between-stage screen offers only the video
// button and no video loads for a while, the bot says so and stops.
// Needs: the current runtime's scene, objects named after the screens' fields
// ("TitlePresenter/startButton", "ConfirmPresenter/clearButton", ...), and an InputDriver the
// program's loop feeds into the input.
#pragma once

#include "app/InputDriver.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace Select {
class SelectPresenter;
}
namespace App {
class HouseAdView;
struct StageInfo;
}

namespace App::Automation {

struct AutoplayOptions {
    // Share of first answers given wrong, 0 to 1.
    double missRate = 0.0;
    // Runs to play before the bot is done; 0: on and on.
    int runs = 1;
    // Game seconds the bot looks at a screen before it acts, and waits after each press for
    // the game to answer it.
    float thinkSeconds = 0.15f;
    // Without an answer given (or a run finished) for this long the bot gives up.
    float stuckSeconds = 60.0f;
};

struct AutoplayStats {
    int runs = 0;
    // Stages answered for the first time.
    int stages = 0;
    int rightFirstAnswers = 0;
    int wrongFirstAnswers = 0;
    int retries = 0;
    // Full-screen adverts closed, and of those the rewarded videos watched to their close.
    int advertsClosed = 0;
    int videosWatched = 0;
    // The result screen's rate text, as the game showed it last.
    std::string lastResultRate;
};

class Autoplay {
public:
    // The between-stage video button is pressed again after this long while no video shows
    // (a load answered late, a failed load retried), and given up on after this many presses
    // in vain.
    static constexpr double VideoRetrySeconds = 2.0;
    static constexpr int MaxVideoButtonPresses = 8;

    Autoplay(AutoplayOptions options, InputDriver& input);

    // Before a frame: looks at the screen and queues at most one tap or key.
    void BeforeFrame();

    bool IsFinished() const { return finished; }
    bool HasFailed() const { return !failure.empty(); }
    const std::string& GetFailure() const { return failure; }
    const AutoplayStats& GetStats() const { return stats; }

    // The one-line summary: runs, stages, first-answer rate (percent), and how it ended.
    nlohmann::ordered_json Summary(double wallSeconds) const;

private:
    bool HandleAdverts();
    bool HandleDialogs();
    bool HandleConfirm();
    bool HandleNext();
    bool HandleResult();
    bool HandleTitle();
    bool HandlePlay();
    Select::SelectPresenter* PlayScreen();
    // Queues the tap of an answer; false when there is nothing to answer with yet.
    bool Answer(const StageInfo& stage);

    // The object at a path, active, pressable and (for a button) interactable, or nothing.
    Engine::GameObject* Shown(const std::string& path);
    bool PressIfShown(const std::string& path);
    bool Press(const Engine::GameObject& object);
    void Fail(const std::string& reason);
    std::string DescribeScreen();

    AutoplayOptions options;
    InputDriver& input;
    AutoplayStats stats;
    bool finished = false;
    std::string failure;

    double nextLookAt = 0.0;
    double lastProgressAt = 0.0;

    // Where each path led; an absent object is looked for again now and then only, since the
    // whole scene is searched for it.
    struct CachedPath {
        Engine::WeakRef<Engine::GameObject> object;
        double missingSince = -1.0;
    };
    std::map<std::string, CachedPath> paths;
    Engine::WeakRef<Select::SelectPresenter> presenter;
    Engine::WeakRef<App::HouseAdView> adverts;

    // An answer has been tapped and the attempt it answers has not ended yet.
    bool isAnswerTapped = false;
    bool isResultSeen = false;
    int videoButtonPresses = 0;
    double lastVideoPressAt = -1.0;
    double lastAnswerAt = 0.0;
};

} // namespace App::Automation
