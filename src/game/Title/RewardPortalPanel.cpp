/*
 * Turns the reward portal's open request and two button presses into changes of one panel. Opening
 * reads the unclaimed items and writes them into the label, while claiming replaces that list with
 * the outcome and leaves the panel up until it is closed. The portal is the only record of items:
 * nothing is cached here between calls.
 */
#include "game/Title/RewardPortalPanel.h"

#include "engine/i18n/I18n.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Common/Velmo/Util.h"
#include "sdk/reward/Reward.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Title {
namespace {

using Common::Velmo::Util;

// Looked up again on each call and possibly null, so callers check it before use.
Sdk::Reward::RewardPortal* GamePortal() { return Sdk::Reward::GetService().GetGamePortal(); }

void SetShown(Engine::Component* part, bool shown) {
    if (part) {
        part->GetGameObject().SetActive(shown);
    }
}

// Expects a non-empty list, since Open has its own text for no items.
std::string ListOf(const std::vector<Sdk::Reward::RewardItem>& items) {
    std::string text = Engine::I18n::Tr("受け取れるポイントが{0}件あります", items.size());
    const std::size_t listed = std::min(items.size(), static_cast<std::size_t>(RewardPortalPanel::ListedItems));
    for (std::size_t i = 0; i < listed; ++i) {
        // "YYYY-MM-DD HH:MM", the seconds say nothing to a player.
        const std::string& when = items[i].reportedAt;
        // The bullet is the language's own: a Latin text wants a space after its bullet.
        text += "\n" + Engine::I18n::Tr("・{0}", when.empty() ? Engine::I18n::Tr("クリア報酬") : when.substr(0, 16));
    }
    // With 5 items the heading says 5, three lines follow and this one counts the other 2; with 3
    // or fewer it is left out.
    if (items.size() > listed) {
        text += "\n" + Engine::I18n::Tr("ほか{0}件", items.size() - listed);
    }
    return text;
}

} // namespace

void RewardPortalPanel::OnStart() {
    if (Sdk::Reward::RewardPortal* portal = GamePortal()) {
        portal->OnOpenRequested.Subscribe([this] { Open(); }).AddTo(*this);
    }
    if (claimButton) {
        Util::TouchButton(*claimButton).OnClick.Subscribe([this] { ClaimAll(); }).AddTo(*this);
    }
    if (closeButton) {
        Util::TouchButton(*closeButton).OnClick.Subscribe([this] { Close(); }).AddTo(*this);
    }
}

void RewardPortalPanel::Open() {
    Sdk::Reward::RewardPortal* portal = GamePortal();
    if (!portal || !portalObject) {
        return;
    }
    const std::vector<Sdk::Reward::RewardItem> items = portal->GetUnclaimedItems();
    if (detailText) {
        detailText->text = items.empty() ? Engine::I18n::Tr("受け取れるポイントは\nありません") : ListOf(items);
    }
    // Set on each opening, because an earlier claim may have hidden the button.
    SetShown(claimButton, !items.empty());
    portalObject->SetActive(true);
}

void RewardPortalPanel::Close() {
    if (portalObject) {
        portalObject->SetActive(false);
    }
}

void RewardPortalPanel::ClaimAll() {
    Sdk::Reward::RewardPortal* portal = GamePortal();
    if (!portal) {
        return;
    }
    const int claimed = portal->ClaimAll();
    // Read after the claim, so items that it left behind keep the button and the badge visible for
    // another try.
    const bool anyLeft = !portal->GetUnclaimedItems().empty();
    if (detailText) {
        detailText->text = claimed > 0 ? Engine::I18n::Tr("{0}件のポイントを\n受け取りました！", claimed)
                                       : Engine::I18n::Tr("ポイントを受け取れませんでした\n時間をおいてお試しください");
    }
    if (claimed == 0) {
        Engine::Log::Warning("ポイントの受け取りに失敗しました");
    }
    SetShown(claimButton, anyLeft);
    SetShown(badge, anyLeft);
}

} // namespace Title
