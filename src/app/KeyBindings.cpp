#include "app/KeyBindings.h"

#include <algorithm>

namespace App {

bool IsInThisBuild(const KeyBinding& binding) {
#ifdef ODDCARD_HAS_DEBUG_OVERLAY
    static_cast<void>(binding);
    return true;
#else
    return !binding.debugOnly;
#endif
}

std::string KeysHelpText() {
    constexpr std::size_t KeysColumn = 24;
    constexpr std::size_t PadColumn = 20;
    const auto padded = [](std::string_view text, std::size_t width) {
        std::string cell(text);
        cell.append(width > cell.size() ? width - cell.size() : 1, ' ');
        return cell;
    };
    std::string text = "Keys (in the window):\n  " + padded("key", KeysColumn) + padded("controller", PadColumn) +
                       "what it does\n";
    for (const KeyBinding& binding : KeyBindings) {
        if (!IsInThisBuild(binding)) {
            continue;
        }
        text += "  " + padded(binding.keys, KeysColumn) + padded(binding.pad.empty() ? "-" : binding.pad, PadColumn) +
                std::string(binding.english) + "\n";
    }
    return text;
}

} // namespace App
