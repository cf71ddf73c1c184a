// The desktop points-reward service: a ledger of completed actions kept in the data folder,
// and a portal, drawn by the screens, that claims them.
//
// Implements: action reports (a code of the service's form; anything else is logged and
// refused) as unclaimed items in an SQLite ledger, written through before the report returns;
// the unclaimed count; the portal's contents and claims (RewardPortal), and OpenPortal as a
// request to the screens' panel (OnOpenRequested). Items outlive the session.
// A ledger row this service cannot have written (another tool's: no usable action code) is
// logged once, left in the file as it is, and neither counted nor claimable. A damaged ledger
// file is moved aside ("<file>.damaged-<n>") and a new one started; a ledger that cannot be
// opened or written (locked, read-only, no room) keeps this session's items in memory, logged.
// Does not: grant points (the items are the record), reach any server, or share the ledger
// between processes at once.
// Needs: the engine's storage module; the local time of the current Engine::Runtime's device,
// when there is one, for the report times.
#pragma once

#include "engine/log/Log.h"
#include "sdk/reward/Reward.h"

#include <memory>
#include <string>

namespace Sdk::Reward {

namespace detail {
struct Ledger;
} // namespace detail

class DesktopReward final : public RewardService, public RewardPortal {
public:
    // The ledger at `file` (its folder is made), or in memory only for an empty name. Always a
    // usable service; a file that cannot be used is logged (above).
    static std::unique_ptr<DesktopReward> Open(const std::string& file);
    ~DesktopReward() override;
    DesktopReward(const DesktopReward&) = delete;
    DesktopReward& operator=(const DesktopReward&) = delete;

    int GetUnclaimedCount() const override;
    bool ReportAction(std::string_view actionCode) override;
    void OpenPortal() override;
    RewardPortal* GetGamePortal() override { return this; }

    std::vector<RewardItem> GetUnclaimedItems() const override;
    bool Claim(std::int64_t itemId) override;
    int ClaimAll() override;

    // Whether items reach the file (false: memory only, this session).
    bool IsPersistent() const;
    // Where a damaged ledger was moved at opening; empty if it was not.
    const std::string& GetDamagedFile() const { return damagedFile; }

private:
    DesktopReward();

    std::unique_ptr<detail::Ledger> ledger;
    std::string damagedFile;
    // Rows already reported as unusable (by id), so a bad row is logged once, not at every count.
    mutable Engine::Log::Once badRows;
};

} // namespace Sdk::Reward
