#include "backends/gl/RegionPresenter.h"

#include <epoxy/glx.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Last: it defines macros (min, max among them) that nothing after it may meet.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace Backends {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct RegionPresenter::Watch {
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    glm::ivec2 size{0};
    // Changes of size received, and how many the last frame shown had seen.
    std::uint64_t changes = 0;
    std::uint64_t checked = 0;
};

namespace {

// Xlib turns each event it reads off the connection into an XEvent through a converter per
// event type and display; the watch's sits in front of the one that was there.
struct Hook {
    Display* display;
    WireToEvent previous;
    RegionPresenter::Watch* watch;
};

std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}

Hook* HookOf(Display* display) {
    auto& hooks = Hooks();
    const auto found = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& hook) { return hook.display == display; });
    return found == hooks.end() ? nullptr : &*found;
}

// Called by Xlib with the display locked, for every ConfigureNotify it reads: nothing here may
// call into Xlib but the converter it stands in front of.
Bool SeeConfigure(Display* display, XEvent* event, xEvent* wire) {
    const Hook* hook = HookOf(display);
    if (!hook) {
        return False;
    }
    const Bool kept = hook->previous(display, event, wire);
    RegionPresenter::Watch* watch = hook->watch;
    if (watch && event->type == ConfigureNotify && event->xconfigure.window == watch->drawable) {
        const glm::ivec2 size{event->xconfigure.width, event->xconfigure.height};
        if (size != watch->size) {
            watch->size = size;
            ++watch->changes;
        }
    }
    return kept;
}

void Attach(RegionPresenter::Watch* watch) {
    if (Hook* hook = HookOf(watch->display)) {
        hook->watch = watch;
        return;
    }
    const WireToEvent previous = XESetWireToEvent(watch->display, ConfigureNotify, SeeConfigure);
    Hooks().push_back({watch->display, previous, watch});
}

void Detach(RegionPresenter::Watch* watch) {
    Hook* hook = HookOf(watch->display);
    if (!hook || hook->watch != watch) {
        return;
    }
    hook->watch = nullptr;
    // Put back what was there, unless something has since stood in front of the watch's
    // converter: it calls this one, which then only passes events on.
    const WireToEvent current = XESetWireToEvent(watch->display, ConfigureNotify, hook->previous);
    if (current != SeeConfigure) {
        XESetWireToEvent(watch->display, ConfigureNotify, current);
        return;
    }
    auto& hooks = Hooks();
    hooks.erase(hooks.begin() + (hook - hooks.data()));
}

// A round trip: the server's answer comes after every event it sent before it, and Xlib reads
// those (through the watch) on its way to the answer.
glm::ivec2 AskServer(Display* display, GLXDrawable drawable) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return glm::ivec2(0);
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace

RegionPresenter::RegionPresenter(std::unique_ptr<Watch> value) : watch(std::move(value)) {}
RegionPresenter::RegionPresenter(RegionPresenter&&) noexcept = default;
RegionPresenter& RegionPresenter::operator=(RegionPresenter&& other) noexcept {
    if (this != &other) {
        if (watch) {
            Detach(watch.get());
        }
        watch = std::move(other.watch);
    }
    return *this;
}

RegionPresenter::~RegionPresenter() {
    if (watch) {
        Detach(watch.get());
    }
}

std::optional<RegionPresenter> RegionPresenter::ForCurrentContext() {
    // A context made by EGL (SDL's offscreen driver, Wayland) has no GLX display.
    Display* display = glXGetCurrentContext() ? glXGetCurrentDisplay() : nullptr;
    const GLXDrawable drawable = display ? glXGetCurrentDrawable() : 0;
    if (!display || drawable == 0 ||
        !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) {
        return std::nullopt;
    }
    auto watch = std::make_unique<Watch>();
    watch->display = display;
    watch->drawable = drawable;
    Attach(watch.get());
    // After the watch is in place: a change on its way now is either in this answer or seen.
    watch->size = AskServer(display, drawable);
    return RegionPresenter(std::move(watch));
}

glm::ivec2 RegionPresenter::WindowSize() const {
    return watch->size;
}

bool RegionPresenter::IsSettledAt(glm::ivec2 frame) const {
    return watch->changes == watch->checked && watch->size == frame;
}

bool RegionPresenter::MayShowPartsOf(glm::ivec2 frame) {
    const glm::ivec2 server = AskServer(watch->display, watch->drawable);
    const bool settled = IsSettledAt(frame) && server == frame;
    watch->checked = watch->changes;
    return settled;
}

void RegionPresenter::SwappedWhole() {
    watch->checked = watch->changes;
}

void RegionPresenter::Show(const PixelRect& rect) const {
    if (rect.IsEmpty()) {
        return;
    }
    const glm::ivec2 size = rect.Size();
    // Flushes the context first, as a swap would.
    glXCopySubBufferMESA(watch->display, watch->drawable, rect.low.x, rect.low.y, size.x, size.y);
}

} // namespace Backends
