// What a player sees of a program's window from its launch, read from the X server as a
// compositor would: the program is started, its top-level window is caught as it maps, and
// the window's pixels are read back every millisecond from then on. It prints, in
// milliseconds from the launch:
//   map      the window mapped (the first moment anything of it can be on the screen);
//   drawn    the first read-back that is not all black (the first pixels the program put there,
//            or the background it gave the window);
//   black    drawn - map when a read-back after the map was all black, else 0: how long the
//            mapped window showed nothing but black;
// with the number of read-backs, the all-black ones before the first drawn one, and the all-black
// ones after it (a frame lost later; "drawn -1" when nothing but black came at all).
// Then it ends the program (SIGTERM). Meant for a bare X server (Xvfb, no window manager): with
// one, the window that maps is the manager's frame.
//
//   first_pixels [--watch MILLISECONDS] -- PROGRAM [ARGUMENT ...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that is not viewable (yet, or any more) cannot be read back: the error is that
// read's answer, not the end of the measurement.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Reads a window's pixels through shared memory (MIT-SHM), a millisecond or less for the
// usual window where a read through the socket takes several.
class WindowReader {
public:
    WindowReader(Display* display, Window window, const XWindowAttributes& attributes) : display(display), window(window) {
        image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                &segment, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
        if (!image) {
            return;
        }
        segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height),
                               IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        XSync(display, False);
        // Gone once both ends have let go.
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    ~WindowReader() {
        if (image) {
            XShmDetach(display, &segment);
            XDestroyImage(image);
            shmdt(segment.shmaddr);
        }
    }
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    // Whether every pixel of the window is black; nothing when it cannot be read.
    std::optional<bool> IsAllBlack() {
        if (!image || !XShmGetImage(display, window, image, 0, 0, AllPlanes)) {
            return std::nullopt;
        }
        const unsigned long colourBits = image->red_mask | image->green_mask | image->blue_mask;
        for (int y = 0; y < image->height; ++y) {
            if (image->bits_per_pixel == 32) {
                // Read as words: a pixel at a time through XGetPixel is slower than the read.
                const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) *
                                                                                           image->bytes_per_line);
                for (int x = 0; x < image->width; ++x) {
                    if ((row[x] & colourBits) != 0) {
                        return false;
                    }
                }
                continue;
            }
            for (int x = 0; x < image->width; ++x) {
                if ((XGetPixel(image, x, y) & colourBits) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    Display* display;
    Window window;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    int watchMilliseconds = 500;
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--") != 0) {
        if (std::strcmp(argv[first], "--watch") == 0 && first + 1 < argc) {
            watchMilliseconds = std::atoi(argv[first + 1]);
            first += 2;
        } else {
            std::fprintf(stderr, "usage: first_pixels [--watch MILLISECONDS] -- PROGRAM [ARGUMENT ...]\n");
            return 2;
        }
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr, "usage: first_pixels [--watch MILLISECONDS] -- PROGRAM [ARGUMENT ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_pixels: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point launched = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first + 1], argv + first + 1);
        std::perror("first_pixels: exec");
        _exit(127);
    }

    // The first top-level window of a useful size that maps (a toolkit may map a small helper).
    Window window = 0;
    double mapped = 0.0;
    while (window == 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) {
            continue;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width >= 100 &&
            attributes.height >= 100) {
            window = event.xmap.window;
            mapped = MillisecondsSince(launched);
        }
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);

    std::optional<double> drawn;
    int blackBefore = 0;
    int blackAfter = 0;
    int reads = 0;
    const Clock::time_point watchStart = Clock::now();
    {
        // Let go of before the display closes.
        WindowReader reader(display, window, attributes);
        while (MillisecondsSince(watchStart) < watchMilliseconds) {
            // When the read began: the server answers with what the window held then.
            const double at = MillisecondsSince(launched);
            const std::optional<bool> black = reader.IsAllBlack();
            if (black) {
                ++reads;
                if (!*black && !drawn) {
                    drawn = at;
                } else if (*black) {
                    ++(drawn ? blackAfter : blackBefore);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);

    // All black until the first read that was not: none black when the first read after the
    // map already showed something.
    const double black = !drawn ? watchMilliseconds : blackBefore == 0 ? 0.0 : *drawn - mapped;
    std::printf("map %.1f drawn %.1f black %.1f reads %d black-reads %d black-after %d\n", mapped, drawn.value_or(-1.0),
                black, reads, blackBefore, blackAfter);
    return 0;
}
