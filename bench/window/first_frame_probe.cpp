// Starts a program and measures the milliseconds from its start to its first painted frame and
// to its finished window. The first frame: a top-level window of that process (by _NET_WM_PID)
// that is mapped and whose pixels are no longer all of one colour. The finished window: the
// last change of that window's pixels before they rest for 500 ms, so that a frame shown ahead
// of the real one counts only when it looks the same. Then the program is killed. Meant for an
// X server with no window manager, where a program's windows are children of the root window.
//
// usage: first_frame_probe [--idle SECONDS] [--trace] TIMEOUT_SECONDS PROGRAM [ARGUMENT...]
// Prints the milliseconds to the first painted frame, to the window's first being seen mapped
// (painted or not) and to the finished window, with exit status 0; exit status 1 when no frame
// came, or the window did not rest, in time. With --idle, the program is left idle for that
// long after its first frame, and the line goes on with its resident and proportional set
// sizes then, in kB (VmRSS and Pss of /proc/PID/smaps_rollup). With --trace, every look at the
// window's pixels is told on standard error: when, and how many pixels changed.
//
// The probe waits on the X server's events rather than polling it: it learns of the window
// from its MapNotify (it listens before the program starts) and of every drawing into it from
// the DAMAGE extension, and reads the window's pixels only after something was drawn. While the
// program draws nothing, the probe asks nothing of the server, so it does not slow the program it
// measures.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// How long the pixels must stay as they are for the window to count as finished.
constexpr auto RestTime = std::chrono::milliseconds(500);

// A window can vanish between the event and the look at it; that is no reason to stop.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

long WindowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return pid;
}

// A mapped top-level window of the process, big enough to be its main window.
bool IsProgramWindow(Display* display, Window window, pid_t pid, Atom pidAtom) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable && attributes.width >= 8 && attributes.height >= 8 &&
           WindowPid(display, window, pidAtom) == pid;
}

// One look at the window's pixels, row by row.
struct RPixels {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned long> Values;

    bool operator==(const RPixels&) const = default;

    // Unpainted, a window shows its background (one colour) or what lay beneath (the root's
    // one colour under Xvfb); a painted window shows more.
    bool Painted() const {
        for (const unsigned long value : Values) {
            if (value != Values.front())
                return true;
        }
        return false;
    }
};

std::optional<RPixels> PixelsOf(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    RPixels pixels;
    pixels.Width = attributes.width;
    pixels.Height = attributes.height;
    pixels.Values.reserve(static_cast<std::size_t>(pixels.Width) *
                          static_cast<std::size_t>(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y) {
        for (int x = 0; x < pixels.Width; ++x)
            pixels.Values.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return pixels;
}

// The process's resident and proportional set sizes in kB, or -1 each when unknown.
void MemoryOf(pid_t pid, long& rss, long& pss) {
    rss = -1;
    pss = -1;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        long value = 0;
        if (std::sscanf(line.c_str(), "Rss: %ld kB", &value) == 1)
            rss = value;
        else if (std::sscanf(line.c_str(), "Pss: %ld kB", &value) == 1)
            pss = value;
    }
}

// Waits until an event is queued or `until` comes, whichever is first; at most 20 ms, so that
// the caller sees the program's exit in good time.
void WaitForEvent(Display* display, Clock::time_point until) {
    if (XPending(display) > 0)
        return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const int timeout = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 20));
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, timeout);
}

// What the probe saw of the program.
struct RSeen {
    bool Mapped = false;
    bool Painted = false;
    bool Finished = false;
    bool Exited = false;
    Clock::time_point MappedAt;
    Clock::time_point PaintedAt;
    Clock::time_point ChangedAt;
};

class RWatch {
public:
    // With traceFrom, every look at the pixels is told on standard error, timed from then.
    RWatch(Display* display, pid_t child, int damageEvent,
           std::optional<Clock::time_point> traceFrom)
        : XDisplay(display), Child(child), DamageEvent(damageEvent),
          PidAtom(XInternAtom(display, "_NET_WM_PID", False)), Trace(traceFrom) {}

    // Watches until the window is finished, the program exits, or the deadline passes.
    RSeen Run(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            Clock::time_point wake = deadline;
            if (Seen.Painted) {
                if (Clock::now() - Seen.ChangedAt >= RestTime && XPending(XDisplay) == 0) {
                    Seen.Finished = true;
                    break;
                }
                wake = std::min(wake, Seen.ChangedAt + RestTime);
            }
            WaitForEvent(XDisplay, wake);
            while (XPending(XDisplay) > 0) {
                XEvent event;
                XNextEvent(XDisplay, &event);
                Handle(event);
            }
            int status = 0;
            if (waitpid(Child, &status, WNOHANG) == Child) {
                Seen.Exited = true;
                break;
            }
        }
        return Seen;
    }

private:
    void Watch(Window window) {
        Seen.Mapped = true;
        Seen.MappedAt = Clock::now();
        Watched = window;
        // Every drawing into the window, from now on, becomes one event until it is
        // acknowledged; what was drawn before shows in the first look below.
        WindowDamage = XDamageCreate(XDisplay, window, XDamageReportNonEmpty);
        Look();
    }

    void Handle(const XEvent& event) {
        if (event.type == MapNotify && !Seen.Mapped) {
            if (IsProgramWindow(XDisplay, event.xmap.window, Child, PidAtom))
                Watch(event.xmap.window);
        } else if (event.type == DamageEvent + XDamageNotify && Seen.Mapped) {
            XDamageSubtract(XDisplay, WindowDamage, None, None);
            Look();
        }
    }

    // Reads the window's pixels after a drawing: the frame changed when they differ from the
    // last look's.
    void Look() {
        std::optional<RPixels> now = PixelsOf(XDisplay, Watched);
        if (!now)
            return;
        const Clock::time_point at = Clock::now();
        if (Trace)
            TraceLook(*now, at);
        if (!Seen.Painted) {
            if (!now->Painted())
                return;
            Seen.Painted = true;
            Seen.PaintedAt = at;
            Seen.ChangedAt = at;
        } else if (*now != Last) {
            Seen.ChangedAt = at;
        }
        Last = std::move(*now);
    }

    // When the look was made, whether the window was painted then, and how many pixels
    // changed since the look before.
    void TraceLook(const RPixels& now, Clock::time_point at) const {
        std::size_t changed = 0;
        if (now.Values.size() == Last.Values.size()) {
            for (std::size_t i = 0; i < now.Values.size(); ++i)
                changed += now.Values[i] != Last.Values[i] ? 1 : 0;
        } else {
            changed = now.Values.size();
        }
        std::fprintf(stderr, "look at %.1f ms: %s, %zu pixels changed\n", Ms(at - *Trace).count(),
                     now.Painted() ? "painted" : "one colour", changed);
    }

    Display* XDisplay;
    pid_t Child;
    int DamageEvent;
    Atom PidAtom;
    std::optional<Clock::time_point> Trace;
    Window Watched = 0;
    Damage WindowDamage = 0;
    RPixels Last;
    RSeen Seen;
};

} // namespace

int main(int argc, char** argv) {
    double idleSeconds = -1;
    bool trace = false;
    for (;;) {
        if (argc >= 3 && std::strcmp(argv[1], "--idle") == 0) {
            idleSeconds = std::atof(argv[2]);
            argc -= 2;
            argv += 2;
        } else if (argc >= 2 && std::strcmp(argv[1], "--trace") == 0) {
            trace = true;
            argc -= 1;
            argv += 1;
        } else {
            break;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame_probe [--idle SECONDS] [--trace] TIMEOUT_SECONDS "
                             "PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const double timeoutSeconds = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_frame_probe: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame_probe: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    // The program's top-level windows are the root's children: their MapNotify comes here.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The pointer out of every window's way, in the screen's last pixel: a window that opens
    // under it would light what it hovers over, a change that answers the pointer and is no
    // part of the start.
    XWarpPointer(display, None, root, 0, 0, 0, 0, DisplayWidth(display, DefaultScreen(display)) - 1,
                 DisplayHeight(display, DefaultScreen(display)) - 1);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }

    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(timeoutSeconds));
    RWatch watch(display, child, damageEvent, trace ? start : std::optional<Clock::time_point>());
    const RSeen seen = watch.Run(deadline);
    bool exited = seen.Exited;

    long rss = -1;
    long pss = -1;
    if (seen.Finished && idleSeconds >= 0) {
        std::this_thread::sleep_until(seen.PaintedAt +
                                      std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(idleSeconds)));
        int status = 0;
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited)
            MemoryOf(child, rss, pss);
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    if (!seen.Finished) {
        std::fprintf(stderr, "first_frame_probe: %s\n",
                     exited         ? "the program exited before its window was finished"
                     : seen.Painted ? "the window did not rest in time"
                                    : "no painted window in time");
        return 1;
    }
    std::printf("%.1f %.1f %.1f", Ms(seen.PaintedAt - start).count(),
                Ms(seen.MappedAt - start).count(), Ms(seen.ChangedAt - start).count());
    if (idleSeconds >= 0) {
        if (rss < 0) {
            std::fprintf(stderr, "first_frame_probe: %s\n",
                         exited ? "the program ended while idle" : "no memory figures");
            return 1;
        }
        std::printf(" %ld %ld", rss, pss);
    }
    std::printf("\n");
    return 0;
}
