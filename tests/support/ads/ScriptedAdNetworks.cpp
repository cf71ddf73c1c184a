/*
 * Keeps two advert networks in memory, so that a test decides when adverts load, fail or close and
 * then reads what was asked of them. The mediation side writes each recorded call as one text line
 * and answers readiness from a set of unit ids. The direct side hands its caller an advert object
 * and keeps a shared record of it, which stays readable after the advert is destroyed. Adverts
 * write their state into that record, and the Fire methods change the same record and then call
 * the listener stored there. Loading therefore ends only when a test fires its outcome.
 */
#include "support/ads/ScriptedAdNetworks.h"

#include "engine/core/GameObject.h"

#include <algorithm>

namespace TestSupport {

namespace Direct = Sdk::Ads::Direct;
namespace Mediation = Sdk::Ads::Mediation;

// ---------------------------------------------------------------------------------------------
// ScriptedMediation

std::vector<std::string> ScriptedMediation::CallsOf(std::string_view operation) const {
    std::vector<std::string> found;
    // The trailing blank keeps one operation from matching a longer name: "Show " does not match
    // "ShowBanner x". The equality test below catches calls recorded without a unit id.
    const std::string prefix = std::string(operation) + " ";
    for (const std::string& call : calls) {
        if (call.starts_with(prefix) || call == operation) {
            found.push_back(call);
        }
    }
    return found;
}

void ScriptedMediation::SetSdkKey(std::string_view key) {
    sdkKey = key;
    Record("SetSdkKey", key);
}

void ScriptedMediation::CreateBanner(std::string_view adUnitId, Mediation::BannerPosition) {
    // The position argument is ignored, so the recorded detail is the same for every banner.
    Record("CreateBanner", adUnitId, "BottomCenter");
}

void ScriptedMediation::CreateRectangle(std::string_view adUnitId, Mediation::RectanglePosition position) {
    Record("CreateRectangle", adUnitId,
           position == Mediation::RectanglePosition::Centered ? "Centered" : "BottomCenter");
}

// Joins the parts with single blanks and leaves empty ones out: "CreateRectangle", "u1",
// "Centered" gives "CreateRectangle u1 Centered". Readers split lines at the blanks, so the order
// and the separator matter.
void ScriptedMediation::Record(std::string_view operation, std::string_view adUnitId, std::string_view detail) const {
    std::string line(operation);
    if (!adUnitId.empty()) {
        line.append(" ").append(adUnitId);
    }
    if (!detail.empty()) {
        line.append(" ").append(detail);
    }
    calls.push_back(std::move(line));
}

// Asking leaves the unit ready; only ShowFullScreen uses it up.
bool ScriptedMediation::Ask(std::string_view operation, std::string_view adUnitId) const {
    Record(operation, adUnitId);
    return ready.contains(adUnitId);
}

void ScriptedMediation::ShowFullScreen(std::string_view operation, std::string_view adUnitId) {
    Record(operation, adUnitId);
    // One showing consumes the unit, so a second one needs the test to make it ready again. A unit
    // that is not ready still has its call recorded.
    if (const auto found = ready.find(adUnitId); found != ready.end()) {
        ready.erase(found);
    }
}

// ---------------------------------------------------------------------------------------------
// ScriptedDirect adverts

namespace {

using Record = ScriptedDirect::AdRecord;

// The part every kind of advert shares: the record it reports to.
template <typename Base>
class ScriptedAd : public Base {
public:
    explicit ScriptedAd(std::shared_ptr<Record> shared) : record(std::move(shared)) { record->self = this; }
    ~ScriptedAd() override {
        // The record outlives the advert, so the back pointer must be cleared here or a later Fire
        // call could reach a destroyed object.
        record->destroyed = true;
        record->self = nullptr;
        record->onScreen.reset();
    }
    ScriptedAd(const ScriptedAd&) = delete;
    ScriptedAd& operator=(const ScriptedAd&) = delete;

    const std::string& GetSlotId() const override { return record->slotId; }
    Direct::AdState GetState() const override { return record->state; }
    void SetLoadListener(Direct::LoadListener* listener) override { record->loadListener = listener; }
    void SetViewEventListener(Direct::ViewEventListener* listener) override { record->viewListener = listener; }
    // Stays in Loading until the test calls FireLoad or FireLoadError.
    void LoadAdAsync() override {
        ++record->loads;
        record->state = Direct::AdState::Loading;
    }

protected:
    std::shared_ptr<Record> record;
};

class ScriptedLayoutAd final : public ScriptedAd<Direct::LayoutAd> {
public:
    using ScriptedAd::ScriptedAd;
    void AddAt(int x, int y) override {
        record->placements.emplace_back(x, y);
        record->onScreen = std::make_pair(x, y);
        // Placing an advert before it has loaded sets its position but not Showing; a later
        // FireLoad leaves it Loaded.
        if (record->state == Direct::AdState::Loaded) {
            record->state = Direct::AdState::Showing;
        }
    }
    void MoveTo(int x, int y, int width) override {
        record->moves.push_back({x, y, width});
        record->width = width;
        // A move while off screen changes the width and is logged, but does not put the advert on
        // screen.
        if (record->onScreen) {
            record->onScreen = std::make_pair(x, y);
        }
    }
    // Like the house network, a layout advert once placed reports Showing from then on.
    void Remove() override {
        ++record->removes;
        record->onScreen.reset();
    }
    void Dispose() override {
        record->disposed = true;
        record->onScreen.reset();
        record->state = Direct::AdState::Closed;
    }
};

template <typename Base>
class ScriptedFullScreenAd final : public ScriptedAd<Base> {
public:
    using ScriptedAd<Base>::ScriptedAd;
    bool Show() override {
        Record& shown = *this->record;
        // Counted before the state check, so refused attempts are included. Two calls on a loaded
        // advert give true then false, with shows at 2.
        ++shown.shows;
        if (shown.state != Direct::AdState::Loaded) {
            return false;
        }
        shown.state = Direct::AdState::Showing;
        return true;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ScriptedDirect

std::shared_ptr<ScriptedDirect::AdRecord> ScriptedDirect::Latest(Kind kind, std::string_view slotId) const {
    // Searches from the newest, so when a slot was created twice the later record is returned. An
    // empty slot id accepts any slot of the kind.
    for (auto it = ads.rbegin(); it != ads.rend(); ++it) {
        if ((*it)->kind == kind && (slotId.empty() || (*it)->slotId == slotId)) {
            return *it;
        }
    }
    return nullptr;
}

// Lists slots in creation order, with repeats and adverts already destroyed.
std::vector<std::string> ScriptedDirect::SlotIdsOf(Kind kind) const {
    std::vector<std::string> ids;
    for (const auto& ad : ads) {
        if (ad->kind == kind) {
            ids.push_back(ad->slotId);
        }
    }
    return ids;
}

std::vector<std::shared_ptr<ScriptedDirect::AdRecord>> ScriptedDirect::OnScreen(Kind kind) const {
    std::vector<std::shared_ptr<AdRecord>> shown;
    for (const auto& ad : ads) {
        if (ad->kind == kind && ad->onScreen) {
            shown.push_back(ad);
        }
    }
    return shown;
}

bool ScriptedDirect::FireLoad(AdRecord& ad) {
    if (!ad.IsLive()) {
        return false;
    }
    // The state is set before the callback, so a listener that asks the advert for its state
    // already sees Loaded. The other Fire methods that change state keep this order.
    ad.state = AdState::Loaded;
    if (ad.loadListener != nullptr) {
        ad.loadListener->OnFiveAdLoad(*ad.self);
    }
    return true;
}

bool ScriptedDirect::FireLoadError(AdRecord& ad, ErrorCode code) {
    if (!ad.IsLive()) {
        return false;
    }
    ad.state = AdState::Error;
    if (ad.loadListener != nullptr) {
        ad.loadListener->OnFiveAdLoadError(*ad.self, code);
    }
    // True means the event was applied to the record, even when no listener was set.
    return true;
}

bool ScriptedDirect::FireViewError(AdRecord& ad, ErrorCode code) {
    if (!ad.IsLive()) {
        return false;
    }
    // The on-screen position is kept after a view error, so OnScreen still lists the advert until
    // it is removed, disposed, closed or destroyed.
    ad.state = AdState::Error;
    if (ad.viewListener != nullptr) {
        ad.viewListener->OnFiveAdViewError(*ad.self, code);
    }
    return true;
}

bool ScriptedDirect::FireClose(AdRecord& ad) {
    if (!ad.IsLive()) {
        return false;
    }
    ad.state = AdState::Closed;
    ad.onScreen.reset();
    if (ad.viewListener != nullptr) {
        ad.viewListener->OnFiveAdClose(*ad.self);
    }
    return true;
}

// Reports the view as completed without changing the state; closing needs a separate FireClose.
bool ScriptedDirect::FireViewThrough(AdRecord& ad) {
    if (!ad.IsLive()) {
        return false;
    }
    if (ad.viewListener != nullptr) {
        ad.viewListener->OnFiveAdViewThrough(*ad.self);
    }
    return true;
}

void ScriptedDirect::Initialize(const Direct::DirectConfig& config, Engine::GameObject& owner) {
    initializeCalls.push_back({config, owner.GetName()});
}

std::unique_ptr<Direct::LayoutAd> ScriptedDirect::CreateLayoutAd(const std::string& slotId, int width) {
    return std::make_unique<ScriptedLayoutAd>(NewRecord(Kind::Layout, slotId, width));
}

std::unique_ptr<Direct::InterstitialAd> ScriptedDirect::CreateInterstitial(const std::string& slotId) {
    return std::make_unique<ScriptedFullScreenAd<Direct::InterstitialAd>>(NewRecord(Kind::Interstitial, slotId, 0));
}

std::unique_ptr<Direct::RewardedAd> ScriptedDirect::CreateRewarded(const std::string& slotId) {
    return std::make_unique<ScriptedFullScreenAd<Direct::RewardedAd>>(NewRecord(Kind::Rewarded, slotId, 0));
}

// The list and the advert share ownership of the record. Its self pointer is filled in afterwards,
// by the advert's constructor.
std::shared_ptr<ScriptedDirect::AdRecord> ScriptedDirect::NewRecord(Kind kind, const std::string& slotId, int width) {
    auto record = std::make_shared<AdRecord>();
    record->kind = kind;
    record->slotId = slotId;
    record->width = width;
    ads.push_back(record);
    return record;
}

} // namespace TestSupport
