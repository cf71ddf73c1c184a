#include "sdk/reward/DesktopReward.h"

#include "engine/storage/Storage.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/settings/SqliteConnection.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Sdk::Reward {

namespace detail {

// The open ledger. Codes and times only ever reach SQLite as bound parameters.
struct Ledger : Engine::SqliteConnection {
    // For the log: the file, or "memory".
    std::string name;
    bool isPersistent = false;

    // A prepared statement for one use; false when it did not prepare.
    class Statement {
    public:
        Statement(Ledger& ledger, const char* sql) {
            const int code = sqlite3_prepare_v2(ledger.db, sql, -1, &statement, nullptr);
            if (code != SQLITE_OK) {
                ledger.Fail(code);
            }
        }
        ~Statement() { sqlite3_finalize(statement); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        explicit operator bool() const { return statement != nullptr; }
        sqlite3_stmt* get() const { return statement; }

    private:
        sqlite3_stmt* statement = nullptr;
    };
};

} // namespace detail

namespace {

namespace fs = std::filesystem;
using detail::Ledger;

constexpr int BusyTimeoutMilliseconds = 250;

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

std::string ColumnText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs a statement that returns no rows.
bool Run(Ledger& ledger, const Ledger::Statement& statement) {
    const int code = sqlite3_step(statement.get());
    return code == SQLITE_DONE || ledger.Fail(code);
}

bool BindText(const Ledger::Statement& statement, int index, std::string_view text) {
    return sqlite3_bind_text(statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Marks one unclaimed item claimed now; false if it could not be written or was not there.
bool MarkClaimed(Ledger& ledger, std::int64_t itemId) {
    Ledger::Statement update(ledger, "UPDATE reward_items SET claimed_at = ?2 WHERE id = ?1 AND claimed_at IS NULL");
    const bool ok = update && sqlite3_bind_int64(update.get(), 1, itemId) == SQLITE_OK &&
                    BindText(update, 2, NowText()) && Run(ledger, update);
    if (!ok) {
        Engine::Log::Error("Points-reward item " + std::to_string(itemId) + " could not be claimed in " + ledger.name +
                           ": " + ledger.lastError);
    }
    return ok && sqlite3_changes(ledger.db) == 1;
}

bool IsDamage(int code) { return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT; }

bool Connect(Ledger& ledger, const std::string& name, int flags) {
    const int code = sqlite3_open_v2(name.c_str(), &ledger.db, flags, nullptr);
    if (code != SQLITE_OK) {
        return ledger.Fail(code);
    }
    sqlite3_extended_result_codes(ledger.db, 1);
    sqlite3_busy_timeout(ledger.db, BusyTimeoutMilliseconds);
    return true;
}

// The schema in place and usable.
bool Prepare(Ledger& ledger) {
    std::string ignored;
    return ledger.Exec(CreateTableSql) && ledger.QueryText(CheckColumnsSql, ignored);
}

std::unique_ptr<Ledger> OpenMemory() {
    auto ledger = std::make_unique<Ledger>();
    ledger->name = "memory";
    if (!Connect(*ledger, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) || !Prepare(*ledger)) {
        return nullptr;
    }
    return ledger;
}

// The ledger file ready for writing, or the failure in `failed`.
std::unique_ptr<Ledger> OpenFile(const std::string& file, Ledger& failed) {
    auto ledger = std::make_unique<Ledger>();
    ledger->name = file;
    ledger->isPersistent = true;
    std::string journalMode;
    std::string verdict;
    bool ok = Connect(*ledger, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite quietly opens a file it may not write for reading only.
    if (ok && sqlite3_db_readonly(ledger->db, "main") == 1) {
        ok = ledger->Fail(SQLITE_READONLY);
    }
    // Written through: a report is in the write-ahead log before it returns, so killing the
    // process never loses it (as with the settings store).
    ok = ok && ledger->QueryText("PRAGMA journal_mode=WAL", journalMode) &&
         ledger->Exec(journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL") &&
         ledger->QueryText("PRAGMA quick_check", verdict);
    if (ok && verdict != "ok") {
        ledger->lastCode = SQLITE_CORRUPT;
        ledger->lastError = "integrity check: " + verdict.substr(0, 160);
        ok = false;
    }
    if (ok && Prepare(*ledger)) {
        return ledger;
    }
    failed.lastCode = ledger->lastCode;
    failed.lastError = ledger->lastError;
    return nullptr;
}

} // namespace

DesktopReward::DesktopReward() = default;

DesktopReward::~DesktopReward() = default;

std::unique_ptr<DesktopReward> DesktopReward::Open(const std::string& file) {
    std::unique_ptr<DesktopReward> service(new DesktopReward());
    if (!file.empty()) {
        std::error_code ignored;
        fs::create_directories(fs::path(file).parent_path(), ignored);
        Ledger failed;
        service->ledger = OpenFile(file, failed);
        if (!service->ledger && IsDamage(failed.lastCode)) {
            std::string moveError;
            if (const std::optional<std::string> movedTo = Engine::Storage::MoveAside(file, moveError)) {
                Engine::Log::Error("Points ledger is damaged: " + file + " (" + failed.lastError + "); moved aside to " +
                                   *movedTo + ", starting a new ledger");
                service->damagedFile = *movedTo;
                service->ledger = OpenFile(file, failed);
            } else {
                failed.lastError += "; it could not be moved aside: " + moveError;
            }
        }
        if (!service->ledger) {
            Engine::Log::Error("Points ledger cannot be used: " + file + " (" + failed.lastError +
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
    Ledger::Statement insert(*ledger, "INSERT INTO reward_items (action_code, reported_at) VALUES (?1, ?2)");
    const bool ok = insert && BindText(insert, 1, actionCode) && BindText(insert, 2, NowText()) && Run(*ledger, insert);
    if (!ok) {
        Engine::Log::Error("Points-reward action \"" + std::string(actionCode) + "\" could not be saved in " +
                           ledger->name + ": " + ledger->lastError);
    }
    return ok;
}

void DesktopReward::OpenPortal() { OnOpenRequested.OnNext(); }

std::vector<RewardItem> DesktopReward::GetUnclaimedItems() const {
    std::vector<RewardItem> items;
    Ledger::Statement select(*ledger, SelectOpenSql);
    if (!select) {
        Engine::Log::Error("Points ledger " + ledger->name + " cannot be read: " + ledger->lastError);
        return items;
    }
    int code = SQLITE_OK;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        RewardItem item;
        item.id = sqlite3_column_int64(select.get(), 0);
        item.actionCode = ColumnText(select.get(), 1);
        item.reportedAt = ColumnText(select.get(), 2);
        const bool isUnclaimed = ColumnText(select.get(), 3) == "null";
        if (isUnclaimed && IsActionCode(item.actionCode)) {
            items.push_back(std::move(item));
        } else if (reportedBadRows.insert(item.id).second) {
            Engine::Log::Warning("Points ledger " + ledger->name + ": row " + std::to_string(item.id) +
                                 (isUnclaimed ? " has no usable action code" : " has an unreadable claim mark") +
                                 "; it is left as it is and not counted");
        }
    }
    if (code != SQLITE_DONE) {
        ledger->Fail(code);
        Engine::Log::Error("Points ledger " + ledger->name + " cannot be read: " + ledger->lastError);
    }
    return items;
}

bool DesktopReward::Claim(std::int64_t itemId) {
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
    if (!ledger->Exec("BEGIN IMMEDIATE")) {
        Engine::Log::Error("Points-reward items could not be claimed in " + ledger->name + ": " + ledger->lastError);
        return 0;
    }
    for (const RewardItem& item : items) {
        if (!MarkClaimed(*ledger, item.id)) {
            sqlite3_exec(ledger->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return 0;
        }
    }
    if (!ledger->Exec("COMMIT")) {
        Engine::Log::Error("Points-reward items could not be claimed in " + ledger->name + ": " + ledger->lastError);
        sqlite3_exec(ledger->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    return static_cast<int>(items.size());
}

} // namespace Sdk::Reward
