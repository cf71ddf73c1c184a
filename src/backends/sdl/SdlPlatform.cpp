#include "backends/sdl/SdlPlatform.h"

#include "backends/sdl/detail/EventTranslation.h"
#include "backends/sdl/detail/X11Window.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

#include <SDL.h>
#include <stb_image.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Backends {

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool isEs = false;
    bool pauseWhenInactive = true;
    detail::WindowState state;
    glm::ivec2 fedSize{-1, -1};
    ScreenRect windowed;
    EventHook eventHook;
    EventHook controllerHook;
    bool iconTried = false;
    // Show has been called.
    bool shown = false;
    // On X11: the X window, and its size as the X server last said (SDL's own idea of it can be
    // wrong, see X11Window.h). SDL draws one pixel a point there.
    std::optional<unsigned long> xWindow;
    glm::ivec2 xSize{0};

    // SDL's measure (points or pixels) of the window, but on X11 the X server's size.
    glm::ivec2 Measured(void (*measure)(SDL_Window*, int*, int*)) const {
        if (xWindow) {
            return xSize;
        }
        glm::ivec2 size{0};
        measure(window, &size.x, &size.y);
        return size;
    }
    glm::ivec2 WindowSize() const { return Measured(SDL_GetWindowSize); }
    glm::ivec2 DrawableSize() const { return Measured(SDL_GL_GetDrawableSize); }

    void RememberWindowedPlacement() {
        constexpr Uint32 NotOrdinary = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED |
                                       SDL_WINDOW_MAXIMIZED;
        if ((SDL_GetWindowFlags(window) & NotOrdinary) != 0) {
            return;
        }
        // SDL gives the place of what the game draws; a window manager puts its frame (title
        // bar, border) around that, and places a window asked for at a point by its frame's
        // corner. Remembered without the frame, the window would open lower and further right
        // by the frame's width at every launch.
        glm::ivec2 inside{0};
        SDL_GetWindowPosition(window, &inside.x, &inside.y);
        int top = 0;
        int left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) {
            top = 0;
            left = 0;
        }
        windowed.position = inside - glm::ivec2(left, top);
        windowed.size = WindowSize();
    }

    ~Impl() {
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        // Only video: the audio backend may keep its own part of SDL running.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

void RequestContext(GlApi api) {
    SDL_GL_ResetAttributes();
    if (api == GlApi::Es30) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth: the renderer draws the world into a layer with a depth buffer of its own, and
    // the window takes only copies of it and overlays, which a software rasteriser then draws
    // on its quicker path for targets without depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::vector<ScreenRect> ConnectedDisplays() {
    std::vector<ScreenRect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            displays.push_back({.position = {bounds.x, bounds.y}, .size = {bounds.w, bounds.h}});
        }
    }
    return displays;
}

// Where to open the window: the asked place while a display still shows it, else centred.
glm::ivec2 OpeningPosition(const WindowOptions& options) {
    const glm::ivec2 centred{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED)};
    if (!options.position) {
        return centred;
    }
    const std::vector<ScreenRect> displays = ConnectedDisplays();
    if (!IsReachable({.position = *options.position, .size = options.size}, displays)) {
        Engine::Log::Info("the remembered window place " + std::to_string(options.position->x) + ", " +
                          std::to_string(options.position->y) + " is on no connected display; centred instead");
        return centred;
    }
    return *options.position;
}

// One try at a window with a context of this kind; the window is closed again on failure,
// because the pixel format of an X11 window is fixed by the attributes it was made with.
Engine::Result<void> TryOpen(const WindowOptions& options, GlApi api, SDL_Window*& window, SDL_GLContext& context) {
    RequestContext(api);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const glm::ivec2 position = OpeningPosition(options);
    window = SDL_CreateWindow(options.title.c_str(), position.x, position.y, options.size.x, options.size.y, flags);
    if (!window) {
        return Engine::Result<void>::Failure(std::string("window: ") + SDL_GetError());
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        std::string reason = std::string("GL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        return Engine::Result<void>::Failure(reason);
    }
    return {};
}

} // namespace

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> value) : impl(std::move(value)) {}
SdlPlatform::~SdlPlatform() = default;

namespace {

Engine::Result<void> InitVideo(const WindowOptions& options) {
    if (options.offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    // Phones report touches as fingers; the synthesised mouse copy is dropped in the
    // translation, so both hints stay at what desktop and Android expect.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Engine::Result<void>::Failure(std::string("SDL video could not start: ") + SDL_GetError());
    }
    return {};
}

// The video part StartVideo began, which the next window takes as its own (each window stops
// the part it started when it closes).
bool videoStartedAhead = false;

} // namespace

Status SdlPlatform::StartVideo(const WindowOptions& options) {
    if (videoStartedAhead) {
        return {};
    }
    // Xlib reads the locale's whole compose table (thousands of lines) when SDL opens its input
    // method. An empty one is named while SDL starts, unless the player named a table of their
    // own, and the variable goes again at once, so that nothing the game starts later (a
    // browser for a link) inherits it.
    const bool skipCompose = std::getenv("XCOMPOSEFILE") == nullptr;
    if (skipCompose) {
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    const Engine::Result<void> started = InitVideo(options);
    if (skipCompose) {
        unsetenv("XCOMPOSEFILE");
    }
    videoStartedAhead = started.IsOk();
    return started;
}

Opened<SdlPlatform> SdlPlatform::Open(const WindowOptions& options) {
    if (videoStartedAhead) {
        videoStartedAhead = false;
    } else if (const Engine::Result<void> started = InitVideo(options); !started.IsOk()) {
        return Opened<SdlPlatform>::Failure(started.Error());
    }
    auto impl = std::make_unique<Impl>();
    impl->pauseWhenInactive = options.pauseWhenInactive;

    const GlApi first = options.gl == GlApi::Es30 ? GlApi::Es30 : GlApi::DesktopCore33;
    Engine::Result<void> tried = TryOpen(options, first, impl->window, impl->context);
    impl->isEs = first == GlApi::Es30;
    if (!tried.IsOk() && options.gl == GlApi::Auto) {
        Engine::Log::Warning("OpenGL 3.3 core is not available (" + tried.Error() + "); trying OpenGL ES 3.0");
        tried = TryOpen(options, GlApi::Es30, impl->window, impl->context);
        impl->isEs = true;
    }
    if (!tried.IsOk()) {
        // Impl's destructor shuts the video part down again.
        return Opened<SdlPlatform>::Failure("no window with OpenGL could be opened: " + tried.Error());
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    impl->xWindow = detail::WatchX11Window(impl->window);
    // What SDL asked for; the X server's events say so when it or a window manager differs.
    SDL_GetWindowSize(impl->window, &impl->xSize.x, &impl->xSize.y);
    impl->windowed = {.position = options.position.value_or(glm::ivec2(0)), .size = options.size};
    impl->RememberWindowedPlacement();
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
        Engine::Log::Info(std::string("vertical sync is not available: ") + SDL_GetError());
    }
    return Opened<SdlPlatform>(std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(impl))));
}

namespace {

// The icon drawn at build time beside the other generated art ("Icon/oddcard.png"), found
// where the game finds its assets, so an installed game has it too. Without it the window
// keeps the desktop's default icon; the game goes on.
void SetWindowIcon(SDL_Window* window, const Engine::Resources& resources) {
    const std::optional<std::string> file = resources.ResolveFile("Icon/oddcard", {".png"});
    if (!file) {
        Engine::Log::Warning("window icon not found: Icon/oddcard.png");
        return;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(file->c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        Engine::Log::Warning("window icon unreadable: " + *file);
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    } else {
        Engine::Log::Warning(std::string("window icon not set: ") + SDL_GetError());
    }
    stbi_image_free(pixels);
}

} // namespace

bool SdlPlatform::PollEvents(Engine::Runtime& runtime) {
    // The platform opens before the runtime that knows the asset folders; the first frame's
    // poll is the first moment both are there.
    if (!impl->iconTried) {
        impl->iconTried = true;
        SetWindowIcon(impl->window, runtime.GetResources());
    }
    const glm::ivec2 drawable = GetDrawableSize();
    if (drawable != impl->fedSize && drawable.x > 0 && drawable.y > 0) {
        runtime.GetDevice().SetScreenSize(drawable);
        impl->fedSize = drawable;
    }

    detail::EventContext context;
    const glm::ivec2 points = impl->WindowSize();
    context.drawableSize = glm::vec2(drawable);
    if (points.x > 0 && points.y > 0) {
        context.pointsToPixels = glm::vec2(drawable) / glm::vec2(points);
    }
    context.pauseWhenInactive = impl->pauseWhenInactive;

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (impl->xWindow && event.type == SDL_SYSWMEVENT) {
            if (const std::optional<glm::ivec2> size = detail::X11ConfiguredSize(event, *impl->xWindow)) {
                impl->xSize = *size;
            }
            continue;
        }
        if (impl->controllerHook && impl->controllerHook(&event)) {
            continue;
        }
        if (impl->eventHook && impl->eventHook(&event)) {
            continue;
        }
        detail::ApplyEvent(event, context, impl->state, runtime);
    }

    impl->RememberWindowedPlacement();
    // A resize seen in this poll reaches the device before the frame that follows it.
    const glm::ivec2 after = GetDrawableSize();
    if (after != impl->fedSize && after.x > 0 && after.y > 0) {
        runtime.GetDevice().SetScreenSize(after);
        impl->fedSize = after;
    }
    return !impl->state.quit;
}

bool SdlPlatform::TakeExposed() {
    return std::exchange(impl->state.exposed, false);
}

void SdlPlatform::Present() {
    SDL_GL_SwapWindow(impl->window);
}

glm::ivec2 SdlPlatform::GetDrawableSize() const {
    return impl->DrawableSize();
}

void SdlPlatform::RequestQuit() {
    impl->state.quit = true;
}

void SdlPlatform::Show(glm::vec3 background) {
    if (std::exchange(impl->shown, true)) {
        return;
    }
    if ((SDL_GetWindowFlags(impl->window) & SDL_WINDOW_SHOWN) != 0) {
        // Opened shown.
        return;
    }
    detail::SetWindowBackground(impl->window, background);
    // SDL waits for the window system to map it.
    SDL_ShowWindow(impl->window);
}

bool SdlPlatform::HasBeenShown() const {
    return impl->shown || (SDL_GetWindowFlags(impl->window) & SDL_WINDOW_SHOWN) != 0;
}

void SdlPlatform::SetFullscreen(bool value) {
    if (SDL_SetWindowFullscreen(impl->window, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Engine::Log::Warning(std::string("fullscreen could not be changed: ") + SDL_GetError());
    }
}

bool SdlPlatform::IsFullscreen() const {
    return (SDL_GetWindowFlags(impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

ScreenRect SdlPlatform::GetWindowedPlacement() const {
    return impl->windowed;
}

bool SdlPlatform::IsGlEs() const {
    return impl->isEs;
}

namespace {

bool IsOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace

bool SdlPlatform::HasUrlOpener() {
#if defined(__linux__)
    return IsOnPath("xdg-open");
#else
    return true;
#endif
}

Status SdlPlatform::OpenUrl(const std::string& address) {
#if defined(__linux__)
    if (!HasUrlOpener()) {
        return Status::Failure("no program to open web pages is installed (xdg-open, from the xdg-utils package)");
    }
#endif
    if (SDL_OpenURL(address.c_str()) != 0) {
        return Status::Failure(std::string("the browser could not be started: ") + SDL_GetError());
    }
    return {};
}

void* SdlPlatform::GetNativeWindow() const {
    return impl->window;
}

void* SdlPlatform::GetGlContext() const {
    return impl->context;
}

void SdlPlatform::SetEventHook(EventHook hook) {
    impl->eventHook = std::move(hook);
}

void SdlPlatform::SetControllerHook(EventHook hook) {
    impl->controllerHook = std::move(hook);
}

} // namespace Backends
