// Starts a program and measures the milliseconds from its start to its first painted frame: a
// top-level window of that process (by _NET_WM_PID) that is mapped and whose pixels are no
// longer all of one colour. Then the program is killed. Meant for an X server with no window
// manager, where a program's windows are children of the root window.
//
// usage: first_frame_probe [--idle SECONDS] TIMEOUT_SECONDS PROGRAM [ARGUMENT...]
// Prints the milliseconds to the first painted frame and to the window's first being seen
// mapped (painted or not), with exit status 0; exit status 1 when no frame came in time.
// With --idle, the program is left idle for that long after its first frame, and the line
// goes on with its resident and proportional set sizes then, in kB (VmRSS and Pss of
// /proc/PID/smaps_rollup).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A window can vanish between the query and the look at it; that is no reason to stop.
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

// Unpainted, a window shows its background (one colour) or what lay beneath (the root's one
// colour under Xvfb); a painted calculator shows many.
bool Painted(Display* display, Window window, const XWindowAttributes& attributes) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int y = 0; y < attributes.height && !varied; y += 2) {
        for (int x = 0; x < attributes.width; x += 2) {
            if (XGetPixel(image, x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    XDestroyImage(image);
    return varied;
}

// The process's state on screen: no window yet, a mapped window not yet painted, or painted.
enum class RSeen { Nothing, Mapped, Painted };

RSeen LookAtWindows(Display* display, pid_t pid, Atom pidAtom) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return RSeen::Nothing;
    RSeen seen = RSeen::Nothing;
    for (unsigned int i = 0; i < count && seen != RSeen::Painted; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.width < 8 || attributes.height < 8)
            continue;
        if (WindowPid(display, children[i], pidAtom) != pid)
            continue;
        seen = Painted(display, children[i], attributes) ? RSeen::Painted : RSeen::Mapped;
    }
    if (children != nullptr)
        XFree(children);
    return seen;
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

} // namespace

int main(int argc, char** argv) {
    double idleSeconds = -1;
    if (argc >= 3 && std::strcmp(argv[1], "--idle") == 0) {
        idleSeconds = std::atof(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame_probe [--idle SECONDS] TIMEOUT_SECONDS PROGRAM "
                             "[ARGUMENT...]\n");
        return 2;
    }
    const double timeoutSeconds = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_frame_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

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
    bool seen = false;
    bool exited = false;
    Clock::time_point seenAt;
    Clock::time_point mappedAt;
    bool mapped = false;
    while (Clock::now() < deadline) {
        const RSeen now = LookAtWindows(display, child, pidAtom);
        if (now != RSeen::Nothing && !mapped) {
            mappedAt = Clock::now();
            mapped = true;
        }
        if (now == RSeen::Painted) {
            seenAt = Clock::now();
            seen = true;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        // Short enough to resolve a millisecond, long enough to leave the cores to the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    long rss = -1;
    long pss = -1;
    if (seen && idleSeconds >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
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
    if (!seen) {
        std::fprintf(stderr, "first_frame_probe: %s\n",
                     exited ? "the program exited without a window" : "no painted window in time");
        return 1;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    std::printf("%.1f %.1f", Ms(seenAt - start).count(), Ms(mappedAt - start).count());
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
