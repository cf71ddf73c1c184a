// One AdManager on its own object, with both networks scripted, recorded analytics, remote
// values of the test's own and a log capture. Ids are chosen so that no slot id is part of
// another list.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "support/ScriptedRemoteConfig.h"
#include "support/ads/ScriptedAdNetworks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AdTests {

using Common::FBConfigKey;
using Common::GlobalParams;
using Common::Velmo::AdManager;
using Common::Velmo::AdPlacement;
using Kind = TestSupport::ScriptedDirect::Kind;
using DirectCode = Sdk::Ads::Direct::ErrorCode;
using Sdk::Ads::Mediation::AdError;

// Of the forms the game accepts (a unit id of another form is not used): one per slot, told
// apart by their first digit.
inline const std::string MaxBanner = "b000000000000001";
inline const std::string MaxRectangle = "c000000000000002";
inline const std::string MaxPopup = "d000000000000003";
inline const std::string MaxInterstitial = "e000000000000004";
inline const std::string MaxMovie = "f000000000000005";
inline const std::string MaxAppOpen = "a000000000000006";
inline const std::string FiveBanner = "100001";
inline const std::string FiveRectangles = "200001,200002,200003";
inline const std::string FiveMovie = "300001";
inline const std::string FiveInterstitials = "400001,400002";

struct Flags {
    bool banner = true;
    bool rectangle = true;
    bool movie = true;
    bool interstitial = true;
};

class AdFixture : public ::testing::Test {
protected:
    AdFixture() {
        GlobalParams::ResetForTests();
        services.Install({.remoteConfig = &remote});
        remote.values = {
            {FBConfigKey::MaxBannerId, MaxBanner},
            {FBConfigKey::MaxRectangleId, MaxRectangle},
            {FBConfigKey::MaxPopupRectangleId, MaxPopup},
            {FBConfigKey::MaxInterstitialId, MaxInterstitial},
            {FBConfigKey::MaxMovieId, MaxMovie},
            // No launch advert unless a test asks for one: start-up is over in 0.45 s.
            {FBConfigKey::MaxAppOpen, ""},
            {FBConfigKey::FiveAppId, "12345678"},
            {FBConfigKey::FiveBannerAd, FiveBanner},
            {FBConfigKey::FiveRectangleAd, FiveRectangles},
            {FBConfigKey::FiveMovieAd, FiveMovie},
            {FBConfigKey::FiveInterstitialAd, FiveInterstitials},
            {FBConfigKey::FiveRectangleRefreshTime, "15"},
            {FBConfigKey::TestAd, "false"},
        };
        ads = &runtime.GetScene().CreateObject("AdManager").AddComponent<AdManager>();
    }
    ~AdFixture() override { GlobalParams::ResetForTests(); }

    static void SetFlags(Flags flags) {
        GlobalParams::IsShowBannerMax = flags.banner;
        GlobalParams::IsShowRectangleMax = flags.rectangle;
        GlobalParams::IsShowMovieAdMax = flags.movie;
        GlobalParams::IsShowInterstitialMax = flags.interstitial;
    }

    // Init and every wait of start-up, then the log and the events start empty.
    void StartUp(Flags flags = {}) {
        SetFlags(flags);
        ads->Init();
        runtime.Advance(1.0f);
        ASSERT_TRUE(ads->IsInitializeEnd());
        log.Clear();
        net.analytics.events.clear();
    }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const Engine::LogEntry& entry : log.Entries()) {
            if (entry.level == Engine::LogLevel::Warning) {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    bool IsMusicMuted() { return Common::Velmo::SoundManager::Instance()->volume.mute; }

    std::shared_ptr<TestSupport::ScriptedDirect::AdRecord> Latest(Kind kind) const { return net.direct.Latest(kind); }

    // Declared first: the networks and the remote values outlive the runtime and its scene.
    TestSupport::ScriptedAdSetup net;
    TestSupport::ScriptedRemoteConfig remote;
    Engine::Log::Capture log;
    Engine::Runtime runtime{{.seed = 3}};
    AdManager* ads = nullptr;
    Common::InstalledServices services;
};

} // namespace AdTests
