#include "engine/settings/SettingsStore.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace Engine {

namespace detail {

// One open database with the two statements every change uses. Keys and values only ever
// reach SQLite as bound parameters. The statements go before the database they belong to.
struct SettingsConnection {
    std::unique_ptr<Storage::Database> database;
    Storage::Statement upsert;
    Storage::Statement erase;

    bool IsWritable() const { return database->IsWritable(); }
    const std::string& GetLastError() const { return database->GetLastError(); }

    bool Upsert(std::string_view key, const SettingsValue& value) {
        if (!upsert.BindText(1, key)) {
            return false;
        }
        const bool isBound = std::visit(
            [this](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, int>) {
                    return upsert.BindInt(2, held);
                } else if constexpr (std::is_same_v<T, float>) {
                    return upsert.BindReal(2, static_cast<double>(held));
                } else {
                    return upsert.BindText(2, held);
                }
            },
            value);
        if (!isBound) {
            upsert.Reset();
            return false;
        }
        return upsert.Run();
    }

    bool Erase(std::string_view key) {
        if (!erase.BindText(1, key)) {
            return false;
        }
        return erase.Run();
    }

    // Writes the current value (or the absence) of each key. Several keys (changes left over
    // from a failed write) go in one transaction, so the file never holds half of them.
    bool Write(const MemorySettingsStore& values, const std::set<std::string, std::less<>>& keys) {
        std::optional<Storage::Transaction> batch;
        if (keys.size() > 1 && !batch.emplace(*database)) {
            return false;
        }
        for (const std::string& key : keys) {
            const auto found = values.GetAll().find(key);
            const bool ok = found != values.GetAll().end() ? Upsert(key, found->second) : Erase(key);
            if (!ok) {
                return false;
            }
        }
        return !batch || batch->Commit();
    }
};

} // namespace detail

namespace {

using detail::SettingsConnection;

// No declared type on `value`: SQLite keeps each value's own type (INTEGER, REAL, TEXT), and
// that is what tells the three kinds of setting apart on reading.
constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

bool LoadSettings(Storage::Database& database, MemorySettingsStore& into, const std::string& file) {
    Storage::Statement select = database.Prepare("SELECT key, value FROM settings");
    if (!select) {
        return false;
    }
    while (select.Step()) {
        const std::string key = select.GetText(0);
        bool isKnown = true;
        switch (select.GetType(1)) {
        case Storage::ValueType::Integer: {
            const std::int64_t number = select.GetInt(1);
            isKnown = std::in_range<int>(number);
            if (isKnown) {
                into.SetInt(key, static_cast<int>(number));
            }
            break;
        }
        case Storage::ValueType::Real: into.SetFloat(key, static_cast<float>(select.GetReal(1))); break;
        case Storage::ValueType::Text: into.SetString(key, select.GetText(1)); break;
        default: isKnown = false; break;
        }
        // A row this store cannot have written (another tool's) is reported and left in the
        // file; the game's next write of the key replaces it.
        if (!isKnown) {
            Log::Warning("Setting \"" + key + "\" in " + file +
                         " is not an int, float or string; it is ignored");
        }
    }
    return select.IsDone();
}

// Loads every value; for a writable file also makes the table and readies the statements
// every change uses. False (the reason on the database) when the file does not serve.
bool Prepare(Storage::Database& database, MemorySettingsStore& values, SettingsConnection& prepared,
             const std::string& file) {
    values = MemorySettingsStore();
    if (!database.IsWritable()) {
        // A read-only file that never got its table holds no settings.
        const std::optional<bool> hasTable = database.HasTable("settings");
        return hasTable.has_value() && (!*hasTable || LoadSettings(database, values, file));
    }
    if (!database.Exec(CreateTableSql) || !LoadSettings(database, values, file)) {
        return false;
    }
    prepared.upsert = database.PrepareLasting("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    prepared.erase = database.PrepareLasting("DELETE FROM settings WHERE key = ?1");
    return prepared.upsert && prepared.erase;
}

} // namespace

SqliteSettingsStore::SqliteSettingsStore(std::string file) : file(std::move(file)) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    // A last chance for changes a full disk refused earlier.
    if (connection != nullptr && connection->IsWritable() && !unsaved.empty()) {
        connection->Write(values, unsaved);
    }
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const std::string& file) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file));
    MemorySettingsStore values;
    auto connection = std::make_unique<SettingsConnection>();
    Storage::OpenResult opened = Storage::Open(
        file, {.isReadingAllowed = true, .prepare = [&](Storage::Database& database) {
                   return Prepare(database, values, *connection, file);
               }});
    switch (opened.status) {
    case Storage::OpenStatus::Opened: store->openStatus = SettingsOpenStatus::Opened; break;
    case Storage::OpenStatus::MovedAside:
        Log::Error(Storage::DescribeMovedAside("Settings file", file, opened) + ", starting with empty settings");
        store->damagedFile = opened.movedTo;
        store->openStatus = SettingsOpenStatus::RecoveredFromDamage;
        break;
    case Storage::OpenStatus::ReadOnly:
        Log::Error("Settings file cannot be written: " + file + " (" + opened.error +
                   "); saved settings are read, changes are kept in memory only");
        store->openStatus = SettingsOpenStatus::ReadOnly;
        break;
    case Storage::OpenStatus::Locked:
        Log::Error("Settings file is locked by another process: " + file + " (" + opened.error +
                   "); this session's settings are kept in memory only");
        store->openStatus = SettingsOpenStatus::Locked;
        return store;
    case Storage::OpenStatus::Unavailable:
        if (!opened.movedTo.empty()) {
            Log::Error(Storage::DescribeMovedAside("Settings file", file, opened) +
                       "; settings are kept in memory only");
        } else {
            Log::Error("Settings file cannot be opened: " + file + " (" + opened.error +
                       "); settings are kept in memory only");
        }
        return store;
    }
    connection->database = std::move(opened.database);
    store->values = std::move(values);
    store->connection = std::move(connection);
    return store;
}

void SqliteSettingsStore::Save(std::string_view key) {
    if (unsaved.find(key) == unsaved.end()) {
        unsaved.emplace(key);
    }
    // Read-only, locked or missing files were reported once when opened.
    if (connection == nullptr || !connection->IsWritable()) {
        return;
    }
    if (connection->Write(values, unsaved)) {
        unsaved.clear();
        if (writeFailure.Forget()) {
            Log::Info("Settings are saved to " + file + " again");
        }
        return;
    }
    // Once per failing stretch: a full disk would otherwise log at every answer.
    writeFailure.Error("Settings could not be saved to " + file + " (" + connection->GetLastError() +
                       "); changes are kept in memory and saved with the next change that succeeds");
}

int SqliteSettingsStore::GetInt(std::string_view key, int fallback) const { return values.GetInt(key, fallback); }

float SqliteSettingsStore::GetFloat(std::string_view key, float fallback) const {
    return values.GetFloat(key, fallback);
}

std::string SqliteSettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    return values.GetString(key, fallback);
}

std::optional<SettingsValue> SqliteSettingsStore::GetValue(std::string_view key) const { return values.GetValue(key); }

bool SqliteSettingsStore::HasKey(std::string_view key) const { return values.HasKey(key); }

void SqliteSettingsStore::SetInt(std::string_view key, int value) {
    values.SetInt(key, value);
    Save(key);
}

void SqliteSettingsStore::SetFloat(std::string_view key, float value) {
    values.SetFloat(key, value);
    Save(key);
}

void SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    values.SetString(key, value);
    Save(key);
}

void SqliteSettingsStore::DeleteKey(std::string_view key) {
    values.DeleteKey(key);
    Save(key);
}

} // namespace Engine
