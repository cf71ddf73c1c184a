/*
 * Simulates both advert networks in process over one shared State, which holds the profile, the
 * random generator, the mediation units and the list of adverts on screen. A load starts a
 * scheduler timer; when it fires, Outcome picks fill or failure, which sets the ready state and
 * may go out as a mediation event or a direct listener call. Showing appends an entry to the list;
 * hiding, removing and closing erase it, and Changed then tells the view. Timers refer to State
 * and to a direct advert's core weakly, while direct adverts share ownership of State.
 */
#include "sdk/ads/house/HouseAdNetwork.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <functional>
#include <map>

namespace Sdk::Ads::House {

namespace {

using Direct::AdState;
using Direct::ErrorCode;

// What is known of one ad unit id. Between calls the two flags are never both true: starting a
// load clears isLoaded, and answering it clears isLoading.
struct MediationUnit {
    AdFormat format = AdFormat::Banner;
    bool isLoading = false;
    bool isLoaded = false;
    std::optional<Mediation::RectanglePosition> position;
};

} // namespace

// What a direct-network advert and its pending timers share: the timers outlive nothing.
struct DirectCore {
    // The interface object passed to listeners. It holds the only lasting reference to this core,
    // so a weak reference that still locks means the pointer is good.
    Direct::Ad* self = nullptr;
    std::string slotId;
    AdFormat format = AdFormat::Banner;
    AdState state = AdState::NotLoaded;
    Direct::LoadListener* loadListener = nullptr;
    Direct::ViewEventListener* viewListener = nullptr;
    int width = 0;
};

struct HouseAdNetwork::State {
    HouseAdProfile profile;
    std::mt19937 random;
    Mediation::MediationEvents events;
    // The transparent comparison lets find take a string_view; operator[] still needs a
    // std::string. All formats share the map, so an id has one format at a time.
    std::map<std::string, MediationUnit, std::less<>> units;
    struct Entry {
        ShownAd ad;
        double shownAt = 0.0;
        // Empty for mediation adverts, so they never match a direct advert's core.
        std::weak_ptr<DirectCore> direct;
    };
    std::vector<Entry> shown;
    // Ids count up from 1 and are not reused, so a stale id held by a view cannot close a later
    // advert.
    std::uint64_t nextId = 1;
    std::function<void()> shownChanged;

    // After each change of what shows is complete.
    void Changed() const {
        if (shownChanged) {
            shownChanged();
        }
    }

    // The load's outcome by the profile: empty when it fills, else the code it fails with.
    std::optional<int> Outcome(AdFormat format, NetworkKind network) {
        const FormatProfile& rule = profile.Of(format);
        const std::optional<int>& forced = network == NetworkKind::Mediation ? rule.mediationError : rule.directError;
        // A forced code is returned before the generator is touched, so it uses up no random
        // number.
        if (forced) {
            return forced;
        }
        // The draw lies in [0, 1), so a rate of 1 always fills and 0 never does. At 0.75, a draw
        // of 0.5 fills and one of 0.75 fails.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(random) < rule.fillRate) {
            return std::nullopt;
        }
        return network == NetworkKind::Mediation ? Mediation::NoFillCode : static_cast<int>(ErrorCode::NoFill);
    }

    // Appends the entry without calling Changed: callers first fill in position, countdown or
    // direct link, then announce the finished entry. The reference points into the vector and
    // holds only until the list next changes.
    ShownAd& Show(NetworkKind network, AdFormat format, std::string unit) {
        Entry entry;
        entry.ad.id = nextId++;
        entry.ad.network = network;
        entry.ad.format = format;
        entry.ad.unit = std::move(unit);
        entry.ad.isClosable = format != AdFormat::Rewarded && format != AdFormat::Banner && format != AdFormat::Rectangle;
        entry.shownAt = Engine::GetTime().GetTime();
        shown.push_back(std::move(entry));
        return shown.back().ad;
    }

    // All three must match, so a direct advert whose slot id equals a mediation unit id stays.
    // Hiding something that is not showing notifies nobody.
    void Hide(NetworkKind network, std::string_view unit, AdFormat format) {
        const auto removed = std::erase_if(shown, [&](const Entry& entry) {
            return entry.ad.network == network && entry.ad.unit == unit && entry.ad.format == format;
        });
        if (removed > 0) {
            Changed();
        }
    }

    bool IsFullScreenShowing() const {
        return std::any_of(shown.begin(), shown.end(), [](const Entry& entry) {
            return entry.ad.format != AdFormat::Banner && entry.ad.format != AdFormat::Rectangle;
        });
    }
};

namespace {

using State = HouseAdNetwork::State;

// Holding State weakly keeps a pending timer from prolonging its life; the work is skipped once
// State is gone. While the work runs, the locked pointer keeps State alive even if a callback
// drops the last other owner.
void After(const std::shared_ptr<State>& state, float seconds, std::function<void(State&)> work) {
    std::weak_ptr<State> weak = state;
    Engine::GetRuntime().GetScheduler().After(seconds, [weak, work = std::move(work)] {
        if (auto alive = weak.lock()) {
            work(*alive);
        }
    });
}

// Starts a load unless one is pending for this id, so two calls within the latency get one answer.
// The latency is read now but the fill rule when the timer fires, so a SetProfile in between
// changes the result and not the delay.
void LoadMediation(const std::shared_ptr<State>& state, std::string_view adUnitId, AdFormat format) {
    MediationUnit& unit = state->units[std::string(adUnitId)];
    unit.format = format;
    if (unit.isLoading) {
        return;
    }
    unit.isLoading = true;
    // A reload gives up the earlier fill at once; the unit is not ready again until the new answer
    // comes.
    unit.isLoaded = false;
    // The timer runs after this call has returned, when the viewed characters may be gone, so it
    // captures its own copy.
    std::string id(adUnitId);
    After(state, state->profile.latencySeconds, [id, format](State& live) {
        MediationUnit& answered = live.units[id];
        // Cleared before any event goes out, so a failure handler can start the next load straight
        // away.
        answered.isLoading = false;
        const std::optional<int> failure = live.Outcome(format, NetworkKind::Mediation);
        answered.isLoaded = !failure;
        if (!failure) {
            // Of the fills, only app-open ones are announced; for the other formats a fill is
            // visible through IsReady alone.
            if (format == AdFormat::AppOpen) {
                live.events.AppOpenLoaded.OnNext(id);
            }
            return;
        }
        const Mediation::AdError error{*failure, "house advert not served"};
        switch (format) {
        case AdFormat::Banner: live.events.BannerLoadFailed.OnNext(id, error); break;
        case AdFormat::Rectangle: live.events.RectangleLoadFailed.OnNext(id, error); break;
        case AdFormat::Interstitial: live.events.InterstitialLoadFailed.OnNext(id, error); break;
        case AdFormat::Rewarded: live.events.RewardedLoadFailed.OnNext(id, error); break;
        case AdFormat::AppOpen: live.events.AppOpenLoadFailed.OnNext(id, error); break;
        }
    });
}

// An id that is unknown, or was last requested under another format, is not ready. Using find
// keeps a mere question from creating a unit.
bool IsReady(const State& state, std::string_view adUnitId, AdFormat format) {
    const auto found = state.units.find(adUnitId);
    return found != state.units.end() && found->second.format == format && found->second.isLoaded;
}

// A full-screen mediation advert: consumed by showing, as a network's are.
void ShowMediationFullScreen(State& state, std::string_view adUnitId, AdFormat format) {
    if (!IsReady(state, adUnitId, format)) {
        Engine::Log::Warning("House ads: " + std::string(adUnitId) + " shown before it was loaded");
        // Only app-open adverts report a refused show as an event; for the other formats the log
        // warning is the sole trace.
        if (format == AdFormat::AppOpen) {
            state.events.AppOpenDisplayFailed.OnNext(std::string(adUnitId), {-24, "house advert not ready"});
        }
        return;
    }
    // One fill pays for one show, so the next needs a new load. Banners and rectangles keep the
    // flag and can be shown again after hiding.
    state.units[std::string(adUnitId)].isLoaded = false;
    ShownAd& ad = state.Show(NetworkKind::Mediation, format, std::string(adUnitId));
    if (format == AdFormat::Rewarded) {
        ad.countdownLeft = state.profile.rewardCountdownSeconds;
    }
    state.Changed();
}

// The behaviour common to all direct adverts, held by value in the classes that implement the
// interfaces. It shares ownership of State, so an advert can still leave the list after the
// network object is gone.
class HouseDirectAd {
public:
    HouseDirectAd(std::shared_ptr<State> network, Direct::Ad* self, std::string slotId, AdFormat format, int width)
        : state(std::move(network)), core(std::make_shared<DirectCore>()) {
        core->self = self;
        core->slotId = std::move(slotId);
        core->format = format;
        core->width = width;
    }
    // Must run while core is still held: once it is released, the weak link in the entry matches
    // nothing and the advert would stay listed.
    ~HouseDirectAd() { RemoveFromScreen(); }

    const std::string& SlotId() const { return core->slotId; }
    AdState GetState() const { return core->state; }
    void SetLoadListener(Direct::LoadListener* listener) { core->loadListener = listener; }
    void SetViewEventListener(Direct::ViewEventListener* listener) { core->viewListener = listener; }

    void Load() {
        if (core->state == AdState::Loading) {
            return;
        }
        core->state = AdState::Loading;
        std::weak_ptr<DirectCore> weak = core;
        After(state, state->profile.latencySeconds, [weak](State& live) {
            const auto ad = weak.lock();
            // Dispose sets Closed, so a load still pending at that moment ends here without a
            // listener call.
            if (!ad || ad->state != AdState::Loading) {
                return;
            }
            const std::optional<int> failure = live.Outcome(ad->format, NetworkKind::Direct);
            // Set before the listener runs, so the listener can show the advert from within its
            // callback. It is set even with no listener, for callers that poll the state.
            ad->state = failure ? AdState::Error : AdState::Loaded;
            if (ad->loadListener == nullptr) {
                return;
            }
            if (failure) {
                ad->loadListener->OnFiveAdLoadError(*ad->self, static_cast<ErrorCode>(*failure));
            } else {
                ad->loadListener->OnFiveAdLoad(*ad->self);
            }
        });
    }

    void AddAt(int x, int y) {
        // Dropping an earlier entry first keeps an advert listed at most once; adding it again
        // gives it a new id and another impression.
        RemoveFromScreen();
        ShownAd& ad = state->Show(NetworkKind::Direct, core->format, core->slotId);
        ad.x = x;
        ad.y = y;
        ad.width = core->width;
        // The last entry is the one Show just appended. The link is made before Changed, so a
        // callback already finds the entry tied to its advert.
        state->shown.back().direct = core;
        state->Changed();
        if (core->state == AdState::Loaded) {
            core->state = AdState::Showing;
        }
        if (core->viewListener != nullptr) {
            core->viewListener->OnFiveAdImpression(*core->self);
        }
    }

    void MoveTo(int x, int y, int width) {
        core->width = width;
        bool moved = false;
        for (State::Entry& entry : state->shown) {
            if (entry.direct.lock() == core) {
                // Compared before the values are overwritten, so repeating the same place and
                // width does not notify the view.
                moved = moved || entry.ad.x != x || entry.ad.y != y || entry.ad.width != width;
                entry.ad.x = x;
                entry.ad.y = y;
                entry.ad.width = width;
            }
        }
        if (moved) {
            state->Changed();
        }
    }

    // Matches by core and not by slot id, so two adverts for one slot stay apart. The advert's own
    // state is left as it was.
    void RemoveFromScreen() {
        if (std::erase_if(state->shown, [&](const State::Entry& entry) { return entry.direct.lock() == core; }) > 0) {
            state->Changed();
        }
    }

    void Dispose() {
        RemoveFromScreen();
        core->loadListener = nullptr;
        core->viewListener = nullptr;
        core->state = AdState::Closed;
    }

    bool ShowFullScreen() {
        if (core->state != AdState::Loaded) {
            if (core->viewListener != nullptr) {
                std::weak_ptr<DirectCore> weak = core;
                // The refusal is reported by a zero-delay timer, which looks the listener up again
                // because it may have been cleared or the advert destroyed by then.
                After(state, 0.0f, [weak](State&) {
                    if (const auto ad = weak.lock(); ad && ad->viewListener != nullptr) {
                        ad->viewListener->OnFiveAdViewError(*ad->self, ErrorCode::InvalidState);
                    }
                });
            }
            return false;
        }
        // Leaving Loaded means a second Show without a new load is refused.
        core->state = AdState::Showing;
        ShownAd& ad = state->Show(NetworkKind::Direct, core->format, core->slotId);
        if (core->format == AdFormat::Rewarded) {
            ad.countdownLeft = state->profile.rewardCountdownSeconds;
        }
        state->shown.back().direct = core;
        state->Changed();
        if (core->viewListener != nullptr) {
            core->viewListener->OnFiveAdStart(*core->self);
            core->viewListener->OnFiveAdImpression(*core->self);
        }
        return true;
    }

private:
    std::shared_ptr<State> state;
    std::shared_ptr<DirectCore> core;
};

// The play area's width: a landscape window's adverts span its portrait middle, not the window.
bool IsScreenWide(int width) { return width >= Engine::GetRuntime().GetDevice().GetPlayArea().size.x; }

// The format is settled once, from the width at creation: in a play area 1080 wide, 1080 makes a
// banner and 900 a rectangle. A later MoveTo changes the width but not the format, so the same
// profile rule keeps applying.
class HouseLayoutAd final : public Direct::LayoutAd {
public:
    HouseLayoutAd(std::shared_ptr<State> state, std::string slotId, int width)
        // The interface does not say which slot a layout advert is for; the banner is the one
        // that spans the screen, a rectangle leaves a margin at either side.
        : ad(std::move(state), this, std::move(slotId), IsScreenWide(width) ? AdFormat::Banner : AdFormat::Rectangle, width) {}
    const std::string& GetSlotId() const override { return ad.SlotId(); }
    AdState GetState() const override { return ad.GetState(); }
    void SetLoadListener(Direct::LoadListener* listener) override { ad.SetLoadListener(listener); }
    void SetViewEventListener(Direct::ViewEventListener* listener) override { ad.SetViewEventListener(listener); }
    void LoadAdAsync() override { ad.Load(); }
    void AddAt(int x, int y) override { ad.AddAt(x, y); }
    void MoveTo(int x, int y, int width) override { ad.MoveTo(x, y, width); }
    void Remove() override { ad.RemoveFromScreen(); }
    void Dispose() override { ad.Dispose(); }

private:
    HouseDirectAd ad;
};

// Kind selects the profile rule, the countdown and how Close treats the advert. The width is
// passed as 0 because a full-screen show does not read it.
template <typename Base, AdFormat Kind>
class HouseFullScreenAd final : public Base {
public:
    HouseFullScreenAd(std::shared_ptr<State> state, std::string slotId) : ad(std::move(state), this, std::move(slotId), Kind, 0) {}
    const std::string& GetSlotId() const override { return ad.SlotId(); }
    AdState GetState() const override { return ad.GetState(); }
    void SetLoadListener(Direct::LoadListener* listener) override { ad.SetLoadListener(listener); }
    void SetViewEventListener(Direct::ViewEventListener* listener) override { ad.SetViewEventListener(listener); }
    void LoadAdAsync() override { ad.Load(); }
    bool Show() override { return ad.ShowFullScreen(); }

private:
    HouseDirectAd ad;
};

} // namespace

// With a given seed, the same order of unforced loads under the same profile draws the same
// numbers, so a run can be repeated.
HouseAdNetwork::HouseAdNetwork(HouseAdProfile profile, std::uint32_t seed) : state(std::make_shared<State>()) {
    state->profile = profile;
    state->random.seed(seed);
}

// Adverts outlive their network when their owner goes later; what they take off the screen
// then is told to nobody.
HouseAdNetwork::~HouseAdNetwork() { state->shownChanged = nullptr; }

const HouseAdProfile& HouseAdNetwork::GetProfile() const { return state->profile; }
// Reaches a rewarded video already on screen too, since GetShown and Close read the countdown
// length from the profile each time.
void HouseAdNetwork::SetProfile(const HouseAdProfile& profile) { state->profile = profile; }

void HouseAdNetwork::SetShownChanged(std::function<void()> callback) { state->shownChanged = std::move(callback); }

std::vector<ShownAd> HouseAdNetwork::GetShown() const {
    std::vector<ShownAd> result;
    const double now = Engine::GetTime().GetTime();
    for (const auto& entry : state->shown) {
        ShownAd ad = entry.ad;
        if (ad.format == AdFormat::Rewarded) {
            // With a countdown of 30 and a show at time 100, a call at 112 gives 18 left and no
            // close; from 130 on it gives 0 and the close is offered.
            ad.countdownLeft = std::max(0.0f, state->profile.rewardCountdownSeconds - static_cast<float>(now - entry.shownAt));
            ad.isClosable = ad.countdownLeft <= 0.0f;
        }
        result.push_back(std::move(ad));
    }
    return result;
}

bool HouseAdNetwork::Close(std::uint64_t id) {
    const double now = Engine::GetTime().GetTime();
    const auto found = std::find_if(state->shown.begin(), state->shown.end(),
                                    [&](const State::Entry& entry) { return entry.ad.id == id; });
    if (found == state->shown.end() || found->ad.format == AdFormat::Banner || found->ad.format == AdFormat::Rectangle) {
        return false;
    }
    const bool isRewarded = found->ad.format == AdFormat::Rewarded;
    // Measured from shownAt, because the countdownLeft stored in the entry keeps its starting
    // value; only the copies made by GetShown count down.
    if (isRewarded && now - found->shownAt < state->profile.rewardCountdownSeconds) {
        return false;
    }
    // Copied because erase invalidates the iterator and the rest of the method still needs the
    // entry.
    const State::Entry entry = *found;
    state->shown.erase(found);
    // The advert is off the list before any event goes out, so a handler that reads GetShown or
    // shows the next advert does not meet the closed one.
    state->Changed();
    if (entry.ad.network == NetworkKind::Mediation) {
        switch (entry.ad.format) {
        case AdFormat::Interstitial: state->events.InterstitialHidden.OnNext(entry.ad.unit); break;
        case AdFormat::Rewarded:
            // The reward goes out first, so it has been announced by the time a hidden handler
            // runs.
            state->events.RewardReceived.OnNext(entry.ad.unit);
            state->events.RewardedHidden.OnNext(entry.ad.unit);
            break;
        case AdFormat::AppOpen: state->events.AppOpenHidden.OnNext(entry.ad.unit); break;
        default: break;
        }
        return true;
    }
    if (const auto ad = entry.direct.lock()) {
        ad->state = AdState::Closed;
        if (ad->viewListener != nullptr) {
            // Only a rewarded video reports a full view, and it does so ahead of the close.
            if (isRewarded) {
                ad->viewListener->OnFiveAdViewThrough(*ad->self);
            }
            // The listener may dispose of the advert; nothing of it is touched afterwards.
            ad->viewListener->OnFiveAdClose(*ad->self);
        }
    }
    return true;
}

Mediation::MediationEvents& HouseAdNetwork::Events() { return state->events; }

void HouseAdNetwork::SetSdkKey(std::string_view) {}

void HouseAdNetwork::Initialize() {
    After(state, state->profile.latencySeconds, [](State& live) { live.events.SdkInitialized.OnNext(); });
}

// Only loads; the position is not used, and nothing appears until ShowBanner.
void HouseAdNetwork::CreateBanner(std::string_view adUnitId, Mediation::BannerPosition) {
    LoadMediation(state, adUnitId, AdFormat::Banner);
}

// Does nothing before the fill, and a later fill does not bring the banner up by itself, so the
// caller has to ask again. Hiding first keeps the unit listed once.
void HouseAdNetwork::ShowBanner(std::string_view adUnitId) {
    if (IsReady(*state, adUnitId, AdFormat::Banner)) {
        state->Hide(NetworkKind::Mediation, adUnitId, AdFormat::Banner);
        state->Show(NetworkKind::Mediation, AdFormat::Banner, std::string(adUnitId));
        state->Changed();
    }
}

void HouseAdNetwork::HideBanner(std::string_view adUnitId) { state->Hide(NetworkKind::Mediation, adUnitId, AdFormat::Banner); }

void HouseAdNetwork::CreateRectangle(std::string_view adUnitId, Mediation::RectanglePosition position) {
    LoadMediation(state, adUnitId, AdFormat::Rectangle);
    // Also reached when LoadMediation returned early for a pending load, so the latest position
    // wins.
    state->units[std::string(adUnitId)].position = position;
}

void HouseAdNetwork::ShowRectangle(std::string_view adUnitId) {
    if (IsReady(*state, adUnitId, AdFormat::Rectangle)) {
        state->Hide(NetworkKind::Mediation, adUnitId, AdFormat::Rectangle);
        // The position is copied at show time; a later CreateRectangle does not move a rectangle
        // already on screen.
        state->Show(NetworkKind::Mediation, AdFormat::Rectangle, std::string(adUnitId)).rectanglePosition =
            state->units[std::string(adUnitId)].position;
        state->Changed();
    }
}

void HouseAdNetwork::HideRectangle(std::string_view adUnitId) {
    state->Hide(NetworkKind::Mediation, adUnitId, AdFormat::Rectangle);
}

void HouseAdNetwork::LoadInterstitial(std::string_view adUnitId) { LoadMediation(state, adUnitId, AdFormat::Interstitial); }
bool HouseAdNetwork::IsInterstitialReady(std::string_view adUnitId) const {
    return IsReady(*state, adUnitId, AdFormat::Interstitial);
}
void HouseAdNetwork::ShowInterstitial(std::string_view adUnitId) {
    ShowMediationFullScreen(*state, adUnitId, AdFormat::Interstitial);
}

void HouseAdNetwork::LoadRewarded(std::string_view adUnitId) { LoadMediation(state, adUnitId, AdFormat::Rewarded); }
bool HouseAdNetwork::IsRewardedReady(std::string_view adUnitId) const { return IsReady(*state, adUnitId, AdFormat::Rewarded); }
void HouseAdNetwork::ShowRewarded(std::string_view adUnitId) { ShowMediationFullScreen(*state, adUnitId, AdFormat::Rewarded); }

void HouseAdNetwork::LoadAppOpen(std::string_view adUnitId) { LoadMediation(state, adUnitId, AdFormat::AppOpen); }
bool HouseAdNetwork::IsAppOpenReady(std::string_view adUnitId) const { return IsReady(*state, adUnitId, AdFormat::AppOpen); }
void HouseAdNetwork::ShowAppOpen(std::string_view adUnitId) { ShowMediationFullScreen(*state, adUnitId, AdFormat::AppOpen); }

// Only logs: adverts can be created and loaded without this call, and neither the app id nor the
// owner is used.
void HouseAdNetwork::Initialize(const Direct::DirectConfig& config, Engine::GameObject&) {
    Engine::Log::Info(std::string("House ads: direct network started") + (config.isTest ? " in test mode" : ""));
}

std::unique_ptr<Direct::LayoutAd> HouseAdNetwork::CreateLayoutAd(const std::string& slotId, int width) {
    return std::make_unique<HouseLayoutAd>(state, slotId, width);
}

std::unique_ptr<Direct::InterstitialAd> HouseAdNetwork::CreateInterstitial(const std::string& slotId) {
    return std::make_unique<HouseFullScreenAd<Direct::InterstitialAd, AdFormat::Interstitial>>(state, slotId);
}

std::unique_ptr<Direct::RewardedAd> HouseAdNetwork::CreateRewarded(const std::string& slotId) {
    return std::make_unique<HouseFullScreenAd<Direct::RewardedAd, AdFormat::Rewarded>>(state, slotId);
}

} // namespace Sdk::Ads::House
