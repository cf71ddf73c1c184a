// The points-reward service: the player earns points by completing actions in the game and
// collects them in the service's portal.
//
// Implements: the interface the game sees (unclaimed-item count, action report by action code,
// opening the portal), what a portal drawn by the game itself needs (the unclaimed items, a
// claim, the moment it is asked to open), the form of an action code, and the one installed
// service (with none installed a service with no items answers, and reports are refused).
// Does not: grant or count points itself (what an action is worth is the service's business),
// or draw a portal (a platform's own portal is its page; the desktop one is a panel of the
// screens).
// Needs: the engine log and event streams.
//
// Main thread only.
#pragma once

#include "engine/events/Subject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Sdk::Reward {

// One completed action waiting in the portal.
struct RewardItem {
    std::int64_t id = 0;
    std::string actionCode;
    // Local time of the report, "YYYY-MM-DD HH:MM:SS"; empty when it was not known.
    std::string reportedAt;
};

// The portal where the game draws it: what its panel lists and does.
class RewardPortal {
public:
    virtual ~RewardPortal() = default;

    // Oldest first.
    virtual std::vector<RewardItem> GetUnclaimedItems() const = 0;
    // False (and nothing changes) for an id that is not an unclaimed item, or when the claim
    // cannot be saved.
    virtual bool Claim(std::int64_t itemId) = 0;
    // How many were claimed.
    virtual int ClaimAll() = 0;

    // Emitted by the service's OpenPortal: the panel shows itself.
    Engine::Subject<> OnOpenRequested;
};

class RewardService {
public:
    virtual ~RewardService() = default;

    // Completed actions not yet claimed in the portal.
    virtual int GetUnclaimedCount() const = 0;
    // The player has completed the action `actionCode` (IsActionCode). False when the service
    // refuses it or cannot keep it; each refusal is logged.
    virtual bool ReportAction(std::string_view actionCode) = 0;
    virtual void OpenPortal() = 0;
    // Where the game draws the portal, its contents; null where the service shows its own.
    virtual RewardPortal* GetGamePortal() { return nullptr; }
};

// 16 characters, each a letter, a digit, '_' or '~'.
bool IsActionCode(std::string_view code);

// Not owned: the start-up code keeps the service alive while it is installed. Null uninstalls.
void SetService(RewardService* service);
// The installed service, or one with no items that refuses reports.
RewardService& GetService();

} // namespace Sdk::Reward
