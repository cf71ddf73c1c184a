#include "backends/sdl/WindowPlacement.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace Backends {
namespace {

constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS window_state ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), "
    "x INTEGER NOT NULL, y INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL)";

void ReportBadRow(const std::string& file, const std::string& why) {
    Engine::Log::Warning("window placement in " + file + " ignored: " + why);
}

} // namespace

std::optional<ScreenRect> WindowPlacementStore::Load() const {
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, missing))) {
        return std::nullopt;
    }
    // Read only: a damaged file is moved aside by the next save, which starts a new one.
    Engine::Storage::OpenResult opened = Engine::Storage::OpenForReading(file);
    Engine::Storage::Statement query;
    if (opened.database != nullptr) {
        query = opened.database->Prepare("SELECT x, y, width, height FROM window_state WHERE id = 1");
    }
    const bool hasRow = query && query.Step();
    if (!hasRow && query.IsDone()) {
        return std::nullopt;
    }
    if (!hasRow) {
        const std::string problem = opened.database != nullptr ? opened.database->GetLastError() : opened.error;
        Engine::Log::Warning("window placement in " + file + " cannot be read (" + problem +
                             "); the window opens at its default place");
        return std::nullopt;
    }
    std::array<std::int64_t, 4> values{};
    constexpr std::array<const char*, 4> Names{"x", "y", "width", "height"};
    for (int column = 0; column < 4; ++column) {
        if (query.GetType(column) != Engine::Storage::ValueType::Integer) {
            ReportBadRow(file, std::string(Names[static_cast<std::size_t>(column)]) + " is not a whole number");
            return std::nullopt;
        }
        values[static_cast<std::size_t>(column)] = query.GetInt(column);
    }
    const auto [x, y, width, height] = values;
    // Compared, not passed through std::abs: the smallest 64-bit number has no positive twin.
    const auto isOnSomeDesktop = [](std::int64_t coordinate) {
        return coordinate >= -MaxCoordinate && coordinate <= MaxCoordinate;
    };
    if (!isOnSomeDesktop(x) || !isOnSomeDesktop(y)) {
        ReportBadRow(file, "position " + std::to_string(x) + ", " + std::to_string(y) + " is off any desktop");
        return std::nullopt;
    }
    if (std::min(width, height) < MinSize || std::max(width, height) > MaxSize) {
        ReportBadRow(file, "size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
        return std::nullopt;
    }
    return ScreenRect{.position = {static_cast<int>(x), static_cast<int>(y)},
                      .size = {static_cast<int>(width), static_cast<int>(height)}};
}

bool WindowPlacementStore::Save(const ScreenRect& placement) const {
    Engine::Storage::OpenResult opened = Engine::Storage::Open(
        file, {.isReadingAllowed = false,
               .prepare = [](Engine::Storage::Database& database) { return database.Exec(CreateTable); }});
    // Only the window's place is in there: a fresh file loses nothing worth keeping.
    if (opened.status == Engine::Storage::OpenStatus::MovedAside) {
        Engine::Log::Warning(Engine::Storage::DescribeMovedAside("Window place file", file, opened) +
                             ", starting again");
    }
    std::string problem = opened.error;
    if (opened.database != nullptr) {
        Engine::Storage::Statement insert = opened.database->Prepare(
            "INSERT OR REPLACE INTO window_state (id, x, y, width, height) VALUES (1, ?1, ?2, ?3, ?4)");
        if (insert && insert.BindInt(1, placement.position.x) && insert.BindInt(2, placement.position.y) &&
            insert.BindInt(3, placement.size.x) && insert.BindInt(4, placement.size.y) && insert.Run()) {
            return true;
        }
        problem = opened.database->GetLastError();
    }
    Engine::Log::Warning("window placement not remembered in " + file + ": " + problem);
    return false;
}

bool IsReachable(const ScreenRect& window, std::span<const ScreenRect> displays) {
    // A strip this big of the top edge can be grabbed with the pointer.
    constexpr int GripWidth = 64;
    constexpr int GripHeight = 24;
    for (const ScreenRect& display : displays) {
        const int left = std::max(window.position.x, display.position.x);
        const int right = std::min(window.position.x + window.size.x, display.position.x + display.size.x);
        const int top = window.position.y;
        const bool topOnDisplay = top >= display.position.y && top + GripHeight <= display.position.y + display.size.y;
        if (right - left >= GripWidth && topOnDisplay) {
            return true;
        }
    }
    return false;
}

} // namespace Backends
