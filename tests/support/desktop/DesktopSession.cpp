/*
 * Runs a program on a private virtual X display with its own window manager, drives it with
 * synthetic input and reads back its windows, clipboard, pointer and pixels. A Session starts
 * Xvfb, then openbox, then on request the viewer, each in its own process group, and its
 * destructor takes them down in the reverse order. Input goes through XTEST and pictures come from
 * the root window, so a test sees what a user would see. Since the program works asynchronously,
 * the methods poll for a sign (a window, a changed picture, idle processes) up to a deadline. Each
 * wait carries a trace object that can print how long it took and where it was called.
 */
#include "desktop/DesktopSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <source_location>
#include <sstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program; Spawn copies it as the base of a
// child's environment.
extern char** environ;

#ifndef QL_TEST_SCREENS_DEFAULT
#define QL_TEST_SCREENS_DEFAULT "test-screens"
#endif
#ifndef QL_VIEWER_PATH
#define QL_VIEWER_PATH "QuentarLite"
#endif

namespace fs = std::filesystem;

namespace desktop {

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so deadlines hold. Fractions are cut
// off: 19.9 ms gives 19.
int ElapsedMs(Clock::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The waits' trace (QL_DESKTOP_TRACE): the shortest wait it prints, in
// milliseconds; negative: none.
int TraceThresholdMs()
{
    // The variable is read once, at the first trace that ends; changing it later in the process
    // has no effect.
    static const int threshold = [] {
        const char* value = std::getenv("QL_DESKTOP_TRACE");
        if (!value) {
            return -1;
        }
        const int ms = std::atoi(value);
        // atoi gives 0 for text that is no number, so "yes", "0" and negative values all mean 250
        // ms, while "40" means 40 ms.
        return ms > 0 ? ms : 250;
    }();
    return threshold;
}

const Clock::time_point kTraceStart = Clock::now();
// Counts the nested waits per thread, so a wait on one thread does not hide one on another.
thread_local int traceDepth = 0;

// Prints one line for the outermost wait of a thread when it ends.
class WaitTrace {
public:
    WaitTrace(const char* name, const std::source_location& where) : name_(name), where_(where)
    {
        // Waits call each other: WaitForWindow calls WaitUntil, which calls Pause. They see depths
        // 0, 1 and 2, and only the one at 0 becomes the outer one that prints.
        outer_ = traceDepth++ == 0;
    }
    ~WaitTrace()
    {
        // The count goes down before the early returns, otherwise one silent wait would keep all
        // later ones on this thread from being the outermost.
        --traceDepth;
        const int threshold = TraceThresholdMs();
        if (!outer_ || threshold < 0) {
            return;
        }
        const int took = ElapsedMs(start_);
        if (took < threshold) {
            return;
        }
        std::string file = where_.file_name();
        if (const auto slash = file.rfind('/'); slash != std::string::npos) {
            file = file.substr(slash + 1);
        }
        std::printf("[ trace    ] %8.2f s %-16s %7.2f s %-8s %s:%u\n", ElapsedMs(kTraceStart) / 1000.0, name_, took / 1000.0,
                    outcome_, file.c_str(), static_cast<unsigned>(where_.line()));
        std::fflush(stdout);
    }
    WaitTrace(const WaitTrace&) = delete;
    WaitTrace& operator=(const WaitTrace&) = delete;
    // Hands its argument back so that a wait can record its outcome and return it in one
    // expression. A trace that is never told anything reports "sign".
    bool Met(bool met)
    {
        outcome_ = met ? "sign" : "deadline";
        return met;
    }
    void Outcome(const char* outcome) { outcome_ = outcome; }

private:
    const char* name_;
    std::source_location where_;
    Clock::time_point start_ = Clock::now();
    bool outer_ = false;
    const char* outcome_ = "sign";
};

// Errors of requests on windows that vanished meanwhile are expected here
// (the program opens and closes windows while the tree is walked).
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Looks through PATH the way a shell does, since execve in Spawn does not. An empty entry means
// the current folder, and an empty result means the program was not found.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

// A minimal private openbox configuration: a normal decorated window with
// the usual title-bar buttons, click to focus, Alt+F4 closes.
const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>3</dragThreshold>
    <doubleClickTime>300</doubleClickTime>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Reads a property that holds window ids from a window, and gives an empty list when the property
// is missing, has another type or the window is gone. Callers therefore treat "no property" and
// "no windows" alike.
std::vector<unsigned long> WindowListProperty(Display* dpy, ::Window w, const char* name)
{
    std::vector<unsigned long> out;
    Atom property = XInternAtom(dpy, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            // Xlib returns items of format 32 as an array of long, which is 8 bytes each on 64-bit
            // Linux, so the data must not be read as 32-bit integers.
            auto* ids = reinterpret_cast<unsigned long*>(data);
            out.assign(ids, ids + count);
        }
        XFree(data);
    }
    return out;
}

}  // namespace

// ---- rectangles and shots ----

Rect Rect::Intersect(const Rect& o) const
{
    // The overlap runs from the larger start to the smaller end. For {0,0,10,10} and {8,8,10,10}
    // this is 8 to 10 on both axes, so {8,8,2,2}. Rectangles that do not meet would give a
    // negative size, which is raised to 0 and so counts as empty.
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The rectangle is in screen coordinates, like the shot's own area, and is clipped to it. The
// result can be smaller than asked for, and its area tells which part it holds.
Shot Shot::Crop(const Rect& r) const
{
    Shot out;
    const Rect inside = r.Intersect(area);
    out.area = inside;
    out.width = inside.w;
    out.height = inside.h;
    out.rgb.resize(static_cast<std::size_t>(inside.w) * inside.h * 3);
    for (int y = 0; y < inside.h; ++y) {
        // Pixel counts from the shot's own corner, so the area's origin is subtracted: in a shot
        // that starts at x 100, screen column 130 is column 30.
        const std::uint8_t* from = Pixel(inside.x - area.x, inside.y - area.y + y);
        std::copy(from, from + 3 * inside.w, out.rgb.begin() + 3 * static_cast<std::size_t>(y) * inside.w);
    }
    return out;
}

// Weighs red, green and blue equally, so the value is a plain average from 0 to 255 and not a
// perceived brightness. An empty shot gives 0, which looks the same as a black one.
double MeanGray(const Shot& shot)
{
    if (shot.Empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        sum += (shot.rgb[i] + shot.rgb[i + 1] + shot.rgb[i + 2]) / 3.0;
    }
    return sum / (static_cast<double>(shot.width) * shot.height);
}

long CountDifferent(const Shot& a, const Shot& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height) {
        // Pictures of different sizes cannot be compared pixel by pixel and count as wholly
        // different, with the larger picture's number of pixels.
        return static_cast<long>(std::max(a.width * a.height, b.width * b.height));
    }
    long count = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                ++count;
                // One channel beyond the tolerance is enough; leaving the loop here counts the
                // pixel once and not once per channel.
                break;
            }
        }
    }
    return count;
}

// Compares size and colours but not the position on the screen, so the same picture taken at two
// places is equal.
bool Equal(const Shot& a, const Shot& b) { return a.width == b.width && a.height == b.height && a.rgb == b.rgb; }

// The share of the most frequent colour, from 0 to 1: if 60 of 100 pixels are black and the rest
// are mixed, the result is 0.6. A value near 1 means that hardly anything is drawn.
double UniformShare(const Shot& shot)
{
    if (shot.Empty()) {
        return 0.0;
    }
    std::map<std::uint32_t, long> counts;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        // Packs the three bytes into one key of 24 bits, so that each colour has exactly one
        // counter.
        ++counts[(std::uint32_t(shot.rgb[i]) << 16) | (std::uint32_t(shot.rgb[i + 1]) << 8) | shot.rgb[i + 2]];
    }
    long best = 0;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, count);
    }
    return static_cast<double>(best) / (static_cast<double>(shot.width) * shot.height);
}

// An empty variable counts as unset. An error while creating the folder is not reported here; it
// shows when SavePng cannot open its file.
std::string ScreensFolder()
{
    const char* env = std::getenv("QL_TEST_SCREENS");
    fs::path folder = fs::path(env && *env ? env : QL_TEST_SCREENS_DEFAULT) / "desktop";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

// Returns the path of the written file, or an empty string for an empty shot or any failure. A
// file of the same name is overwritten.
std::string SavePng(const Shot& shot, const std::string& name)
{
    if (shot.Empty()) {
        return {};
    }
    const std::string path = (fs::path(ScreensFolder()) / (name + ".png")).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return {};
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any call below
    // continues in this branch, which frees the structures and closes the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return {};
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A low level trades somewhat larger files for less time spent on each picture.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < shot.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(shot.Pixel(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

// ---- the session ----

Session::Session() : Session(kScreenWidth, kScreenHeight) {}

// Nothing is thrown on failure: ready_ stays false, error_ says why, and StartViewer then refuses
// to start anything.
Session::Session(int screenWidth, int screenHeight) : screenWidth_(screenWidth), screenHeight_(screenHeight)
{
    // mkdtemp writes the chosen name over the X characters, so this must be an array of its own
    // and not a pointer to a literal.
    char pattern[] = "/tmp/ql-desktop-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "cannot create a temporary folder";
        return;
    }
    temp_ = pattern;
    // The window manager needs the display number that StartServer finds, and the short circuit
    // keeps it from starting without a server.
    ready_ = StartServer() && StartWindowManager();
}

Session::~Session()
{
    // The program is stopped before its log is read, so that what it writes while it ends is
    // included.
    Stop(viewer_, 3000);
    // A program built with ThreadSanitizer writes each race it sees to its
    // log as it sees it (and goes on): any such report fails the scenario.
    if (!viewerLog_.empty()) {
        std::ifstream log(viewerLog_);
        const std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        const auto report = all.find("WARNING: ThreadSanitizer:");
        if (report != std::string::npos) {
            ADD_FAILURE() << "the program's ThreadSanitizer reported:\n" << all.substr(report, 12000);
        }
    }
    // The connection is closed while the server still runs. Xlib treats a lost connection as fatal
    // and would end the whole test process at the next call on it.
    if (dpy_) {
        XCloseDisplay(D(dpy_));
        dpy_ = nullptr;
    }
    Stop(wm_, 2000);
    Stop(server_, 3000);
    if (!temp_.empty()) {
        std::error_code ec;
        // A folder a test made unreadable must not stop the clean-up.
        for (auto it = fs::recursive_directory_iterator(temp_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator enters a folder only when it is incremented, so granting the rights
            // here comes in time for reading the folder's contents.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(temp_, ec);
    }
}

// Starts argv[0] with this process's environment changed by env: "NAME=value" sets or replaces a
// variable. Output and errors go to logPath, input is empty, and keepFd is the one extra
// descriptor the child inherits (-1 for none). Returns the child's pid, or -1 when fork fails; a
// failed exec shows only later, as the child's exit code.
pid_t Session::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& logPath, int keepFd, const std::string& workDir)
{
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& over : env) {
            if (over.substr(0, over.find('=')) == key) {
                replaced = true;
            }
        }
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    for (const std::string& over : env) {
        if (over.find('=') != std::string::npos && over.back() != '=') {
            environment.push_back(over);  // "NAME=" removes the variable
        }
    }
    // These arrays only point into the strings of argv and environment, so both must stay
    // unchanged from here until the exec. That is why the pointers are collected after the
    // environment is complete.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    // Opened close-on-exec so that the descriptor itself does not leak into the child; the copies
    // dup2 makes as 1 and 2 do not carry that flag. Append mode keeps the log of an earlier start.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);

    // The server, the window manager and the program end with the test
    // process however it ends (a time-out's kill included), so that none is
    // left running beside the next tests.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between the fork and the prctl call, the death signal would never
        // arrive. The child notices this by its changed parent and leaves.
        if (getppid() != parent) {
            _exit(125);
        }
        // The child leads its own process group, so Stop can signal it together with whatever it
        // starts.
        setpgid(0, 0);
        if (devnull >= 0) {
            dup2(devnull, 0);
        }
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (keepFd >= 0) {
            // Clearing the flag after the fork touches only the child's descriptor table, so the
            // parent's copy stays close-on-exec and other children do not inherit it.
            fcntl(keepFd, F_SETFD, 0);
        }
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        execve(args[0], args.data(), envp.data());
        // Reached only when execve failed. As in a shell, 127 stands for a program that could not
        // be run; 126 above is a working folder that could not be entered.
        _exit(127);
    }
    if (pid > 0) {
        // Parent and child both set the group, because either may run first after the fork.
        // Without this call an early Stop could signal a group that does not exist yet.
        setpgid(pid, pid);
    }
    if (log >= 0) {
        close(log);
    }
    if (devnull >= 0) {
        close(devnull);
    }
    return pid;
}

// Ends the process and its group: a polite SIGTERM, up to graceMs of polling, then SIGKILL. The
// child is reaped and pid becomes -1, so a second call does nothing.
void Session::Stop(pid_t& pid, int graceMs)
{
    if (pid <= 0) {
        return;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        // The argument is a reference, so its address tells whether this is the viewer. Only an
        // end that came before Stop is stored as its exit code; one caused by the signals below is
        // not. A death by signal 11 is stored as 139.
        if (&pid == &viewer_ && !viewerExit_) {
            viewerExit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        kill(-pid, SIGKILL);  // what the process left behind in its group
        pid = -1;
        return;
    }
    kill(-pid, SIGTERM);
    const auto start = Clock::now();
    while (ElapsedMs(start) < graceMs) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            kill(-pid, SIGKILL);
            pid = -1;
            return;
        }
        Pause(20);
    }
    kill(-pid, SIGKILL);
    // This wait may block, but SIGKILL cannot be ignored. Without it the child would remain as a
    // zombie.
    waitpid(pid, &status, 0);
    pid = -1;
}

// Starts Xvfb, learns its display number through a pipe and opens the connection that the other
// methods share. Each failure leaves its reason in error_.
bool Session::StartServer()
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        error_ = "Xvfb is not installed (Debian package xvfb; scripts/install-deps.sh installs it)";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    // -displayfd: the server picks a free display itself and writes its number.
    server_ = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                     std::to_string(screenWidth_) + "x" + std::to_string(screenHeight_) + "x24", "-nolisten", "tcp",
                     "-noreset", "+extension", "XTEST"},
                    {}, temp_ + "/xvfb.log", fds[1]);
    // The parent gives up its writing end so that the server holds the only one. If the server
    // dies, the read below then sees the end of the pipe at once and does not wait out the 20
    // seconds.
    close(fds[1]);
    std::string number;
    const auto start = Clock::now();
    while (ElapsedMs(start) < 20000) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            // The number can arrive in pieces, so the bytes are collected until the newline shows
            // that it is complete: "1" followed by "04\n" is display 104.
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        std::ifstream log(temp_ + "/xvfb.log");
        std::stringstream text;
        text << log.rdbuf();
        error_ = "Xvfb did not start: " + text.str();
        return false;
    }
    display_ = std::stoi(number);
    // This handler holds for the whole process. Xlib's default one would end the test when a
    // window disappears between two requests.
    XSetErrorHandler(IgnoreXErrors);
    const std::string name = ":" + std::to_string(display_);
    dpy_ = XOpenDisplay(name.c_str());
    if (!dpy_) {
        error_ = "cannot open the X display " + name;
        return false;
    }
    root_ = DefaultRootWindow(D(dpy_));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(D(dpy_), &event, &error, &major, &minor)) {
        error_ = "the X server lacks the XTEST extension";
        return false;
    }
    // Lets this connection carry on while another client grabs the server; otherwise input and
    // queries would wait until the grab ends.
    XTestGrabControl(D(dpy_), True);
    return true;
}

bool Session::WindowManagerRunning()
{
    // EWMH: the root names a check window that names itself.
    const auto fromRoot = WindowListProperty(D(dpy_), root_, "_NET_SUPPORTING_WM_CHECK");
    if (fromRoot.empty()) {
        return false;
    }
    const auto fromCheck = WindowListProperty(D(dpy_), fromRoot.front(), "_NET_SUPPORTING_WM_CHECK");
    // Comparing both answers rules out a leftover property on the root: once the window manager
    // has gone, its check window no longer answers with its own id.
    return !fromCheck.empty() && fromCheck.front() == fromRoot.front();
}

bool Session::StartWindowManager()
{
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) {
        error_ = "openbox is not installed (Debian package openbox; scripts/install-deps.sh installs it)";
        return false;
    }
    const std::string config = temp_ + "/openbox-rc.xml";
    std::ofstream(config) << kOpenboxConfig;
    // Separate configuration and cache folders keep the settings of the user who runs the tests
    // from changing how windows behave.
    fs::create_directories(temp_ + "/wm-config");
    fs::create_directories(temp_ + "/wm-cache");
    wm_ = Spawn({openbox, "--config-file", config, "--sm-disable"},
                {"DISPLAY=:" + std::to_string(display_), "XDG_CONFIG_HOME=" + temp_ + "/wm-config",
                 "XDG_CACHE_HOME=" + temp_ + "/wm-cache", "DESKTOP_SESSION=", "SESSION_MANAGER="},
                temp_ + "/openbox.log");
    // Spawn returns before openbox manages anything. Windows mapped earlier might get no frame or
    // focus, so the session is ready only after this check succeeds.
    if (!WaitUntil([this] { return WindowManagerRunning(); }, 20000, 50)) {
        std::ifstream log(temp_ + "/openbox.log");
        std::stringstream text;
        text << log.rdbuf();
        error_ = "openbox did not take over the display: " + text.str();
        return false;
    }
    return true;
}

// Starts the program with fresh folders of its own below temp_, so that nothing is read from or
// written to the user's settings. An instance that still runs is stopped first, so there is one
// viewer per session.
bool Session::StartViewer(const std::vector<std::string>& arguments)
{
    if (!ready_) {
        return false;
    }
    Stop(viewer_, 2000);
    // Cleared after Stop, because Stop may just have stored the exit code of the previous
    // instance.
    viewerExit_.reset();
    viewerLog_ = temp_ + "/viewer.log";
    for (const char* sub : {"/viewer-config", "/viewer-xdg-config", "/viewer-xdg-cache", "/viewer-runtime"}) {
        fs::create_directories(temp_ + sub);
    }
    // The XDG rules want a runtime folder that its owner alone can access, whatever the umask left
    // on it.
    fs::permissions(temp_ + "/viewer-runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> argv{QL_VIEWER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    viewer_ = Spawn(argv,
                    {"DISPLAY=:" + std::to_string(display_), "QT_QPA_PLATFORM=xcb",
                     "QUENTARLITE_CONFIG_DIR=" + temp_ + "/viewer-config",
                     "XDG_CONFIG_HOME=" + temp_ + "/viewer-xdg-config",
                     "XDG_CACHE_HOME=" + temp_ + "/viewer-xdg-cache", "XDG_RUNTIME_DIR=" + temp_ + "/viewer-runtime",
                     "QUENTARLITE_SCREENSHOT=", "QT_ACCESSIBILITY=0", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=",
                     // No session bus: a definite address that refuses at
                     // once. Without one the bus library would start a
                     // helper by fork from the program's threads, and under
                     // AddressSanitizer that child can hang before its exec
                     // (an allocator lock held at the fork), leaving the
                     // program blocked at start-up for good.
                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + temp_ + "/viewer-runtime/no-session-bus",
                     // The print dialog puts a file name without a folder
                     // in the home folder.
                     "HOME=" + temp_},
                    viewerLog_, -1, temp_);
    // True says only that the fork worked. A program that cannot be executed shows up through
    // WaitViewerExit with code 127.
    return viewer_ > 0;
}

// One look without waiting. It also reaps a program that has ended and so stores its exit code for
// ViewerState.
bool Session::ViewerRunning() { return !WaitViewerExit(0); }

std::optional<int> Session::WaitViewerExit(int timeoutMs, std::source_location where)
{
    WaitTrace trace("viewer exit", where);
    // A process can be reaped only once, so its code is kept and later calls answer from it.
    if (viewerExit_) {
        return viewerExit_;
    }
    if (viewer_ <= 0) {
        return std::nullopt;
    }
    const auto start = Clock::now();
    // The body runs before the time is tested, so a timeout of 0 still makes one check, without a
    // pause.
    do {
        int status = 0;
        if (waitpid(viewer_, &status, WNOHANG) == viewer_) {
            viewerExit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            kill(-viewer_, SIGKILL);
            viewer_ = -1;
            return viewerExit_;
        }
        if (timeoutMs > 0) {
            Pause(30);
        }
    } while (ElapsedMs(start) < timeoutMs);
    trace.Met(false);
    return std::nullopt;
}

// Gives the end of the log, at most the last 6000 characters, since messages about a failure tend
// to stand last. The leading dots show that it was cut.
std::string Session::ViewerLog() const
{
    std::ifstream log(viewerLog_);
    std::stringstream text;
    text << log.rdbuf();
    std::string all = text.str();
    return all.size() > 6000 ? "..." + all.substr(all.size() - 6000) : all;
}

// Describes the process for a failure message: its exit code if it ended, else its state, CPU time
// and threads from /proc. This helps to tell a program that hangs from one that is merely slow.
std::string Session::ViewerState() const
{
    if (viewerExit_) {
        return "the program ended with code " + std::to_string(*viewerExit_);
    }
    if (viewer_ <= 0) {
        return "the program is not running";
    }
    const std::string proc = "/proc/" + std::to_string(viewer_);
    std::ifstream statFile(proc + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain spaces and parentheses, so the
    // search for its end starts from the back.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return "the program's process " + std::to_string(viewer_) + " is gone";
    }
    // Fields after the command's closing parenthesis, from the state (3rd).
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string word; fields >> word;) {
        f.push_back(word);
    }
    std::ostringstream out;
    // Field n of the stat line is f[n - 3]: user time (14) is f[11], system time (15) is f[12] and
    // the number of threads (20) is f[17]. Times are in clock ticks, so 250 ticks at 100 per
    // second are 2.5 s.
    if (f.size() > 17) {
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        out << "the program's process " << viewer_ << ": state " << f[0] << ", "
            << (std::stod(f[11]) + std::stod(f[12])) / tick << " s of CPU, " << f[17] << " threads";
    }
    std::ifstream wchan(proc + "/wchan");
    std::string where;
    std::getline(wchan, where);
    // The kernel writes "0" when the thread is not sleeping in a kernel function, so there is
    // nothing to add.
    if (!where.empty() && where != "0") {
        out << ", sleeping in " << where;
    }
    return out.str();
}

// ---- windows ----

std::string Session::TitleOf(unsigned long window)
{
    // Asks for the UTF-8 title first and falls back to the older WM_NAME when that one is missing
    // or empty. A window without either gives an empty string.
    Display* dpy = D(dpy_);
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) {
            return title;
        }
    }
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Gives the client area in screen coordinates, without the frame, or nothing when the window has
// vanished.
std::optional<Rect> Session::Geometry(unsigned long window)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(D(dpy_), window, &a)) {
        return std::nullopt;
    }
    int x = 0, y = 0;
    ::Window child = 0;
    // The position in the attributes is relative to the parent, which for a managed window is its
    // frame. Translating the corner (0,0) to the root gives the place on the screen.
    if (!XTranslateCoordinates(D(dpy_), window, root_, 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return Rect{x, y, a.width, a.height};
}

std::optional<Rect> Session::FrameGeometry(unsigned long window)
{
    // The window manager reparents a client into its frame: the ancestor
    // that is a child of the root is what shows on the screen.
    ::Window at = window;
    // The limit keeps the walk finite even if the tree changes while it is being climbed; normal
    // windows need only a few steps.
    for (int depth = 0; depth < 16; ++depth) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(D(dpy_), at, &rootReturn, &parent, &children, &count)) {
            return std::nullopt;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root_ || parent == 0) {
            break;
        }
        at = parent;
    }
    return Geometry(at);
}

// Lists the windows the window manager looks after, in the order it reports them. Minimized
// windows are left out, because they are not viewable.
std::vector<Window> Session::Clients()
{
    std::vector<Window> out;
    for (unsigned long id : WindowListProperty(D(dpy_), root_, "_NET_CLIENT_LIST")) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(D(dpy_), id, &a) || a.map_state != IsViewable) {
            continue;
        }
        if (auto g = Geometry(id)) {
            out.push_back({id, TitleOf(id), *g, false});
        }
    }
    return out;
}

// Menus, tooltips and similar windows set override_redirect and bypass the window manager, so they
// are missing from its client list and are looked for directly below the root.
std::vector<Window> Session::Popups()
{
    std::vector<Window> out;
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(D(dpy_), root_, &rootReturn, &parent, &children, &count)) {
        return out;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(D(dpy_), children[i], &a) && a.map_state == IsViewable && a.override_redirect) {
            // The attributes can be used as they are here, because the parent is the root and its
            // coordinates are those of the screen.
            out.push_back({children[i], TitleOf(children[i]), Rect{a.x, a.y, a.width, a.height}, true});
        }
    }
    if (children) {
        XFree(children);
    }
    return out;
}

// Walks the whole tree and not just the client list, so popups and child windows with a title are
// found too. The order follows the walk and says nothing about stacking.
std::vector<Window> Session::FindWindows(const std::string& title, Match match)
{
    std::vector<Window> out;
    std::vector<::Window> pending{root_};
    while (!pending.empty()) {
        const ::Window w = pending.back();
        pending.pop_back();
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(D(dpy_), w, &rootReturn, &parent, &children, &count)) {
            continue;
        }
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(D(dpy_), children[i], &a) || a.map_state != IsViewable) {
                // Skipping the window also skips everything below it, which loses nothing:
                // children of an unmapped window cannot be viewable.
                continue;
            }
            pending.push_back(children[i]);
            const std::string name = TitleOf(children[i]);
            const bool hit = match == Match::Exact ? name == title : name.find(title) != std::string::npos;
            // Windows without a title never count. In the substring mode an empty search text
            // would otherwise match each of them.
            if (hit && !name.empty()) {
                if (auto g = Geometry(children[i])) {
                    out.push_back({children[i], name, *g, a.override_redirect != 0});
                }
            }
        }
        if (children) {
            XFree(children);
        }
    }
    return out;
}

std::optional<Window> Session::FindWindow(const std::string& title, Match match)
{
    auto all = FindWindows(title, match);
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

std::optional<Window> Session::WaitForWindow(const std::string& title, int timeoutMs, Match match,
                                             std::source_location where)
{
    WaitTrace trace("window", where);
    std::optional<Window> found;
    // The condition stores what it found, so the window that ended the wait is the one examined
    // below.
    if (!trace.Met(WaitUntil([&] { return (found = FindWindow(title, match)).has_value(); }, timeoutMs, 50))) {
        return found;
    }
    // The window manager may still place, size or maximize a window after it
    // is mapped: hand out the geometry once it has stayed the same for a
    // while, or once it stayed the same while the desktop was idle (the
    // window manager and the program have nothing left to do about it).
    const auto start = std::chrono::steady_clock::now();
    // The time to settle is kept between 2 and 10 seconds: a timeout of 500 ms gives 2 s and one
    // of 30 s gives 10 s. It is added to the search, so the call can take longer than timeoutMs.
    const auto settleLimit = std::chrono::milliseconds(std::max(2000, std::min(timeoutMs, 10000)));
    Rect last = found->geometry;
    auto sameSince = start;
    const auto same = [](const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    while (std::chrono::steady_clock::now() - start < settleLimit) {
        Pause(50);
        const auto now = Geometry(found->id);
        // When the window closes while it settles, it is still returned, with the last geometry
        // that was seen.
        if (!now) break;
        if (!same(*now, last)) {
            last = *now;
            sameSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - sameSince >= std::chrono::milliseconds(400)) {
            break;
        } else if (DesktopIdle(150)) {
            // The idle check itself takes time, so the geometry is read once more; a move during
            // the check restarts the quiet time.
            const auto after = Geometry(found->id);
            if (!after) break;
            if (same(*after, last)) {
                break;
            }
            last = *after;
            sameSince = std::chrono::steady_clock::now();
        }
    }
    found->geometry = last;
    return found;
}

// A window that was only hidden or minimized counts as gone too, since FindWindow sees viewable
// windows only.
bool Session::WaitWindowGone(const std::string& title, int timeoutMs, Match match, std::source_location where)
{
    WaitTrace trace("window gone", where);
    return trace.Met(WaitUntil([&] { return !FindWindow(title, match); }, timeoutMs, 50));
}

// The id of the window that has the focus according to the window manager, or 0 when it names
// none.
unsigned long Session::ActiveWindow()
{
    const auto ids = WindowListProperty(D(dpy_), root_, "_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : ids.front();
}

std::string Session::WindowType(unsigned long window)
{
    Display* dpy = D(dpy_);
    Atom property = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(dpy, window, property, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (count > 0) {
            // A window may list several types in order of preference; only the first is used.
            if (char* text = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[0])) {
                name = text;
                XFree(text);
            }
        }
        XFree(data);
    }
    const std::string prefix = "_NET_WM_WINDOW_TYPE_";
    // Shortens "_NET_WM_WINDOW_TYPE_DIALOG" to "DIALOG". A name without the prefix is returned
    // whole, and a window without a type gives an empty string.
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

// Meant for a list taken with Clients before an action. Windows are compared by id, so one that
// merely changed its title or place is not new.
std::vector<Window> Session::NewClients(const std::vector<Window>& before)
{
    std::vector<Window> out;
    for (const Window& w : Clients()) {
        if (std::none_of(before.begin(), before.end(), [&](const Window& b) { return b.id == w.id; })) {
            out.push_back(w);
        }
    }
    return out;
}

// Makes the test the owner of the clipboard. When the program later copies something it takes the
// ownership over, and HoldsClipboard turning false is the sign of that.
void Session::TakeClipboard()
{
    Display* dpy = D(dpy_);
    if (!clipboardWindow_) {
        // A selection must belong to a window. This one is never mapped, so it does not appear on
        // the screen, and it is kept for later calls.
        clipboardWindow_ = XCreateSimpleWindow(dpy, root_, 0, 0, 1, 1, 0, 0, 0);
    }
    XSetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False), clipboardWindow_, CurrentTime);
    Sync();
}

bool Session::HoldsClipboard()
{
    Display* dpy = D(dpy_);
    return clipboardWindow_ && XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)) == clipboardWindow_;
}

std::optional<std::string> Session::ClipboardText(int timeoutMs)
{
    Display* dpy = D(dpy_);
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const ::Window owner = XGetSelectionOwner(dpy, clipboard);
    // With the test itself as the owner there is no text to fetch: nothing here answers requests
    // for the selection, so asking would only run into the timeout.
    if (owner == None || (clipboardWindow_ && owner == clipboardWindow_)) {
        return std::nullopt;
    }
    if (!clipboardWindow_) {
        clipboardWindow_ = XCreateSimpleWindow(dpy, root_, 0, 0, 1, 1, 0, 0, 0);
    }
    const Atom property = XInternAtom(dpy, "QL_DESKTOP_CLIPBOARD", False);
    // Removes the answer to an earlier request, so that what is read below can only come from this
    // one.
    XDeleteProperty(dpy, clipboardWindow_, property);
    XConvertSelection(dpy, clipboard, XInternAtom(dpy, "UTF8_STRING", False), property, clipboardWindow_,
                      CurrentTime);
    XFlush(dpy);
    XEvent event;
    const auto start = Clock::now();
    // The owner answers in its own time by writing the property and sending this event. Polling
    // instead of blocking keeps the deadline in force if the owner hangs.
    while (!XCheckTypedWindowEvent(dpy, clipboardWindow_, SelectionNotify, &event)) {
        if (ElapsedMs(start) >= timeoutMs) {
            return std::nullopt;
        }
        Pause(20);
    }
    // The owner refuses the conversion in this way, for example when it holds a picture and no
    // text.
    if (event.xselection.property == None) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The length is counted in units of 4 bytes, so up to 4 MiB are read. The True deletes the
    // property once it has been read to its end.
    if (XGetWindowProperty(dpy, clipboardWindow_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &left, &data) != Success) {
        return std::nullopt;
    }
    std::string text = data && format == 8 ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
    if (data) {
        XFree(data);
    }
    return text;
}

// The condition is tested before the time, so it runs at least once even with a timeout of 0, and
// once more after the last pause. It should be cheap and repeatable, and its own run time can
// carry the wait past the deadline.
bool Session::WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs,
                        std::source_location where)
{
    WaitTrace trace("until", where);
    const auto start = Clock::now();
    while (true) {
        if (condition()) {
            return true;
        }
        if (ElapsedMs(start) >= timeoutMs) {
            return trace.Met(false);
        }
        Pause(pollMs);
    }
}

void Session::Pause(int ms, std::source_location where)
{
    WaitTrace trace("pause", where);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// Whether a thread of the process runs, waits for a processor or waits on
// the disk (states R and D of /proc/PID/task/TID/stat); false for a process
// that is gone.
bool ProcessBusy(pid_t pid)
{
    if (pid <= 0) {
        return false;
    }
    std::error_code ec;
    // Threads come and go during the walk. With the error code a vanished folder ends the loop
    // instead of throwing.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::ifstream statFile(it->path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        // The state letter follows the closing parenthesis and one space. A file that could not be
        // read has no parenthesis and is passed over.
        if (close != std::string::npos && close + 2 < stat.size()) {
            const char state = stat[close + 2];
            if (state == 'R' || state == 'D') {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Samples the program, the server and the window manager about every 10 ms for quietMs and gives
// up at the first busy sample. It does not wait for idleness; WaitDesktopIdle repeats it for that.
bool Session::DesktopIdle(int quietMs)
{
    const auto start = Clock::now();
    do {
        if (ProcessBusy(viewer_) || ProcessBusy(server_) || ProcessBusy(wm_)) {
            return false;
        }
        Pause(10);
    } while (ElapsedMs(start) < quietMs);
    return true;
}

bool Session::WaitDesktopIdle(int quietMs, int timeoutMs, std::source_location where)
{
    WaitTrace trace("desktop idle", where);
    // Requests still queued on this side would make the desktop look idle before it has even seen
    // them.
    Sync();
    return trace.Met(WaitUntil([&] { return DesktopIdle(quietMs); }, timeoutMs, 10));
}

bool Session::WaitInputTaken(int minMs, int quietMs, int timeoutMs, std::source_location where)
{
    WaitTrace trace("input taken", where);
    const auto start = Clock::now();
    const bool idle = WaitDesktopIdle(quietMs, timeoutMs);
    // Tops the wait up to minMs: if the desktop was idle after 70 ms and minMs is 120, another 50
    // ms follow. This covers a program that has not yet woken up for the input when the first
    // samples are taken.
    const int left = minMs - ElapsedMs(start);
    if (left > 0) {
        Pause(left);
    }
    return trace.Met(idle);
}

// WaitUntil in the form of a test assertion: a failure tells what was awaited, what was seen
// instead and which windows were open. The function seen runs only on failure and may be empty.
testing::AssertionResult Session::Await(const std::string& what, const std::function<bool()>& condition,
                                        const std::function<std::string()>& seen, int timeoutMs, int pollMs,
                                        std::source_location where)
{
    WaitTrace trace("await", where);
    const auto start = Clock::now();
    if (trace.Met(WaitUntil(condition, timeoutMs, pollMs))) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure();
    failure << "waited " << ElapsedMs(start) / 1000.0 << " s for " << what;
    if (seen) {
        failure << "; seen: " << seen();
    }
    failure << "\n" << ScreenReport();
    return failure;
}

// Waits until the area shows what is wanted and has also stood still for quietMs. The caller's
// shot is left holding the last picture, on failure too, so that it can be saved or examined.
testing::AssertionResult Session::AwaitPicture(const std::string& what, const Rect& area,
                                               const std::function<bool(const Shot&)>& reached, Shot& shot,
                                               int quietMs, int timeoutMs, std::source_location where)
{
    WaitTrace trace("await picture", where);
    const auto start = Clock::now();
    shot = Grab(area);
    auto quietSince = Clock::now();
    bool met = reached(shot);
    while (true) {
        // Both conditions must hold for the same picture. With quietMs at 300 and a last change
        // after 500 ms, success comes at about 800 ms at the earliest.
        if (met && ElapsedMs(quietSince) >= quietMs) {
            return testing::AssertionSuccess();
        }
        if (ElapsedMs(start) >= timeoutMs) {
            break;
        }
        Pause(50);
        Shot now = Grab(area);
        // The test function runs again only for a new picture, since the same pixels would give
        // the same answer.
        if (!Equal(now, shot)) {
            shot = std::move(now);
            quietSince = Clock::now();
            met = reached(shot);
        }
    }
    trace.Met(false);
    auto failure = testing::AssertionFailure();
    failure << "waited " << ElapsedMs(start) / 1000.0 << " s for " << what << " in " << area.x << "," << area.y
            << " " << area.w << "x" << area.h << "; seen: "
            << (met ? "it, but the picture still changed" : "a picture without it") << " (mean grey "
            << MeanGray(shot) << ", " << UniformShare(shot) << " of it one colour)\n"
            << ScreenReport();
    return failure;
}

// Lists managed windows and popups for failure messages and marks the active one. It queries the
// server afresh, so it shows the state after the wait ended.
std::string Session::ScreenReport()
{
    std::ostringstream out;
    out << "windows on the screen:";
    for (const Window& w : Clients()) {
        out << "\n  \"" << w.title << "\" " << WindowType(w.id) << " at " << w.geometry.x << "," << w.geometry.y << " "
            << w.geometry.w << "x" << w.geometry.h << (w.id == ActiveWindow() ? " (active)" : "");
    }
    for (const Window& w : Popups()) {
        out << "\n  popup \"" << w.title << "\" at " << w.geometry.x << "," << w.geometry.y << " " << w.geometry.w << "x"
            << w.geometry.h;
    }
    return out.str();
}

// ---- input ----

void Session::Sync()
{
    if (dpy_) {
        // Waits until the server has processed what was sent. The False keeps events that are
        // already queued, such as an answer about the clipboard.
        XSync(D(dpy_), False);
    }
}

void Session::Move(Point p)
{
    // The -1 means the screen the pointer is on; the coordinates are those of the root window.
    XTestFakeMotionEvent(D(dpy_), -1, p.x, p.y, CurrentTime);
    Sync();
}

// Leaves the button down until Release is called with the same number, so a caller can act in
// between, as Drag does.
void Session::Press(int button)
{
    XTestFakeButtonEvent(D(dpy_), static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}

void Session::Release(int button)
{
    XTestFakeButtonEvent(D(dpy_), static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void Session::Click(Point p, int button)
{
    // The press goes once the program has taken the move (the pointer is
    // over what it points at) and has ended the work before it (a window
    // still being placed, laid out or painted).
    Move(p);
    // At least 120 ms pass, and up to 20 s if the program is busy. The result is not used: after
    // the deadline the click is sent anyway.
    WaitInputTaken(120, 100, 20000);
    Press(button);
    Pause(30);
    Release(button);
}

void Session::DoubleClick(Point p, int button)
{
    Move(p);
    WaitInputTaken(120, 100, 20000);
    Press(button);
    // The presses follow each other after about 20 + 60 = 80 ms, well within the 300 ms that the
    // openbox configuration allows for a double click.
    Pause(20);
    Release(button);
    Pause(60);
    Press(button);
    Pause(20);
    Release(button);
}

void Session::Drag(Point from, Point to, int button, int steps)
{
    Move(from);
    Pause(40);
    Press(button);
    Pause(40);
    // At least one step, because the loop divides by this number and must reach the end point.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start, so rounding does not add up: from 0 to 100 in 3
        // steps gives 33, 66 and 100. The steps in between let the program see a movement and not
        // a jump.
        Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Pause(15);
    }
    Pause(40);
    Release(button);
}

void Session::Wheel(Point p, int clicks, const std::vector<std::string>& modifiers)
{
    Display* dpy = D(dpy_);
    std::vector<KeyCode> held;
    for (const std::string& m : modifiers) {
        // Modifier names other than these three are ignored without a message.
        const KeySym sym = m == "ctrl" ? XK_Control_L : m == "shift" ? XK_Shift_L : m == "alt" ? XK_Alt_L : NoSymbol;
        if (sym != NoSymbol) {
            held.push_back(XKeysymToKeycode(dpy, sym));
        }
    }
    Move(p);
    Pause(30);
    for (KeyCode m : held) {
        XTestFakeKeyEvent(dpy, m, True, CurrentTime);
    }
    Sync();
    // X reports the wheel as buttons: 4 is up and 5 is down. Positive clicks therefore scroll up,
    // and 0 sends none.
    const int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        Press(button);
        Release(button);
        Pause(40);
    }
    // Released in reverse order, as fingers would leave the keys. A modifier left down would alter
    // all later input of the session.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
    }
    Sync();
}

void Session::Key(unsigned long keysym, const std::vector<std::string>& modifiers)
{
    Display* dpy = D(dpy_);
    std::vector<KeyCode> held;
    for (const std::string& m : modifiers) {
        const KeySym sym = m == "ctrl" ? XK_Control_L : m == "shift" ? XK_Shift_L : m == "alt" ? XK_Alt_L : NoSymbol;
        if (sym != NoSymbol) {
            held.push_back(XKeysymToKeycode(dpy, sym));
        }
    }
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    // The keyboard layout has no key for this symbol, so nothing is sent and the call ends without
    // a message.
    if (code == 0) {
        return;
    }
    // A symbol on the key's second level (capitals, "+") needs Shift.
    if (XkbKeycodeToKeysym(dpy, code, 0, 0) != keysym && XkbKeycodeToKeysym(dpy, code, 0, 1) == keysym) {
        // For "A" the key's first level is "a" and its second is "A", so Shift is added. The
        // search below avoids pressing it twice when the caller has already asked for it.
        const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
        if (std::find(held.begin(), held.end(), shift) == held.end()) {
            held.push_back(shift);
        }
    }
    for (KeyCode m : held) {
        XTestFakeKeyEvent(dpy, m, True, CurrentTime);
    }
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    Sync();
    Pause(15);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
    }
    Sync();
    Pause(15);
}

void Session::Key(const std::string& keysymName, const std::vector<std::string>& modifiers)
{
    Key(XStringToKeysym(keysymName.c_str()), modifiers);
}

void Session::Type(const std::string& text)
{
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // For printable ASCII the key symbol has the same number as the character, so "a" (97) can
        // be passed on directly. A line feed has no such symbol and becomes the Return key.
        const KeySym sym = c == ' ' ? XK_space : c == '\n' ? XK_Return : static_cast<KeySym>(u);
        Key(sym);
    }
}

// ---- screen ----

Shot Session::Grab(const Rect& wanted)
{
    Shot shot;
    // The server refuses a rectangle that reaches beyond the screen, so it is clipped first. The
    // shot's area tells what was really taken; a rectangle wholly outside gives an empty shot.
    const Rect area = wanted.Intersect({0, 0, screenWidth_, screenHeight_});
    if (area.Empty()) {
        return shot;
    }
    XImage* image = XGetImage(D(dpy_), root_, area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    if (!image) {
        return shot;
    }
    shot.area = area;
    shot.width = area.w;
    shot.height = area.h;
    shot.rgb.resize(static_cast<std::size_t>(area.w) * area.h * 3);
    // Tests for the usual layout with 4 bytes per pixel in the order blue, green, red, unused,
    // which can be copied without a call per pixel. The pixel 0x112233 lies in memory as 33 22 11,
    // so red is at offset 2.
    const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < area.h; ++y) {
        std::uint8_t* out = shot.rgb.data() + 3 * static_cast<std::size_t>(y) * area.w;
        if (fast) {
            // Rows can be padded, so the start of each is computed from bytes_per_line and not
            // from the width.
            const auto* row = reinterpret_cast<const std::uint8_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < area.w; ++x) {
                out[3 * x] = row[4 * x + 2];
                out[3 * x + 1] = row[4 * x + 1];
                out[3 * x + 2] = row[4 * x];
            }
        } else {
            for (int x = 0; x < area.w; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                // The fixed shifts expect 8 bits per channel with red at the top, which fits the
                // 24-bit screen that StartServer asks for.
                out[3 * x] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
                out[3 * x + 1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
                out[3 * x + 2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
            }
        }
    }
    XDestroyImage(image);
    return shot;
}

// Reads the pointer image that the server shows now, with its hot spot and, if it has one, its
// name. Grab does not cover this, as XGetImage leaves the pointer out.
std::optional<PointerShape> Session::Pointer()
{
    if (!dpy_) {
        return std::nullopt;
    }
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(D(dpy_), &event, &error)) {
        return std::nullopt;
    }
    // The server answers a client by the version it announced.
    int major = 4;
    int minor = 0;
    // The call writes the server's version into both variables. Names of cursors came with version
    // 2, so an older server is turned down.
    if (!XFixesQueryVersion(D(dpy_), &major, &minor) || major < 2) {
        return std::nullopt;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(D(dpy_));
    if (!image) {
        return std::nullopt;
    }
    PointerShape shape;
    shape.width = image->width;
    shape.height = image->height;
    shape.xhot = image->xhot;
    shape.yhot = image->yhot;
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    shape.argb.reserve(count);
    // The pixels come as unsigned longs, 32 bits of ARGB in each.
    for (std::size_t i = 0; i < count; ++i) {
        shape.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    }
    if (image->name) {
        shape.name = image->name;
    }
    // Pixels and name lie in the same block as the structure, so this one call frees them all, and
    // both must be copied before it.
    XFree(image);
    return shape;
}

Shot Session::GrabScreen() { return Grab({0, 0, screenWidth_, screenHeight_}); }

// The picture is cut from the screen at the window's place, so windows lying above it are in it
// too. A window that has vanished gives an empty shot.
Shot Session::GrabWindow(unsigned long window)
{
    auto g = Geometry(window);
    return g ? Grab(*g) : Shot{};
}

Shot Session::WaitStable(const Rect& area, int quietMs, int timeoutMs, std::source_location where)
{
    WaitTrace trace("stable", where);
    // A picture that stays the same while the program still works (a
    // loader thread, a layout, a paint it has not come to yet on a busy
    // machine) is not the end of its drawing: first the desktop idle.
    // The region's quiet time counts from a picture taken before that wait:
    // the same picture after it, with the desktop idle in between, has not
    // changed for as long (the looks go on until quietMs have passed).
    Shot last = Grab(area);
    auto quietSince = Clock::now();
    // Not being idle in time is no failure here; the comparison of pictures below still decides.
    WaitDesktopIdle(200, std::min(timeoutMs, 60000));
    if (Shot now = Grab(area); !Equal(now, last)) {
        last = std::move(now);
        quietSince = Clock::now();
    }
    // The deadline starts only now, after the idle wait. With a timeout of 10 s the call can
    // therefore take about 20 s.
    const auto start = Clock::now();
    while (ElapsedMs(start) < timeoutMs) {
        Pause(50);
        Shot now = Grab(area);
        if (!Equal(now, last)) {
            last = std::move(now);
            quietSince = Clock::now();
        } else if (ElapsedMs(quietSince) >= quietMs) {
            return last;
        }
    }
    // The last picture is returned even when the region never came to rest; the caller learns of
    // it only through the printed note and the trace.
    trace.Met(false);
    std::printf("[ note     ] the region %d,%d %dx%d still changed after %.1f s\n", area.x, area.y, area.w, area.h,
                timeoutMs / 1000.0);
    return last;
}

// For input that may or may not have a visible effect: returns true as soon as more than minPixels
// differ, and false when the desktop has gone idle without that, so a missing effect need not cost
// the whole timeout.
bool Session::WaitChangeOrIdle(const Shot& before, long minPixels, int minMs, int idleMs, int timeoutMs,
                               std::source_location where)
{
    WaitTrace trace("change or idle", where);
    const auto start = Clock::now();
    const auto changed = [&] { return CountDifferent(Grab(before.area), before) > minPixels; };
    bool seen = false;
    WaitUntil(
        [&] {
            seen = changed();
            // The change may be painted while DesktopIdle is sampling, so the region is compared
            // once more before idle is accepted. If that finds a change, the condition is false
            // this time and the next poll ends the wait.
            return seen || (ElapsedMs(start) >= minMs && DesktopIdle(idleMs) && !(seen = changed()));
        },
        timeoutMs, 40);
    // The callback has stored the last comparison in seen, so a change takes precedence even if
    // the deadline passed at the same moment.
    trace.Outcome(seen ? "change" : ElapsedMs(start) >= timeoutMs ? "deadline" : "idle");
    return seen;
}

bool Session::WaitChange(const Shot& before, int timeoutMs, long minPixels, std::source_location where)
{
    WaitTrace trace("change", where);
    long changed = 0;
    // The count must exceed minPixels, so with 0 a single pixel is enough. The last count is kept
    // for the note below, which shows how near the region came.
    if (WaitUntil([&] { return (changed = CountDifferent(Grab(before.area), before)) > minPixels; }, timeoutMs, 50)) {
        return true;
    }
    std::printf("[ note     ] the region %d,%d %dx%d changed in %ld pixels within %.1f s (more than %ld waited for)\n",
                before.area.x, before.area.y, before.area.w, before.area.h, changed, timeoutMs / 1000.0, minPixels);
    return trace.Met(false);
}

}  // namespace desktop
