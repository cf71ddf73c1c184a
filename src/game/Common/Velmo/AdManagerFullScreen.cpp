// The interstitial and rewarded video slots of AdManager, and the music while they are up.
#include "game/Common/Velmo/AdManager.h"

#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsDefaultValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "sdk/ads/AdNetworks.h"

#include <utility>

namespace Common::Velmo {

namespace Direct = Sdk::Ads::Direct;

namespace {

std::string Value(const std::string& key) { return FBConfigUtility::GetValueString(key); }

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Interstitial

void AdManager::RequestInterstitial() {
    // The slot's flag alone picks the network, so a caller that wants the other one must change
    // the flag before calling.
    if (GlobalParams::IsShowInterstitialMax) {
        Sdk::Ads::GetMediation().LoadInterstitial(Value(FBConfigKey::MaxInterstitialId));
        return;
    }
    const std::string slotId = TakeNextId(Value(FBConfigKey::FiveInterstitialAd), currentFiveInterstitialIdIndex);
    RetireFullScreenAd(std::move(fiveInterstitialAd));
    fiveInterstitialAd = Sdk::Ads::GetDirect().CreateInterstitial(slotId);
    // The new advert may be null; the slot then stays empty and no load starts. Both listeners are
    // set before the load, so that its answer finds them in place.
    if (fiveInterstitialAd) {
        fiveInterstitialAd->SetLoadListener(this);
        fiveInterstitialAd->SetViewEventListener(this);
        fiveInterstitialAd->LoadAdAsync();
    }
}

bool AdManager::CanShowInterstitial() const {
    const std::string adUnitId = Value(FBConfigKey::MaxInterstitialId);
    // No mediation unit configured switches interstitials off on both networks.
    if (adUnitId.empty()) {
        return false;
    }
    // Only the network that the flag names is asked; an advert ready on the other one does not
    // count.
    if (GlobalParams::IsShowInterstitialMax) {
        return Sdk::Ads::GetMediation().IsInterstitialReady(adUnitId);
    }
    return IsLoaded(fiveInterstitialAd.get());
}

// Shows at most one advert and never waits for a load. With the flag false and no direct advert
// loaded, both tests fail, the flag turns true, the mediation network starts loading and this call
// shows nothing.
void AdManager::ShowInterstitial() {
    const std::string adUnitId = Value(FBConfigKey::MaxInterstitialId);
    if (GlobalParams::IsShowInterstitialMax && Sdk::Ads::GetMediation().IsInterstitialReady(adUnitId)) {
        SetMusicMute(true);
        Sdk::Ads::GetMediation().ShowInterstitial(adUnitId);
        return;
    }
    if (!GlobalParams::IsShowInterstitialMax && IsLoaded(fiveInterstitialAd.get())) {
        SetMusicMute(true);
        fiveInterstitialAd->Show();
        return;
    }
    // Nothing ready here: try the other network next time.
    GlobalParams::IsShowInterstitialMax = !GlobalParams::IsShowInterstitialMax;
    // Must follow the flip, because the request reads the flag to choose its network.
    RequestInterstitial();
}

void AdManager::ShowRakutenInterstitial(std::function<void()> action) {
    // Stored before the show and replaces an action still waiting. It runs from
    // RunOpenRakutenPortal, which OnFiveAdClose calls for an interstitial, not from here.
    openRakutenPortal = std::move(action);
    ShowInterstitial();
}

void AdManager::RunOpenRakutenPortal() {
    // Taken first: the action may ask for the next interstitial with an action of its own.
    if (std::function<void()> action = std::exchange(openRakutenPortal, nullptr)) {
        action();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rewarded video

void AdManager::RequestMovieAd() {
    if (GlobalParams::IsShowMovieAdMax) {
        Sdk::Ads::GetMediation().LoadRewarded(Value(FBConfigKey::MaxMovieId));
        return;
    }
    // The whole configured value serves as one slot id here, with no turn through several as for
    // interstitials; OnFiveAdClose relies on this when it compares the ids for equality.
    RetireFullScreenAd(std::move(fiveMovieAd));
    fiveMovieAd = Sdk::Ads::GetDirect().CreateRewarded(Value(FBConfigKey::FiveMovieAd));
    if (fiveMovieAd) {
        fiveMovieAd->SetLoadListener(this);
        fiveMovieAd->SetViewEventListener(this);
        fiveMovieAd->LoadAdAsync();
    }
}

bool AdManager::IsLoadedVideoAd() const {
    if (GlobalParams::IsShowMovieAdMax) {
        return Sdk::Ads::GetMediation().IsRewardedReady(Value(FBConfigKey::MaxMovieId));
    }
    return IsLoaded(fiveMovieAd.get());
}

void AdManager::ShowRewardVideo(std::function<void()> action) {
    if (GlobalParams::IsShowMovieAdMax) {
        rewardVideoAction = std::move(action);
        Sdk::Ads::GetMediation().ShowRewarded(Value(FBConfigKey::MaxMovieId));
        return;
    }
    if (IsLoaded(fiveMovieAd.get())) {
        SetMusicMute(true);
        rewardVideoAction = std::move(action);
        fiveMovieAd->Show();
        return;
    }
    // One way, unlike the interstitial's flip: a direct video that is not ready moves the slot to
    // mediation, and nothing here moves it back. The action is not kept on this path, so the
    // player has to ask again.
    GlobalParams::IsShowMovieAdMax = true;
    RequestMovieAd();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Music

void AdManager::SetMusicMute(bool mute) {
    // With no sound manager the call does nothing.
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->volume.mute = mute;
    }
}

// Goes back to the player's saved setting instead of simply unmuting: with a saved true, the music
// stays silent after the advert.
void AdManager::RestoreMusicMute() {
    SetMusicMute(PrefsUtility::GetBool(PrefsKey::IsMute, Common::PrefsDefaultValue::IsMute));
}

} // namespace Common::Velmo
