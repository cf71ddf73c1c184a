// Scriptable doubles of both advert networks and a recording analytics logger.
//
// Nothing happens on its own: every load stays unanswered until the test fires its answer.
// - ScriptedMediation records every call as one line ("CreateBanner unit BottomCenter",
//   "IsInterstitialReady unit"...) in `calls`; readiness is whatever the test put in `ready`
//   (a full-screen show uses it up); the Fire* functions push any event on its stream.
// - ScriptedDirect records every advert it creates (`ads`, oldest first, kept after the owner
//   lets the advert go) with its slot id, width, loads, placements, removes, disposal and shows;
//   the Fire* functions call the advert's listeners the way the network would, and do nothing
//   once the advert is disposed or destroyed.
// - ScriptedAdSetup installs both networks and the logger for one test and takes them out again.
#pragma once

#include "game/Common/InstalledServices.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/ads/direct/DirectNetwork.h"
#include "sdk/ads/mediation/MediationNetwork.h"
#include "sdk/analytics/Analytics.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport {

class RecordingAnalytics final : public Sdk::Analytics::AnalyticsLogger {
public:
    std::vector<std::string> events;

    void LogEvent(std::string_view name) override { events.emplace_back(name); }
};

class ScriptedMediation final : public Sdk::Ads::Mediation::MediationNetwork {
public:
    using AdError = Sdk::Ads::Mediation::AdError;

    // Every call, in order, as "<Operation> <ad unit id> [<position>]"; readiness queries are
    // calls too, recorded from const members.
    mutable std::vector<std::string> calls;
    // Ad unit ids whose interstitial, rewarded video or app-open advert is ready.
    std::set<std::string, std::less<>> ready;
    std::string sdkKey;

    // The calls whose line starts with `operation` followed by a blank ("LoadInterstitial").
    std::vector<std::string> CallsOf(std::string_view operation) const;
    int Count(std::string_view operation) const { return static_cast<int>(CallsOf(operation).size()); }

    void FireSdkInitialized() { events.SdkInitialized.OnNext(); }
    void FireBannerLoadFailed(const std::string& unit, AdError error) { events.BannerLoadFailed.OnNext(unit, std::move(error)); }
    void FireRectangleLoadFailed(const std::string& unit, AdError error) {
        events.RectangleLoadFailed.OnNext(unit, std::move(error));
    }
    void FireInterstitialLoadFailed(const std::string& unit, AdError error) {
        events.InterstitialLoadFailed.OnNext(unit, std::move(error));
    }
    void FireInterstitialHidden(const std::string& unit) { events.InterstitialHidden.OnNext(unit); }
    void FireRewardedLoadFailed(const std::string& unit, AdError error) {
        events.RewardedLoadFailed.OnNext(unit, std::move(error));
    }
    void FireRewardReceived(const std::string& unit) { events.RewardReceived.OnNext(unit); }
    void FireRewardedHidden(const std::string& unit) { events.RewardedHidden.OnNext(unit); }
    void FireAppOpenLoaded(const std::string& unit) { events.AppOpenLoaded.OnNext(unit); }
    void FireAppOpenHidden(const std::string& unit) { events.AppOpenHidden.OnNext(unit); }
    void FireAppOpenLoadFailed(const std::string& unit, AdError error) {
        events.AppOpenLoadFailed.OnNext(unit, std::move(error));
    }
    void FireAppOpenDisplayFailed(const std::string& unit, AdError error) {
        events.AppOpenDisplayFailed.OnNext(unit, std::move(error));
    }

    Sdk::Ads::Mediation::MediationEvents& Events() override { return events; }
    void SetSdkKey(std::string_view key) override;
    void Initialize() override { Record("Initialize", ""); }
    void CreateBanner(std::string_view adUnitId, Sdk::Ads::Mediation::BannerPosition position) override;
    void ShowBanner(std::string_view adUnitId) override { Record("ShowBanner", adUnitId); }
    void HideBanner(std::string_view adUnitId) override { Record("HideBanner", adUnitId); }
    void CreateRectangle(std::string_view adUnitId, Sdk::Ads::Mediation::RectanglePosition position) override;
    void ShowRectangle(std::string_view adUnitId) override { Record("ShowRectangle", adUnitId); }
    void HideRectangle(std::string_view adUnitId) override { Record("HideRectangle", adUnitId); }
    void LoadInterstitial(std::string_view adUnitId) override { Record("LoadInterstitial", adUnitId); }
    bool IsInterstitialReady(std::string_view adUnitId) const override { return Ask("IsInterstitialReady", adUnitId); }
    void ShowInterstitial(std::string_view adUnitId) override { ShowFullScreen("ShowInterstitial", adUnitId); }
    void LoadRewarded(std::string_view adUnitId) override { Record("LoadRewarded", adUnitId); }
    bool IsRewardedReady(std::string_view adUnitId) const override { return Ask("IsRewardedReady", adUnitId); }
    void ShowRewarded(std::string_view adUnitId) override { ShowFullScreen("ShowRewarded", adUnitId); }
    void LoadAppOpen(std::string_view adUnitId) override { Record("LoadAppOpen", adUnitId); }
    bool IsAppOpenReady(std::string_view adUnitId) const override { return Ask("IsAppOpenReady", adUnitId); }
    void ShowAppOpen(std::string_view adUnitId) override { ShowFullScreen("ShowAppOpen", adUnitId); }

private:
    void Record(std::string_view operation, std::string_view adUnitId, std::string_view detail = "") const;
    bool Ask(std::string_view operation, std::string_view adUnitId) const;
    void ShowFullScreen(std::string_view operation, std::string_view adUnitId);
    Sdk::Ads::Mediation::MediationEvents events;
};

class ScriptedDirect final : public Sdk::Ads::Direct::DirectNetwork {
public:
    using ErrorCode = Sdk::Ads::Direct::ErrorCode;
    using AdState = Sdk::Ads::Direct::AdState;

    enum class Kind { Layout, Interstitial, Rewarded };

    // One advert as the network saw it; outlives the advert object.
    struct AdRecord {
        Kind kind = Kind::Layout;
        std::string slotId;
        // Layout adverts only: the width it was made with, or moved to last.
        int width = 0;
        AdState state = AdState::NotLoaded;
        int loads = 0;
        // Every AddAt, in order; `onScreen` is the last one while it is not removed.
        std::vector<std::pair<int, int>> placements;
        std::optional<std::pair<int, int>> onScreen;
        // Every MoveTo: left, top, width.
        std::vector<std::array<int, 3>> moves;
        int removes = 0;
        int shows = 0;
        bool disposed = false;
        bool destroyed = false;
        Sdk::Ads::Direct::LoadListener* loadListener = nullptr;
        Sdk::Ads::Direct::ViewEventListener* viewListener = nullptr;
        Sdk::Ads::Direct::Ad* self = nullptr;

        // Still able to call its listeners: neither disposed nor destroyed.
        bool IsLive() const { return !disposed && !destroyed && self != nullptr; }
    };

    struct InitializeCall {
        Sdk::Ads::Direct::DirectConfig config;
        std::string ownerName;
    };
    std::vector<InitializeCall> initializeCalls;
    std::vector<std::shared_ptr<AdRecord>> ads;

    // Newest advert of the kind (and slot id, when given), or null.
    std::shared_ptr<AdRecord> Latest(Kind kind, std::string_view slotId = {}) const;
    std::vector<std::string> SlotIdsOf(Kind kind) const;
    int CountOf(Kind kind) const { return static_cast<int>(SlotIdsOf(kind).size()); }
    // Adverts of the kind that are on screen now.
    std::vector<std::shared_ptr<AdRecord>> OnScreen(Kind kind) const;

    // The network's answers; false when the advert can no longer call (disposed, destroyed).
    bool FireLoad(AdRecord& ad);
    bool FireLoadError(AdRecord& ad, ErrorCode code);
    bool FireViewError(AdRecord& ad, ErrorCode code);
    // A full-screen advert's end: state Closed, then the close call.
    bool FireClose(AdRecord& ad);
    bool FireViewThrough(AdRecord& ad);

    void Initialize(const Sdk::Ads::Direct::DirectConfig& config, Engine::GameObject& owner) override;
    std::unique_ptr<Sdk::Ads::Direct::LayoutAd> CreateLayoutAd(const std::string& slotId, int width) override;
    std::unique_ptr<Sdk::Ads::Direct::InterstitialAd> CreateInterstitial(const std::string& slotId) override;
    std::unique_ptr<Sdk::Ads::Direct::RewardedAd> CreateRewarded(const std::string& slotId) override;

private:
    std::shared_ptr<AdRecord> NewRecord(Kind kind, const std::string& slotId, int width);
};

// Both doubles and the logger, installed while it lives.
struct ScriptedAdSetup {
    ScriptedMediation mediation;
    ScriptedDirect direct;
    RecordingAnalytics analytics;

    Common::InstalledServices installed{{.mediation = &mediation, .direct = &direct, .analytics = &analytics}};

    ScriptedAdSetup() = default;
    ScriptedAdSetup(const ScriptedAdSetup&) = delete;
    ScriptedAdSetup& operator=(const ScriptedAdSetup&) = delete;
};

} // namespace TestSupport
