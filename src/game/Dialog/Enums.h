// The kinds of modal dialog the screens ask for (BasePresenter::ShowDialog). The values are
// fixed: 32-bit, in this order, from 0.
//
// A namespace rather than a class, so that a header can declare the enumeration without
// including this one:
//     namespace Dialog::Enums { enum class DialogType : std::int32_t; }
#pragma once

#include <cstdint>

namespace Dialog::Enums {

enum class DialogType : std::int32_t {
    // No network at start-up: the launch waits; retry closes it once the network is back.
    NetWorkErrorRetry = 0,
    // No network for something the player asked for: OK closes it.
    NetWorkErrorOk = 1,
    // Not signed in to the ranking service.
    GameCenterError = 2,
    // The running version is no longer current: OK opens the store page.
    AppUpdate = 3,
    // Start pressed with a run in progress: continue it, or start over.
    Continue = 4,
    // The two tracking-consent panels.
    Tracking1 = 5,
    Tracking2 = 6,
};

} // namespace Dialog::Enums
