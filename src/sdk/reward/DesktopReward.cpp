/*
 * Keeps completed actions as rows of one SQLite table, where a null claimed_at means the item
 * still waits in the portal and a text there means it was claimed. Open settles on a file or a
 * memory database, and from then on both are used the same way. Reports insert rows; the one
 * reader lists the open rows and drops the unusable ones. The count and both kinds of claim start
 * from its list, so a dropped row is neither counted nor claimed. Claiming stamps the row and
 * deletes nothing.
 */
#include "sdk/reward/DesktopReward.h"

#include "engine/storage/Storage.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cstdio>

namespace Sdk::Reward {

namespace detail {

// The open ledger. Codes and times only ever reach SQLite as bound parameters.
struct Ledger {
    std::unique_ptr<Engine::Storage::Database> database;
    // For the log: the file, or "memory".
    std::string name;
    bool isPersistent = false;

    const std::string& GetLastError() const { return database->GetLastError(); }
};

} // namespace detail

namespace {

using detail::Ledger;

// claimed_at: NULL while the item waits in the portal, the local time of the claim after.
constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS reward_items ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, action_code TEXT NOT NULL, reported_at TEXT NOT NULL, claimed_at TEXT)";
// Fails on a table of that name with other columns (another tool's), which is then left alone.
constexpr const char* CheckColumnsSql = "SELECT id, action_code, reported_at, claimed_at FROM reward_items LIMIT 0";
// Unclaimed rows, and rows whose claim mark is not one this service writes (reported as bad).
constexpr const char* SelectOpenSql =
    "SELECT id, action_code, reported_at, typeof(claimed_at) FROM reward_items "
    "WHERE claimed_at IS NULL OR typeof(claimed_at) <> 'text' ORDER BY id";

// Zero-padded, month 3 as "03", so the texts compare in the order of the times they show; empty
// when there is no current runtime to ask.
std::string NowText() {
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    if (runtime == nullptr) {
        return {};
    }
    const Engine::LocalTime now = runtime->GetDevice().GetLocalTime();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

// Text columns only: a number or blob where a code or time belongs reads as none.
std::string ColumnText(const Engine::Storage::Statement& statement, int column) {
    return statement.GetType(column) == Engine::Storage::ValueType::Text ? statement.GetText(column) : std::string();
}

// Marks one unclaimed item claimed now; false if it could not be written or was not there.
bool MarkClaimed(Ledger& ledger, std::int64_t itemId) {
    // The condition on claimed_at keeps the first claim's time: a second claim of the same id runs
    // without error but changes no row.
    Engine::Storage::Statement update =
        ledger.database->Prepare("UPDATE reward_items SET claimed_at = ?2 WHERE id = ?1 AND claimed_at IS NULL");
    const bool ok = update && update.BindInt(1, itemId) && update.BindText(2, NowText()) && update.Run();
    if (!ok) {
        Engine::Log::Error("Points-reward item " + std::to_string(itemId) + " could not be claimed in " + ledger.name +
                           ": " + ledger.GetLastError());
    }
    // A run that changed nothing is a refusal too, though not a logged one: the id was absent or
    // already claimed.
    return ok && ledger.database->GetChanges() == 1;
}

// The schema in place and usable.
bool Prepare(Engine::Storage::Database& database) {
    std::string ignored;
    // CREATE TABLE IF NOT EXISTS succeeds without touching a table that is already there, whatever
    // its columns, so it is left to the select after it to find a foreign table.
    return database.Exec(CreateTableSql) && database.QueryText(CheckColumnsSql, ignored);
}

std::unique_ptr<Ledger> OpenMemory() {
    auto ledger = std::make_unique<Ledger>();
    ledger->name = "memory";
    ledger->database = Engine::Storage::Database::OpenMemory();
    if (ledger->database == nullptr || !Prepare(*ledger->database)) {
        return nullptr;
    }
    return ledger;
}

} // namespace

// Constructor and destructor are defined here because the header only declares Ledger, and the
// unique_ptr needs the complete type to delete it.
DesktopReward::DesktopReward() = default;

DesktopReward::~DesktopReward() = default;

std::unique_ptr<DesktopReward> DesktopReward::Open(const std::string& file) {
    std::unique_ptr<DesktopReward> service(new DesktopReward());
    if (!file.empty()) {
        Engine::Storage::OpenResult opened =
            Engine::Storage::Open(file, {.isReadingAllowed = false, .prepare = Prepare});
        // This test and the one of the database below are independent, so the moved file's place
        // is kept even if the session then falls back to memory.
        if (opened.status == Engine::Storage::OpenStatus::MovedAside) {
            Engine::Log::Error(Engine::Storage::DescribeMovedAside("Points ledger", file, opened) +
                               ", starting a new ledger");
            service->damagedFile = opened.movedTo;
        }
        if (opened.database != nullptr) {
            service->ledger = std::make_unique<Ledger>();
            service->ledger->database = std::move(opened.database);
            service->ledger->name = file;
            service->ledger->isPersistent = true;
        } else {
            Engine::Log::Error("Points ledger cannot be used: " + file + " (" + opened.error +
                               "); this session's points are kept in memory only");
        }
    }
    if (!service->ledger) {
        service->ledger = OpenMemory();
    }
    return service;
}

bool DesktopReward::IsPersistent() const { return ledger != nullptr && ledger->isPersistent; }

int DesktopReward::GetUnclaimedCount() const { return static_cast<int>(GetUnclaimedItems().size()); }

bool DesktopReward::ReportAction(std::string_view actionCode) {
    if (!IsActionCode(actionCode)) {
        Engine::Log::Warning("Points-reward action code \"" + std::string(actionCode) +
                             "\" is not 16 letters, digits, '_' or '~'; the action is not reported");
        return false;
    }
    // claimed_at is not named, so it starts as NULL, the unclaimed state. No transaction is opened
    // either: SQLite then commits the insert by itself.
    Engine::Storage::Statement insert =
        ledger->database->Prepare("INSERT INTO reward_items (action_code, reported_at) VALUES (?1, ?2)");
    const bool ok = insert && insert.BindText(1, actionCode) && insert.BindText(2, NowText()) && insert.Run();
    if (!ok) {
        Engine::Log::Error("Points-reward action \"" + std::string(actionCode) + "\" could not be saved in " +
                           ledger->name + ": " + ledger->GetLastError());
    }
    return ok;
}

void DesktopReward::OpenPortal() { OnOpenRequested.OnNext(); }

std::vector<RewardItem> DesktopReward::GetUnclaimedItems() const {
    std::vector<RewardItem> items;
    Engine::Storage::Statement select = ledger->database->Prepare(SelectOpenSql);
    if (!select) {
        Engine::Log::Error("Points ledger " + ledger->name + " cannot be read: " + ledger->GetLastError());
        return items;
    }
    while (select.Step()) {
        RewardItem item;
        item.id = select.GetInt(0);
        item.actionCode = ColumnText(select, 1);
        item.reportedAt = ColumnText(select, 2);
        // The query turns the claim mark into its type's name, so an unclaimed row reads as the
        // text "null". A claimed_at holding the number 5 reads as "integer" and goes to the branch
        // for bad rows.
        const bool isUnclaimed = ColumnText(select, 3) == "null";
        if (isUnclaimed && IsActionCode(item.actionCode)) {
            items.push_back(std::move(item));
        } else {
            badRows.Warning(std::to_string(item.id),
                            "Points ledger " + ledger->name + ": row " + std::to_string(item.id) +
                                (isUnclaimed ? " has no usable action code" : " has an unreadable claim mark") +
                                "; it is left as it is and not counted");
        }
    }
    // Step ends the loop on a failure as well as after the last row; IsDone tells the two apart.
    // Items read before a failure are still returned.
    if (!select.IsDone()) {
        Engine::Log::Error("Points ledger " + ledger->name + " cannot be read: " + ledger->GetLastError());
    }
    return items;
}

bool DesktopReward::Claim(std::int64_t itemId) {
    // The id is looked up in the filtered list first because the update tests claimed_at alone and
    // would also mark a row whose action code is unusable.
    const std::vector<RewardItem> items = GetUnclaimedItems();
    const bool isClaimable =
        std::any_of(items.begin(), items.end(), [itemId](const RewardItem& item) { return item.id == itemId; });
    return isClaimable && MarkClaimed(*ledger, itemId);
}

int DesktopReward::ClaimAll() {
    const std::vector<RewardItem> items = GetUnclaimedItems();
    if (items.empty()) {
        return 0;
    }
    // All or none: a claim that fails half-way leaves every item waiting, never some.
    Engine::Storage::Transaction claim(*ledger->database);
    if (!claim) {
        Engine::Log::Error("Points-reward items could not be claimed in " + ledger->name + ": " +
                           ledger->GetLastError());
        return 0;
    }
    for (const RewardItem& item : items) {
        // Returning before Commit gives up the marks already made: with items 1, 2 and 3, a
        // failure at 2 leaves 1 unclaimed as well.
        if (!MarkClaimed(*ledger, item.id)) {
            return 0;
        }
    }
    if (!claim.Commit()) {
        Engine::Log::Error("Points-reward items could not be claimed in " + ledger->name + ": " +
                           ledger->GetLastError());
        return 0;
    }
    // The size is the exact count, since each mark had to change one row to get here.
    return static_cast<int>(items.size());
}

} // namespace Sdk::Reward
