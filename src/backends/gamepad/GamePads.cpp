/*
 * Turns SDL game controller events into presses and releases of the engine's pad keys, and feeds
 * SDL a simulated controller whose input takes the same road. Opened controllers sit in a list
 * from which one is picked to play; events from the others are swallowed without touching the
 * input. Device changes go through Add or Remove and then Choose, which can only flag that held
 * keys must go, because the input is at hand in Handle alone. The virtual pad uses the button
 * table backwards, so both directions agree on which button is which key. Each side takes its own
 * count on SDL's controller subsystem and gives it back when destroyed.
 */
#include "backends/gamepad/GamePads.h"

#include "engine/log/Log.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Backends {

namespace {

// Past half way a push, back under a quarter a release: between the two the stick keeps what
// it was.
constexpr int StickPress = 16384;
constexpr int StickRelease = 8192;

// Also searched in reverse by VirtualPad::Set, so no two buttons may share a key. Buttons without
// a pad key, such as the shoulders, give nullopt and are ignored.
std::optional<Engine::Key> KeyOfButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return Engine::Key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
        return Engine::Key::PadB;
    case SDL_CONTROLLER_BUTTON_X:
        return Engine::Key::PadX;
    case SDL_CONTROLLER_BUTTON_Y:
        return Engine::Key::PadY;
    case SDL_CONTROLLER_BUTTON_START:
        return Engine::Key::PadStart;
    case SDL_CONTROLLER_BUTTON_BACK:
        return Engine::Key::PadBack;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Engine::Key::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Engine::Key::PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Engine::Key::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Engine::Key::PadRight;
    default:
        return std::nullopt;
    }
}

// Has to hold every key KeyOfButton can return: Handle releases exactly these when the playing
// controller changes, and a key left out would stay held with no controller to let it go.
constexpr std::array<Engine::Key, 10> PadKeys{Engine::Key::PadA,     Engine::Key::PadB,    Engine::Key::PadX,
                                              Engine::Key::PadY,     Engine::Key::PadStart, Engine::Key::PadBack,
                                              Engine::Key::PadUp,    Engine::Key::PadDown, Engine::Key::PadLeft,
                                              Engine::Key::PadRight};

} // namespace

struct GamePads::State {
    // `id` is SDL's instance id, which stays with a controller while it is connected; a device
    // index shifts as others come and go, so it is not kept.
    struct Attached {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        bool canRumble = false;
    };
    std::vector<Attached> attached;
    // -1 stands for no controller, as SDL's valid instance ids are not negative.
    SDL_JoystickID playing = -1;
    // The stick's direction on each axis: -1, 0 or 1.
    int stickX = 0;
    int stickY = 0;
    // Set by Choose, which has no input to release keys on, and consumed by the next controller
    // event in Handle.
    bool releaseAll = false;

    ~State() {
        for (const Attached& pad : attached) {
            SDL_GameControllerClose(pad.controller);
        }
        // Balances the SDL_InitSubSystem in Open. SDL counts these calls, so a virtual pad still
        // alive keeps the subsystem running. The controllers are closed first, while it is certain
        // to be up.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // The pointer leads into the vector, so it holds only until the next Add or Remove.
    const Attached* Playing() const {
        for (const Attached& pad : attached) {
            if (pad.id == playing) {
                return &pad;
            }
        }
        return nullptr;
    }

    void Add(int deviceIndex) {
        if (SDL_IsGameController(deviceIndex) != SDL_TRUE) {
            return;
        }
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
        // The same controller can come twice: Open and Refresh add what is attached, and SDL's
        // added event for it may still be in the queue. A second entry would open it again, and
        // Remove erases just one.
        for (const Attached& pad : attached) {
            if (pad.id == id) {
                return;
            }
        }
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr) {
            Engine::Log::Warning(std::string("a game controller could not be opened: ") + SDL_GetError());
            return;
        }
        attached.push_back({controller, id, SDL_GameControllerHasRumble(controller) == SDL_TRUE});
    }

    void Remove(SDL_JoystickID id) {
        for (auto pad = attached.begin(); pad != attached.end(); ++pad) {
            if (pad->id == id) {
                SDL_GameControllerClose(pad->controller);
                // Erasing invalidates the iterator, so the loop has to end here.
                attached.erase(pad);
                return;
            }
        }
    }

    // The first that can rumble, else the first.
    void Choose() {
        SDL_JoystickID chosen = -1;
        for (const Attached& pad : attached) {
            if (pad.canRumble) {
                chosen = pad.id;
                break;
            }
        }
        if (chosen < 0 && !attached.empty()) {
            chosen = attached.front().id;
        }
        // A newcomer that does not win leaves held keys alone: with a rumbling pad playing,
        // plugging in a second one changes nothing. With none attached at start both sides are -1,
        // so nothing is logged either.
        if (chosen == playing) {
            return;
        }
        playing = chosen;
        // What the last controller held is let go: the new one starts with nothing pressed.
        releaseAll = true;
        stickX = 0;
        stickY = 0;
        if (const Attached* pad = Playing()) {
            const char* name = SDL_GameControllerName(pad->controller);
            Engine::Log::Info(std::string("game controller: ") + (name != nullptr ? name : "unnamed") + " plays");
        } else {
            Engine::Log::Info("game controller: none attached");
        }
    }

    // With direction 0, a value of 20000 presses `positive`; 10000 then lies between the limits
    // and keeps it; 5000 releases it. A jump from 20000 to -20000 in one event releases `positive`
    // before pressing `negative`, so the two are not held together by the stick.
    static void MoveStick(int& direction, int value, Engine::Key negative, Engine::Key positive, Engine::Input& input) {
        int now = direction;
        if (value >= StickPress) {
            now = 1;
        } else if (value <= -StickPress) {
            now = -1;
        } else if (value > -StickRelease && value < StickRelease) {
            now = 0;
        }
        // Axis events come in streams; only a change of direction reaches the input.
        if (now == direction) {
            return;
        }
        if (direction != 0) {
            input.ReleaseKey(direction < 0 ? negative : positive);
        }
        if (now != 0) {
            input.PressKey(now < 0 ? negative : positive);
        }
        direction = now;
    }
};

namespace {

// Without a window SDL would otherwise take Ctrl+C for a quit event nobody reads.
void KeepSignals() {
    // The hint must be set before SDL_InitSubSystem, since SDL installs its signal handlers when
    // its event system starts. With video already up a window reads the quit event, and the hint
    // is left as it is.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
}

} // namespace

std::unique_ptr<GamePads> GamePads::Open() {
    KeepSignals();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Engine::Log::Warning(std::string("game controllers are not available: ") + SDL_GetError());
        return nullptr;
    }
    // Made only once the subsystem has started, because its destructor stops it again.
    auto state = std::make_unique<State>();
    // Those already plugged in; later ones arrive as events.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        state->Add(index);
    }
    state->Choose();
    // No key can have been pressed through this object yet, so the flag raised by the first choice
    // is dropped.
    state->releaseAll = false;
    return std::unique_ptr<GamePads>(new GamePads(std::move(state)));
}

GamePads::GamePads(std::unique_ptr<State> opened) : state(std::move(opened)) {}
GamePads::~GamePads() = default;

bool GamePads::Handle(const void* sdlEvent, Engine::Input& input) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // In an added event `which` is a device index, as Add expects; in a removed event it is
        // the instance id, as Remove expects.
        state->Add(event.cdevice.which);
        state->Choose();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        state->Remove(event.cdevice.which);
        state->Choose();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Events from other controllers still end in true below: they are used up, though they
        // press nothing.
        if (event.cbutton.which == state->playing) {
            if (const std::optional<Engine::Key> key = KeyOfButton(event.cbutton.button)) {
                event.type == SDL_CONTROLLERBUTTONDOWN ? input.PressKey(*key) : input.ReleaseKey(*key);
            }
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.which == state->playing) {
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                State::MoveStick(state->stickX, event.caxis.value, Engine::Key::PadLeft, Engine::Key::PadRight, input);
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // SDL's y grows downwards, as the screen's does.
                State::MoveStick(state->stickY, event.caxis.value, Engine::Key::PadUp, Engine::Key::PadDown, input);
            }
        }
        break;
    default:
        // The joystick layer's own events come with every controller's: none is the game's.
        if (event.type >= SDL_JOYAXISMOTION && event.type <= SDL_CONTROLLERSENSORUPDATE) {
            break;
        }
        // Leaves before the release step, so a pending releaseAll waits for an event that is a
        // controller's.
        return false;
    }
    // Runs after the switch, so when the playing controller is unplugged its keys are let go in
    // the same call.
    if (std::exchange(state->releaseAll, false)) {
        for (const Engine::Key key : PadKeys) {
            input.ReleaseKey(key);
        }
    }
    return true;
}

void GamePads::Poll(Engine::Input& input) {
    SDL_PumpEvents();
    SDL_Event event;
    // The same range of types that Handle claims; events outside it stay in SDL's queue for
    // others.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0) {
        Handle(&event, input);
    }
}

void GamePads::Refresh() {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        state->Add(index);
    }
    // If the choice changes here, the old keys are released at the next controller event, not at
    // once.
    state->Choose();
}

void* GamePads::GetPlaying() const {
    const State::Attached* pad = state->Playing();
    return pad != nullptr ? pad->controller : nullptr;
}

std::string GamePads::GetPlayingName() const {
    const State::Attached* pad = state->Playing();
    const char* name = pad != nullptr ? SDL_GameControllerName(pad->controller) : nullptr;
    return name != nullptr ? name : "";
}

// [SECTION] The virtual controller

struct VirtualPad::State {
    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;
    std::vector<Rumble> rumbles;

    // SDL calls this with the `userdata` given in Attach, which is the State itself. Returning 0
    // reports success.
    static int RecordRumble(void* self, Uint16 low, Uint16 high) {
        static_cast<State*>(self)->rumbles.push_back({low, high});
        return 0;
    }

    ~State() {
        if (joystick != nullptr) {
            // Read before the close, after which the joystick pointer is no longer valid.
            const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
            SDL_JoystickClose(joystick);
            // The index may have moved down since: found again by the instance.
            for (int index = 0; index < SDL_NumJoysticks(); ++index) {
                if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                    SDL_JoystickDetachVirtual(index);
                    break;
                }
            }
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

std::unique_ptr<VirtualPad> VirtualPad::Attach(bool withRumble) {
    KeepSignals();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Engine::Log::Warning(std::string("no virtual game controller: ") + SDL_GetError());
        return nullptr;
    }
    auto state = std::make_unique<State>();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // All of SDL's controller axes and buttons are declared, so Set can use the SDL_CONTROLLER_*
    // values directly as indices.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = withRumble ? "Virtual pad" : "Virtual pad without rumble";
    // The State lives on the heap, so this address stays right when the unique_ptr is moved into
    // the VirtualPad.
    desc.userdata = state.get();
    // Without a callback SDL reports no rumble for the pad, and GamePads::Choose then prefers one
    // that has it.
    desc.Rumble = withRumble ? &State::RecordRumble : nullptr;
    state->deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (state->deviceIndex < 0) {
        Engine::Log::Warning(std::string("no virtual game controller: ") + SDL_GetError());
        return nullptr;
    }
    state->joystick = SDL_JoystickOpen(state->deviceIndex);
    if (state->joystick == nullptr) {
        Engine::Log::Warning(std::string("the virtual game controller could not be opened: ") + SDL_GetError());
        // The State's destructor detaches only when the joystick was opened, so a failed open has
        // to detach here.
        SDL_JoystickDetachVirtual(state->deviceIndex);
        return nullptr;
    }
    return std::unique_ptr<VirtualPad>(new VirtualPad(std::move(state)));
}

VirtualPad::VirtualPad(std::unique_ptr<State> attached) : state(std::move(attached)) {}
VirtualPad::~VirtualPad() = default;

void VirtualPad::Set(Engine::Key padKey, bool down, bool stick) {
    constexpr Sint16 Full = SDL_JOYSTICK_AXIS_MAX;
    if (stick) {
        const bool horizontal = padKey == Engine::Key::PadLeft || padKey == Engine::Key::PadRight;
        const bool negative = padKey == Engine::Key::PadLeft || padKey == Engine::Key::PadUp;
        // Left or up gives -32767, right or down 32767, both well past StickPress. Letting go of
        // either direction centres the whole axis.
        const Sint16 value = !down ? 0 : (negative ? static_cast<Sint16>(-Full) : Full);
        SDL_JoystickSetVirtualAxis(state->joystick, horizontal ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                                   value);
        return;
    }
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        // An unmapped button yields nullopt, which equals no key. A key without a button runs the
        // loop out and nothing is set.
        if (KeyOfButton(static_cast<Uint8>(button)) == padKey) {
            SDL_JoystickSetVirtualButton(state->joystick, button, down ? 1 : 0);
            return;
        }
    }
}

// The reference is to the live list, which grows as SDL delivers rumbles; it must not outlive the
// pad.
const std::vector<VirtualPad::Rumble>& VirtualPad::GetRumbles() const { return state->rumbles; }
int VirtualPad::GetRumbleCount() const { return static_cast<int>(state->rumbles.size()); }

std::optional<VirtualPad::Control> VirtualPad::ParseControl(std::string_view name) {
    struct Named {
        std::string_view name;
        Control control;
    };
    static constexpr std::array<Named, 14> Names{{
        {"A", {Engine::Key::PadA, false}},
        {"B", {Engine::Key::PadB, false}},
        {"X", {Engine::Key::PadX, false}},
        {"Y", {Engine::Key::PadY, false}},
        {"Start", {Engine::Key::PadStart, false}},
        {"Back", {Engine::Key::PadBack, false}},
        {"Up", {Engine::Key::PadUp, false}},
        {"Down", {Engine::Key::PadDown, false}},
        {"Left", {Engine::Key::PadLeft, false}},
        {"Right", {Engine::Key::PadRight, false}},
        {"StickUp", {Engine::Key::PadUp, true}},
        {"StickDown", {Engine::Key::PadDown, true}},
        {"StickLeft", {Engine::Key::PadLeft, true}},
        {"StickRight", {Engine::Key::PadRight, true}},
    }};
    // Names match exactly, case included: "StickLeft" gives PadLeft with the stick flag,
    // "stickleft" gives nullopt.
    for (const Named& named : Names) {
        if (named.name == name) {
            return named.control;
        }
    }
    return std::nullopt;
}

} // namespace Backends
