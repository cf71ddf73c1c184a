// The platform services the game reaches through registries (adverts, analytics, points reward,
// run history, store review, vibrator, remote config), installed together and removed together.
// The program holds one for its run and the tests one per case, so the registries are emptied
// in one place before the services they point at go.
//
// Implements: installing the services it is given and, in its destructor or Remove(), taking
// out of its registry every one it installed.
// Does not: own the services (whoever made them keeps them alive while installed), touch a
// registry it was given nothing for, or reset the game's other process-wide state.
// Needs: the sdk registries and the game's remote config entry point; it lives in the game
// layer because that one, FBConfigUtility, is the game's own.
//
// Main thread only.
#pragma once

namespace Sdk::Ads::Mediation {
class MediationNetwork;
}
namespace Sdk::Ads::Direct {
class DirectNetwork;
}
namespace Sdk::Analytics {
class AnalyticsLogger;
}
namespace Sdk::History {
class RunHistoryStore;
}
namespace Sdk::RemoteConfig {
class RemoteConfigService;
}
namespace Sdk::Review {
class ReviewService;
}
namespace Sdk::Reward {
class RewardService;
}
namespace Sdk::Vibrator {
class VibratorService;
}

namespace Common {

// Any may be null: that registry is left as it is. The two advert networks go in as a pair,
// so giving one installs the other as given (null: the one that never fills).
struct ServiceSet {
    Sdk::Ads::Mediation::MediationNetwork* mediation = nullptr;
    Sdk::Ads::Direct::DirectNetwork* direct = nullptr;
    Sdk::Analytics::AnalyticsLogger* analytics = nullptr;
    Sdk::Reward::RewardService* reward = nullptr;
    Sdk::History::RunHistoryStore* history = nullptr;
    Sdk::Review::ReviewService* review = nullptr;
    Sdk::Vibrator::VibratorService* vibrator = nullptr;
    Sdk::RemoteConfig::RemoteConfigService* remoteConfig = nullptr;
};

class InstalledServices {
public:
    InstalledServices() = default;
    explicit InstalledServices(const ServiceSet& services) { Install(services); }
    ~InstalledServices() { Remove(); }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;

    // Adds to what this object has installed; the program installs as its start-up makes them.
    void Install(const ServiceSet& services);
    // Every registry this object installed into goes back to empty. Called again, does nothing.
    void Remove();

private:
    bool ads = false;
    bool analytics = false;
    bool reward = false;
    bool history = false;
    bool review = false;
    bool vibrator = false;
    bool remoteConfig = false;
};

} // namespace Common
