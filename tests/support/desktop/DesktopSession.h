// A private X desktop for acceptance tests that use the program as a user
// does: an Xvfb server on a free display, the openbox window manager on it,
// and the program started there on the xcb platform. The program is driven
// only through X input (XTest: pointer, buttons, wheel, keys) and judged only
// by what the screen shows (XGetImage) and by the window titles of the X tree.
// Every process the session starts is stopped (process group, wait) when the
// session ends, also when a test assertion leaves early.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include <sys/types.h>

namespace desktop {

struct Point {
    int x = 0;
    int y = 0;
};

// A rectangle in root (screen) coordinates.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    Point Center() const { return {x + w / 2, y + h / 2}; }
    bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect Inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    Rect Intersect(const Rect& o) const;
};

// An RGB picture of a screen region (3 bytes a pixel, rows top down).
struct Shot {
    Rect area;  // where on the screen it was taken
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    bool Empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* Pixel(int x, int y) const { return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x); }
    // The part of the shot inside r (root coordinates).
    Shot Crop(const Rect& r) const;
};

// Pixel statistics.
double MeanGray(const Shot& shot);
// Pixels whose channels differ by more than tolerance; a size mismatch counts every pixel.
long CountDifferent(const Shot& a, const Shot& b, int tolerance = 0);
bool Equal(const Shot& a, const Shot& b);
// Share of pixels that equal the most frequent colour (1.0 for a uniform region).
double UniformShare(const Shot& shot);

// Writes the shot as $QL_TEST_SCREENS/desktop/<name>.png (default
// <build>/test-screens/desktop); returns the path, empty on failure.
std::string SavePng(const Shot& shot, const std::string& name);
std::string ScreensFolder();

// The pointer's shape as the X server shows it (XFixes): its size, hot
// spot, ARGB pixels and the name the program gave it (often none).
struct PointerShape {
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::vector<std::uint32_t> argb;
    std::string name;
    bool operator==(const PointerShape& o) const
    {
        return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && argb == o.argb;
    }
};

struct Window {
    unsigned long id = 0;
    std::string title;
    Rect geometry;  // the client area in root coordinates
    bool overrideRedirect = false;
};

enum class Match { Exact, Contains };

class Session {
public:
    static constexpr int kScreenWidth = 1600;
    static constexpr int kScreenHeight = 1000;
    // How long a wait for a state the program is to reach may take (a window
    // or its title, a picture drawn to its end, the program's exit): what a
    // two-core machine at twice its load needs. A wait that is met returns
    // as soon as it is. Waits that make sure something does not happen, and
    // tries that are followed by another way, keep short times of their own.
    static constexpr int kPatienceMs = 180000;

    // Starts Xvfb and openbox; Ready() tells whether both run, Error() why not.
    Session();
    // The same on a screen of the given size.
    Session(int screenWidth, int screenHeight);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Ready() const { return ready_; }
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    const std::string& Error() const { return error_; }
    int DisplayNumber() const { return display_; }
    // A private temporary folder of this session (removed at its end).
    const std::string& TempFolder() const { return temp_; }

    // The program: started with the arguments on the xcb platform, with a
    // private configuration folder; its standard output and error go to a log.
    // The temporary folder is its home and working folder: a file name
    // without a folder, typed into one of its dialogs, names a file there.
    bool StartViewer(const std::vector<std::string>& arguments);
    bool ViewerRunning();
    // The exit code once the program ended within the time (nullopt: still runs).
    std::optional<int> WaitViewerExit(int timeoutMs, std::source_location where = std::source_location::current());
    std::string ViewerLog() const;
    // What the program's process is doing, for a wait that ran out: its
    // state, the CPU seconds it has used, its threads and where it sleeps.
    std::string ViewerState() const;

    // Windows: the window manager's clients and the viewable override-redirect
    // windows (menus, tooltips); titles from _NET_WM_NAME or WM_NAME.
    std::vector<Window> Clients();
    std::vector<Window> Popups();
    // Every viewable window of the tree whose title matches.
    std::vector<Window> FindWindows(const std::string& title, Match match = Match::Exact);
    std::optional<Window> FindWindow(const std::string& title, Match match = Match::Exact);
    std::optional<Window> WaitForWindow(const std::string& title, int timeoutMs, Match match = Match::Exact,
                                        std::source_location where = std::source_location::current());
    bool WaitWindowGone(const std::string& title, int timeoutMs, Match match = Match::Exact,
                        std::source_location where = std::source_location::current());
    std::optional<Rect> Geometry(unsigned long window);
    // The window with the window manager's frame around it (title bar, borders).
    std::optional<Rect> FrameGeometry(unsigned long window);
    // The window the window manager marks active (_NET_ACTIVE_WINDOW).
    unsigned long ActiveWindow();
    // The window's _NET_WM_WINDOW_TYPE without its prefix ("NORMAL", "DIALOG"...).
    std::string WindowType(unsigned long window);
    // New client windows: those of now that are not in before.
    std::vector<Window> NewClients(const std::vector<Window>& before);

    // The CLIPBOARD selection: the session takes it (so that a copy shows
    // as its loss) and tells whether it still holds it.
    void TakeClipboard();
    bool HoldsClipboard();
    // The CLIPBOARD's text as its owner hands it over (UTF8_STRING): none
    // when the session holds it itself, no one does or the owner does not
    // answer within timeoutMs: a field's text, or a message box's details,
    // after Ctrl+A and Ctrl+C.
    std::optional<std::string> ClipboardText(int timeoutMs = 10000);

    // Whether the desktop has taken every input sent so far and has nothing
    // left to do: no thread of the program, of the X server or of the
    // window manager runs or waits to run (nor waits on the disk) at any of
    // the looks taken over quietMs. An event the server has queued for the
    // program wakes it, so a program that has not yet read its input does
    // not look idle; neither does one still laying out or painting.
    bool DesktopIdle(int quietMs = 300);
    // Waits until DesktopIdle holds (false: the time ran out first).
    bool WaitDesktopIdle(int quietMs = 300, int timeoutMs = kPatienceMs, std::source_location where = std::source_location::current());
    // The same once the input sent last may have started work: at least
    // minMs have passed since now and the desktop is idle.
    bool WaitInputTaken(int minMs, int quietMs = 300, int timeoutMs = kPatienceMs, std::source_location where = std::source_location::current());

    // Polls the condition until it holds or the time is over.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 40, std::source_location where = std::source_location::current());
    // The same as a test result: on failure it says what was waited for
    // (what), how long, what seen() tells of the last look and which windows
    // the screen showed.
    testing::AssertionResult Await(const std::string& what, const std::function<bool()>& condition,
                                   const std::function<std::string()>& seen = {}, int timeoutMs = kPatienceMs,
                                   int pollMs = 50, std::source_location where = std::source_location::current());
    // Waits until the region's picture meets reached and has then stayed the
    // same for quietMs (the drawing that reached it has ended); shot is the
    // last picture taken, also when the wait fails.
    testing::AssertionResult AwaitPicture(const std::string& what, const Rect& area,
                                          const std::function<bool(const Shot&)>& reached, Shot& shot,
                                          int quietMs = 300, int timeoutMs = kPatienceMs,
                                          std::source_location where = std::source_location::current());
    // With QL_DESKTOP_TRACE set (to a number of milliseconds, default 250)
    // every wait above that lasts at least so long prints a line: when it
    // ended (seconds since the session began), how long it took, whether
    // its sign came or its time ran out, and where it was called.
    // The client windows and popups now on the screen, for failure texts.
    std::string ScreenReport();
    static void Pause(int ms, std::source_location where = std::source_location::current());

    // Pointer and keyboard through XTest.
    void Move(Point p);
    void Click(Point p, int button = 1);
    void DoubleClick(Point p, int button = 1);
    void Press(int button);
    void Release(int button);
    // Press at from, move in steps to to, release.
    void Drag(Point from, Point to, int button = 1, int steps = 12);
    // Wheel clicks at p: up (button 4) when clicks > 0, down (button 5)
    // otherwise, with the modifier keys ("shift", "ctrl", "alt") held.
    void Wheel(Point p, int clicks, const std::vector<std::string>& modifiers = {});
    // A key by keysym with modifiers: "ctrl", "shift", "alt" in any mix.
    void Key(unsigned long keysym, const std::vector<std::string>& modifiers = {});
    // A key named as by XStringToKeysym ("Return", "Escape", "a", "F4", "plus").
    void Key(const std::string& keysymName, const std::vector<std::string>& modifiers = {});
    void Type(const std::string& text);

    // The pointer's shape now (none when the server cannot tell).
    std::optional<PointerShape> Pointer();

    // Screen pictures.
    Shot Grab(const Rect& area);
    Shot GrabScreen();
    Shot GrabWindow(unsigned long window);
    // Waits until the desktop is idle (at most a minute) and then until the
    // region shows the same pixels for quietMs; returns the last shot (a
    // region still changing at the time's end is said on the test's
    // output).
    Shot WaitStable(const Rect& area, int quietMs = 250, int timeoutMs = kPatienceMs, std::source_location where = std::source_location::current());
    // Waits until the region differs from before (by more than minPixels).
    bool WaitChange(const Shot& before, int timeoutMs, long minPixels = 0, std::source_location where = std::source_location::current());
    // The same for a change that an input sent may or may not make: false
    // once at least minMs have passed and the desktop is idle (idleMs) with
    // the region still as before.
    bool WaitChangeOrIdle(const Shot& before, long minPixels = 0, int minMs = 0, int idleMs = 500,
                          int timeoutMs = kPatienceMs, std::source_location where = std::source_location::current());

private:
    int screenWidth_ = kScreenWidth;
    int screenHeight_ = kScreenHeight;
    bool StartServer();
    bool StartWindowManager();
    bool WindowManagerRunning();
    // workDir: the child's working directory (empty: this process's).
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& logPath, int keepFd = -1, const std::string& workDir = {});
    void Stop(pid_t& pid, int graceMs);
    void Sync();
    std::string TitleOf(unsigned long window);

    bool ready_ = false;
    std::string error_;
    std::string temp_;
    int display_ = -1;
    void* dpy_ = nullptr;  // Display*
    unsigned long root_ = 0;
    unsigned long clipboardWindow_ = 0;
    pid_t server_ = -1;
    pid_t wm_ = -1;
    pid_t viewer_ = -1;
    std::optional<int> viewerExit_;
    std::string viewerLog_;
};

}  // namespace desktop
