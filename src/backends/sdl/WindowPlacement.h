// Where the window was, so the next launch opens it there again.
//
// Implements: the window's last windowed position and size in a small SQLite file of its own
// (the table window_state, one row), apart from the game's settings; a check that a remembered
// placement can still be reached on the displays connected now.
// Does not: read or move the window (SdlPlatform does), decide when to remember (the app does).
// Needs: the engine's storage module. Every problem is logged and answered as "nothing remembered": a missing file
// or row silently, a damaged file (moved aside), a row with values no window could have.
#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <span>
#include <string>

namespace Backends {

// Screen points, origin top-left of the desktop.
struct ScreenRect {
    glm::ivec2 position{0};
    glm::ivec2 size{0};

    bool operator==(const ScreenRect&) const = default;
};

class WindowPlacementStore {
public:
    // Sizes outside this range are no window this game opened.
    static constexpr int MinSize = 100;
    static constexpr int MaxSize = 16384;
    // Positions further out than this are no desktop's.
    static constexpr int MaxCoordinate = 1 << 20;

    explicit WindowPlacementStore(std::string file) : file(std::move(file)) {}

    std::optional<ScreenRect> Load() const;
    // False (logged) when the file cannot take it.
    bool Save(const ScreenRect& placement) const;

    const std::string& GetFile() const { return file; }

private:
    std::string file;
};

// Enough of the window's top edge lies on one display to grab and move it.
bool IsReachable(const ScreenRect& window, std::span<const ScreenRect> displays);

} // namespace Backends
