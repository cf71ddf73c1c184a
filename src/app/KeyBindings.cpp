/*
 * Turns the key table into help rows in two passes, first the texts and then the rows that refer
 * to them, both passing over the bindings this build leaves out.
 */
#include "app/KeyBindings.h"

#include <vector>

namespace App {

bool IsInThisBuild(const KeyBinding& binding) {
#ifdef ODDCARD_HAS_DEBUG_OVERLAY
    static_cast<void>(binding);
    return true;
#else
    return !binding.debugOnly;
#endif
}

std::span<const Engine::HelpText::Row> KeyBindingRows() {
    // Built once; the rows' views point into texts that stay where they are.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const KeyBinding& binding : KeyBindings) {
            if (IsInThisBuild(binding)) {
                // Esc gives "back, close; controller: B"; H, with no controller button, stays
                // "history".
                made.push_back(std::string(binding.english) +
                               (binding.pad.empty() ? "" : "; controller: " + std::string(binding.pad)));
            }
        }
        return made;
    }();
    static const std::vector<Engine::HelpText::Row> rows = [] {
        std::vector<Engine::HelpText::Row> made;
        // Counts kept bindings only, so both loops must share one filter and order, or later rows
        // get the wrong text.
        std::size_t text = 0;
        for (const KeyBinding& binding : KeyBindings) {
            if (IsInThisBuild(binding)) {
                made.push_back({binding.keys, "", texts[text++]});
            }
        }
        return made;
    }();
    return rows;
}

} // namespace App
