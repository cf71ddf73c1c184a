/*
 * Decides which advert networks the game talks to, with do-nothing networks to fall back on. Two
 * pointers hold the installed pair: SetNetworks writes both at once, and each getter tests its own
 * on every call and returns the silent object when it is null. The silent direct network still
 * hands out real advert objects, so its callers get something to hold and call; such an advert
 * goes from NotLoaded to Loading and no further.
 */
#include "sdk/ads/AdNetworks.h"

#include <string>
#include <utility>

namespace Sdk::Ads {

namespace {

// Ready checks answer false for every unit, so code that asks before showing never gets as far as
// a show call.
class SilentMediation final : public Mediation::MediationNetwork {
public:
    Mediation::MediationEvents& Events() override { return events; }
    void SetSdkKey(std::string_view) override {}
    void Initialize() override {}
    void CreateBanner(std::string_view, Mediation::BannerPosition) override {}
    void ShowBanner(std::string_view) override {}
    void HideBanner(std::string_view) override {}
    void CreateRectangle(std::string_view, Mediation::RectanglePosition) override {}
    void ShowRectangle(std::string_view) override {}
    void HideRectangle(std::string_view) override {}
    void LoadInterstitial(std::string_view) override {}
    bool IsInterstitialReady(std::string_view) const override { return false; }
    void ShowInterstitial(std::string_view) override {}
    void LoadRewarded(std::string_view) override {}
    bool IsRewardedReady(std::string_view) const override { return false; }
    void ShowRewarded(std::string_view) override {}
    void LoadAppOpen(std::string_view) override {}
    bool IsAppOpenReady(std::string_view) const override { return false; }
    void ShowAppOpen(std::string_view) override {}

private:
    // Nothing in this class raises these events; they give Events() a valid object for callers to
    // subscribe to.
    Mediation::MediationEvents events;
};

// One advert of the silent direct network: accepts a load and never answers it.
template <typename Base>
class SilentDirectAd : public Base {
public:
    explicit SilentDirectAd(std::string slotId) : slotId(std::move(slotId)) {}
    const std::string& GetSlotId() const override { return slotId; }
    Direct::AdState GetState() const override { return state; }
    void SetLoadListener(Direct::LoadListener*) override {}
    void SetViewEventListener(Direct::ViewEventListener*) override {}
    // The state stays Loading from here on, since no listener is stored and no timer is started.
    void LoadAdAsync() override { state = Direct::AdState::Loading; }

private:
    std::string slotId;
    Direct::AdState state = Direct::AdState::NotLoaded;
};

class SilentLayoutAd final : public SilentDirectAd<Direct::LayoutAd> {
public:
    using SilentDirectAd::SilentDirectAd;
    void AddAt(int, int) override {}
    void MoveTo(int, int, int) override {}
    void Remove() override {}
    void Dispose() override {}
};

class SilentInterstitial final : public SilentDirectAd<Direct::InterstitialAd> {
public:
    using SilentDirectAd::SilentDirectAd;
    bool Show() override { return false; }
};

class SilentRewarded final : public SilentDirectAd<Direct::RewardedAd> {
public:
    using SilentDirectAd::SilentDirectAd;
    bool Show() override { return false; }
};

class SilentDirect final : public Direct::DirectNetwork {
public:
    void Initialize(const Direct::DirectConfig&, Engine::GameObject&) override {}
    std::unique_ptr<Direct::LayoutAd> CreateLayoutAd(const std::string& slotId, int) override {
        return std::make_unique<SilentLayoutAd>(slotId);
    }
    std::unique_ptr<Direct::InterstitialAd> CreateInterstitial(const std::string& slotId) override {
        return std::make_unique<SilentInterstitial>(slotId);
    }
    std::unique_ptr<Direct::RewardedAd> CreateRewarded(const std::string& slotId) override {
        return std::make_unique<SilentRewarded>(slotId);
    }
};

SilentMediation silentMediation;
SilentDirect silentDirect;
Mediation::MediationNetwork* installedMediation = nullptr;
Direct::DirectNetwork* installedDirect = nullptr;

} // namespace

// Both pointers are replaced each time, so changing one network means passing the other again:
// SetNetworks(m, nullptr) installs m and puts the direct side back on the silent network.
void SetNetworks(Mediation::MediationNetwork* mediation, Direct::DirectNetwork* direct) {
    installedMediation = mediation;
    installedDirect = direct;
}

// The choice is made per call. A reference kept from before a SetNetworks call still leads to the
// earlier network, and so do subscriptions made on its events.
Mediation::MediationNetwork& GetMediation() {
    return installedMediation != nullptr ? *installedMediation : silentMediation;
}

Direct::DirectNetwork& GetDirect() { return installedDirect != nullptr ? *installedDirect : silentDirect; }

} // namespace Sdk::Ads
