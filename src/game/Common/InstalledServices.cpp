/*
 * Hands each service pointer to its registry and remembers, one flag per registry, that something
 * was put there. Install only raises flags, so several calls add up and a null pointer takes
 * nothing out. Remove goes by the flags alone, which keep no pointers.
 */
#include "game/Common/InstalledServices.h"

#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/history/RunHistory.h"
#include "sdk/review/Review.h"
#include "sdk/reward/Reward.h"
#include "sdk/vibrator/Vibrator.h"

namespace Common {

void InstalledServices::Install(const ServiceSet& services) {
    // The pair is replaced as a whole: one call with only `mediation` and a later one with only
    // `direct` leaves the mediation side null.
    if (services.mediation || services.direct) {
        Sdk::Ads::SetNetworks(services.mediation, services.direct);
        ads = true;
    }
    if (services.analytics) {
        Sdk::Analytics::SetLogger(services.analytics);
        analytics = true;
    }
    if (services.reward) {
        Sdk::Reward::SetService(services.reward);
        reward = true;
    }
    if (services.history) {
        Sdk::History::SetStore(services.history);
        history = true;
    }
    if (services.review) {
        Sdk::Review::SetService(services.review);
        review = true;
    }
    if (services.vibrator) {
        Sdk::Vibrator::SetService(services.vibrator);
        vibrator = true;
    }
    if (services.remoteConfig) {
        Velmo::FBConfigUtility::SetService(services.remoteConfig);
        remoteConfig = true;
    }
}

void InstalledServices::Remove() {
    if (vibrator) {
        Sdk::Vibrator::SetService(nullptr);
    }
    if (review) {
        Sdk::Review::SetService(nullptr);
    }
    if (reward) {
        Sdk::Reward::SetService(nullptr);
    }
    if (history) {
        Sdk::History::SetStore(nullptr);
    }
    if (analytics) {
        Sdk::Analytics::SetLogger(nullptr);
    }
    if (ads) {
        Sdk::Ads::SetNetworks(nullptr, nullptr);
    }
    if (remoteConfig) {
        Velmo::FBConfigUtility::SetService(nullptr);
    }
    // Lowering the flags lets the destructor follow an explicit Remove() without emptying
    // registries that another object has filled since.
    ads = analytics = reward = history = review = vibrator = remoteConfig = false;
}

} // namespace Common
