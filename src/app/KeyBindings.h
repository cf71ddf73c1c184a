// Every key and controller button the game answers, in one table: the help panel shows it in
// the player's language, `--help` prints it, and the manual page is written from it.
//
// Implements: the table, and its plain-text form for the command line.
// Does not: bind anything (KeyboardControls reads the keys themselves).
#pragma once

#include "engine/core/HelpText.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace App {

struct KeyBinding {
    // As printed on the keys; several are separated by ", ".
    std::string_view keys;
    // The controller's buttons for the same, empty when it has none.
    std::string_view pad;
    // What it does: the Japanese a player reads (the key of the English catalogue) and its
    // English, which --help prints.
    std::string_view japanese;
    std::string_view english;
    // Only in builds with the debug options panel.
    bool debugOnly = false;
};

inline constexpr std::array<KeyBinding, 12> KeyBindings{{
    {"Arrows, Tab, Shift+Tab", "D-pad, left stick", "カードやボタンをえらぶ", "move between cards and buttons"},
    {"Enter, Space", "A", "えらんだものを押す", "press what is chosen"},
    {"1-4", "", "答えのボタンを押す", "press answer button 1 to 4"},
    {"Esc", "B", "もどる・閉じる", "back, close"},
    {"P, Pause", "Start", "一時停止・再開", "pause, resume"},
    {"H", "", "きろくを見る", "history"},
    {"F1", "Back", "キー操作のヘルプ", "this list of keys"},
    {"F11", "", "全画面の切り替え", "full screen on and off"},
    {"F12", "", "スクリーンショット", "screenshot into the data folder"},
    {"Ctrl+Q", "", "ゲームを終わる", "quit (progress is kept)"},
    {"Shift+F1", "", "デバッグパネル", "debug options panel", true},
    {"Mouse, touch", "", "カードやボタンをタップ", "tap cards and buttons"},
}};

// The binding works in this build (the debug panel's only where it is built in).
bool IsInThisBuild(const KeyBinding& binding);
// The table as --help prints it and the manual page lists it: a row a binding of this build,
// its keys and what they do, with the controller's buttons for the same.
std::span<const Engine::HelpText::Row> KeyBindingRows();

} // namespace App
