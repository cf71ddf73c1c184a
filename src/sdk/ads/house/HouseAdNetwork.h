// The desktop in-process house-ad network: serves both the mediation and the direct network's
// interface from the game's own adverts.
//
// Implements: loads answered after the profile's latency on game time (scheduler timers, main
// thread), filled or failed by the profile (fill rate, forced codes per format and network;
// an unfilled load fails with the network's no-fill code); the on-screen state of every
// advert showing (banner strip, rectangle at its pixel position, full-screen interstitial with
// its close, rewarded video with its countdown, app-open advert), which a renderer and scripts
// read and close through; the reward granted when a rewarded video that has played its
// countdown is closed.
// Does not: draw anything (the screens draw GetShown()), reach any server, or count clicks.
// Needs: the current Engine::Runtime's scheduler. Adverts of the direct network call their
// listeners only while they live; a timer of a destroyed advert does nothing.
#pragma once

#include "sdk/ads/direct/DirectNetwork.h"
#include "sdk/ads/house/HouseAdProfile.h"
#include "sdk/ads/mediation/MediationNetwork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Sdk::Ads::House {

enum class NetworkKind { Mediation, Direct };

// One advert on screen.
struct ShownAd {
    std::uint64_t id = 0;
    NetworkKind network = NetworkKind::Mediation;
    AdFormat format = AdFormat::Banner;
    // Ad unit id (mediation) or slot id (direct).
    std::string unit;
    // Direct-network layout adverts: left, top and width in screen pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    // Mediation banners and rectangles.
    std::optional<Mediation::RectanglePosition> rectanglePosition;
    // Full-screen adverts: the close is offered (a rewarded video only after its countdown).
    bool isClosable = false;
    // Rewarded videos: game seconds left before the close and the reward.
    float countdownLeft = 0.0f;
};

class HouseAdNetwork final : public Mediation::MediationNetwork, public Direct::DirectNetwork {
public:
    explicit HouseAdNetwork(HouseAdProfile profile = {}, std::uint32_t seed = std::random_device{}());
    ~HouseAdNetwork() override;
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    const HouseAdProfile& GetProfile() const;
    void SetProfile(const HouseAdProfile& profile);

    // Oldest first.
    std::vector<ShownAd> GetShown() const;
    // Runs after every change of what GetShown answers, so that a view mirrors it in the same
    // frame: an advert a timer moved would otherwise still take presses at its old place until
    // the view's next frame. Null for none.
    void SetShownChanged(std::function<void()> callback);
    // Closes a closable full-screen advert (granting a rewarded video's reward); false if it is
    // not showing or not closable yet.
    bool Close(std::uint64_t id);

    // Mediation network.
    Mediation::MediationEvents& Events() override;
    void SetSdkKey(std::string_view sdkKey) override;
    void Initialize() override;
    void CreateBanner(std::string_view adUnitId, Mediation::BannerPosition position) override;
    void ShowBanner(std::string_view adUnitId) override;
    void HideBanner(std::string_view adUnitId) override;
    void CreateRectangle(std::string_view adUnitId, Mediation::RectanglePosition position) override;
    void ShowRectangle(std::string_view adUnitId) override;
    void HideRectangle(std::string_view adUnitId) override;
    void LoadInterstitial(std::string_view adUnitId) override;
    bool IsInterstitialReady(std::string_view adUnitId) const override;
    void ShowInterstitial(std::string_view adUnitId) override;
    void LoadRewarded(std::string_view adUnitId) override;
    bool IsRewardedReady(std::string_view adUnitId) const override;
    void ShowRewarded(std::string_view adUnitId) override;
    void LoadAppOpen(std::string_view adUnitId) override;
    bool IsAppOpenReady(std::string_view adUnitId) const override;
    void ShowAppOpen(std::string_view adUnitId) override;

    // Direct network.
    void Initialize(const Direct::DirectConfig& config, Engine::GameObject& owner) override;
    std::unique_ptr<Direct::LayoutAd> CreateLayoutAd(const std::string& slotId, int width) override;
    std::unique_ptr<Direct::InterstitialAd> CreateInterstitial(const std::string& slotId) override;
    std::unique_ptr<Direct::RewardedAd> CreateRewarded(const std::string& slotId) override;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace Sdk::Ads::House
