// bench_startup_launch <window title> <program> [arguments]
// Runs the program, waits until a top-level window with that title is mapped, asks it to
// close as a window manager does (WM_DELETE_WINDOW) and waits for the program to end.
// Prints one line: milliseconds from the start to the window, from the close to the end,
// the program's CPU time (user + system, ms) and its peak resident set (KiB).
// Exits with the program's status; 3 when no such window appeared within 30 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t Child = 0;

void OnAlarm(int)
{
    if (Child > 0)
        kill(Child, SIGKILL);
    _exit(3);
}

std::string WindowTitle(Display* display, Window window)
{
    const Atom NetName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom Utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom Type;
    int Format;
    unsigned long Count, After;
    unsigned char* Data = nullptr;
    std::string Title;
    if (XGetWindowProperty(display, window, NetName, 0, 1024, False, Utf8, &Type, &Format, &Count, &After, &Data)
            == Success
        && Data) {
        Title.assign(reinterpret_cast<char*>(Data), Count);
        XFree(Data);
        return Title;
    }
    char* Name = nullptr;
    if (XFetchName(display, window, &Name) && Name) {
        Title = Name;
        XFree(Name);
    }
    return Title;
}

// A window may be gone by the time its title is asked for (Wine maps short-lived ones).
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

double Milliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Milliseconds(const timeval& t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window title> <program> [arguments]\n", argv[0]);
        return 2;
    }
    Display* Dpy = XOpenDisplay(nullptr);
    if (!Dpy) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const Window Root = DefaultRootWindow(Dpy);
    // Selected before the program starts, so that no map goes unseen.
    XSelectInput(Dpy, Root, SubstructureNotifyMask);
    XSync(Dpy, False);

    std::signal(SIGALRM, OnAlarm);
    alarm(30);
    const double Start = Milliseconds();
    Child = fork();
    if (Child == 0) {
        close(ConnectionNumber(Dpy));
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    const std::string Wanted = argv[1];
    Window Found = 0;
    while (!Found) {
        XEvent Event;
        XNextEvent(Dpy, &Event);
        if (Event.type == MapNotify && WindowTitle(Dpy, Event.xmap.window) == Wanted)
            Found = Event.xmap.window;
    }

    const double Mapped = Milliseconds();

    XEvent Close{};
    Close.xclient.type = ClientMessage;
    Close.xclient.window = Found;
    Close.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
    Close.xclient.format = 32;
    Close.xclient.data.l[0] = static_cast<long>(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
    Close.xclient.data.l[1] = CurrentTime;
    XSendEvent(Dpy, Found, False, NoEventMask, &Close);
    XFlush(Dpy);

    int ExitStatus = 0;
    rusage Usage{};
    wait4(Child, &ExitStatus, 0, &Usage);
    const double Ended = Milliseconds();
    XCloseDisplay(Dpy);
    std::printf("%.2f %.2f %.2f %ld\n", Mapped - Start, Ended - Mapped,
                Milliseconds(Usage.ru_utime) + Milliseconds(Usage.ru_stime), Usage.ru_maxrss);
    return WIFEXITED(ExitStatus) ? WEXITSTATUS(ExitStatus) : 128 + WTERMSIG(ExitStatus);
}
