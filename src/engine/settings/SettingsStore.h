// The settings store: what the game remembers between launches, as typed values under string
// keys.
//
// Implements: int, float and string values; an absent key, or one read as another type than
// it holds, reads as the fallback (the latter with one warning per key). `MemorySettingsStore`
// keeps them for one process (the runtime's default, and tests). `SqliteSettingsStore` keeps
// them in a file in the user's data folder and writes each change through before the setter
// returns, so killing the process never loses a write that returned.
// Does not: flush on request (there is nothing to flush), share one file between processes
// that write at once, or run off the main thread (calls are not synchronised).
// Needs: the engine's storage module, which keeps SQLite to itself.
#pragma once

#include "engine/log/Log.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

namespace detail {
struct SettingsConnection;
}

// One stored value with its type.
using SettingsValue = std::variant<int, float, std::string>;

class SettingsStore {
public:
    virtual ~SettingsStore();

    virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
    virtual float GetFloat(std::string_view key, float fallback = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view fallback = "") const = 0;
    // The value as stored, whatever its type; empty when absent. For tools that show a key
    // without knowing its type (the automation interface, the debug panel).
    virtual std::optional<SettingsValue> GetValue(std::string_view key) const = 0;

    // Each replaces any value of the key, whatever its type, and is saved before it returns.
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
};

class MemorySettingsStore final : public SettingsStore {
public:
    int GetInt(std::string_view key, int fallback = 0) const override;
    float GetFloat(std::string_view key, float fallback = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view fallback = "") const override;
    std::optional<SettingsValue> GetValue(std::string_view key) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void Set(std::string_view key, SettingsValue value);

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;

    const std::map<std::string, SettingsValue, std::less<>>& GetAll() const { return values; }

private:
    template <typename T>
    T Read(std::string_view key, T fallback) const;

    std::map<std::string, SettingsValue, std::less<>> values;
    // Keys already reported as read with the wrong type; forgotten when the key is written.
    mutable Log::Once mistypedKeys;
};

// What Open found, so the app can tell the player or the log more than "it works".
enum class SettingsOpenStatus {
    // The file was opened or created; every change is saved.
    Opened,
    // The file was not a readable database; it was moved aside (GetDamagedFile()) and a new,
    // empty one is in use.
    RecoveredFromDamage,
    // The file or its folder cannot be written: the saved values are served, changes last for
    // this session only.
    ReadOnly,
    // Another process holds the file. It is left untouched; this session starts empty and keeps
    // its changes in memory.
    Locked,
    // No file could be opened or created (or a damaged one could not be moved aside): an empty
    // store in memory.
    Unavailable,
};

class SqliteSettingsStore final : public SettingsStore {
public:
    // Never fails: every problem with the file is logged with its path and leaves a usable
    // store (see SettingsOpenStatus). Creates the file's folder when missing.
    static std::unique_ptr<SqliteSettingsStore> Open(const std::string& file);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    int GetInt(std::string_view key, int fallback = 0) const override;
    float GetFloat(std::string_view key, float fallback = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view fallback = "") const override;
    std::optional<SettingsValue> GetValue(std::string_view key) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;

    const std::map<std::string, SettingsValue, std::less<>>& GetAll() const { return values.GetAll(); }

    SettingsOpenStatus GetOpenStatus() const { return openStatus; }
    const std::string& GetFile() const { return file; }
    // Where a damaged file was moved; empty unless the status is RecoveredFromDamage.
    const std::string& GetDamagedFile() const { return damagedFile; }
    // Changes that live only in memory so far (the file could not be written). Each later
    // change tries to save them again.
    std::size_t GetUnsavedCount() const { return unsaved.size(); }

private:
    explicit SqliteSettingsStore(std::string file);
    void Save(std::string_view key);

    std::string file;
    std::string damagedFile;
    SettingsOpenStatus openStatus = SettingsOpenStatus::Unavailable;
    // Every value is held here as well: reads never touch the file, and the game keeps its
    // values when the file stops taking writes.
    MemorySettingsStore values;
    std::set<std::string, std::less<>> unsaved;
    // Once per failing stretch, forgotten when a write succeeds again.
    Log::Once writeFailure;
    std::unique_ptr<detail::SettingsConnection> connection;
};

} // namespace Engine
