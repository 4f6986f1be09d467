// Every action of the built-in menus and toolbar, on an opened image, gives a
// visible result: the screen below the toolbar changes, a window or message
// comes up, or (for a mouse tool) a drag on the image then changes it. None
// does nothing.
//
// How the entries are found, as a user finds them:
// - menus: Alt and the menu's underlined letter opens it with its first
//   enabled entry highlighted; Down steps through the enabled entries (the
//   menu skips disabled ones) until the highlight comes back to the first.
//   Return triggers the highlighted entry or opens its submenu, which is
//   walked the same way. Entries are named from the captions below by their
//   row in the menu (rows are told apart in the menu's screenshot); an entry
//   the table does not know is named by its menu and row number.
// - toolbar: the pointer sweeps along the toolbar; an enabled button shows
//   its frame under the pointer, which gives its extent; it is clicked in
//   its middle.
// After each trigger new windows are closed (Escape, else Alt+F4). When an
// action ends the program or closes the image's window, the walk starts the
// program again on the same patient and image and goes on.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

using namespace desktop;

namespace {

struct TopMenu {
    const char* caption;
    const char* letter;  // the underlined letter
    std::vector<std::string> entries;  // the rows' captions, separators left out
};

// The menus of the main window with an image open, as they show.
const std::vector<TopMenu>& Menus()
{
    static const std::vector<TopMenu> menus = {
        {"File", "f", {"Open image", "Print", "Exit"}},
        {"Patient", "p", {"Open", "Info"}},
        {"Image", "i", {"Undo", "Info", "Notes", "Copy To Clipboard"}},
        {"View", "v", {"Show/hide graphics", "Image control", "Navigator"}},
        {"Diagnose", "d", {"Point", "Zoom", "Pan", "Noise Reduction", "Sharpening", "Restore original image"}},
        {"Graphics", "g", {"Delete selected", "Delete all"}},
        {"Measure", "m", {"Length"}},
        {"Window", "w", {"Cascade", "Tile", "Close all", "Minimize all", "the image's window"}},
        {"Help", "h", {"About"}},
    };
    return menus;
}

// Show/hide switches of graphic kinds that neither the built-in menus nor
// the sample images give a user: with no graphic of their kind on the image
// they only move their check mark. The walk still runs them (the program
// must survive them); they are reported apart and do not fail the walk.
bool HasNoGraphicOfItsKind(const std::string& name)
{
    static const char* const entries[] = {
        "View > Show/hide graphics > Show drawings", "View > Show/hide graphics > Show implants",
        "View > Show/hide graphics > Show markers",  "View > Show/hide graphics > Show isodensity",
        "View > Show/hide graphics > Show ROIs",
    };
    return std::find(std::begin(entries), std::end(entries), name) != std::end(entries);
}

// Submenus' captions by the path of their entry.
const std::map<std::string, std::vector<std::string>>& SubMenus()
{
    static const std::map<std::string, std::vector<std::string>> sub = {
        {"View > Show/hide graphics",
         {"Show drawings", "Show measurements", "Show implants", "Show markers", "Show isodensity", "Show ROIs",
          "Show all", "Hide all"}},
        {"Diagnose > Sharpening", {"Sharpen 1", "Sharpen 2", "Sharpen 3", "Sharpen 4", "Sharpen UM", "Sharpen pan"}},
        {"Image > Copy To Clipboard", {"Window", "Entire Image"}},
    };
    return sub;
}

// Entries that end the program or close the patient: skipped, so that the
// walk goes on with the image it opened.
const std::vector<std::string> kSkipped = {"File > Exit", "Patient > Close"};

// Entries that choose a mouse tool: their result shows when the mouse is
// dragged over the image afterwards.
const std::vector<std::string> kTools = {"Diagnose > Point", "Diagnose > Zoom", "Diagnose > Pan", "Measure > Length"};
// The toolbar's mouse tools.
const std::vector<std::string> kToolButtons = {"Point", "Zoom", "Pan", "Length"};

// ---- menu rows from a screenshot of the open menu ----

struct Row {
    int y0 = 0;
    int y1 = 0;  // exclusive
    double highlight = 0.0;  // share of its pixels in the highlight colour
};

// The highlight's colour: strongly coloured (the menu's own background,
// text, icons and the frames of checked entries are grey).
bool HighlightColour(const std::uint8_t* p)
{
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
}

// The entries of an open menu, told apart in its screenshot: runs of pixel
// rows with content (off the menu's light grey background, or highlighted),
// separated by plain rows; separators (thin lines) are no entries. Entries
// all have the height of the highlight bar: a run that joins several (the
// frames of checked entries' icons leave no plain row between them) is cut
// into entries of that height.
std::vector<Row> MenuRows(const Shot& menu)
{
    // The background: the most frequent light grey.
    std::map<std::uint32_t, long> counts;
    for (std::size_t i = 0; i + 2 < menu.rgb.size(); i += 3) {
        const std::uint8_t* p = &menu.rgb[i];
        if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 10 && std::min({p[0], p[1], p[2]}) > 180) {
            ++counts[(std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]];
        }
    }
    std::uint32_t bg = 0xefefef;
    long best = -1;
    for (const auto& [c, n] : counts) {
        if (n > best) {
            best = n;
            bg = c;
        }
    }
    const int br = bg >> 16, bgg = (bg >> 8) & 255, bb = bg & 255;
    const int inner = std::max(1, menu.width - 8);
    std::vector<int> content(static_cast<std::size_t>(menu.height), 0), lit(content.size(), 0);
    for (int y = 2; y + 2 < menu.height; ++y) {
        for (int x = 4; x + 4 < menu.width; ++x) {
            const std::uint8_t* p = menu.Pixel(x, y);
            const bool colour = HighlightColour(p);
            lit[static_cast<std::size_t>(y)] += colour;
            content[static_cast<std::size_t>(y)] +=
                colour || std::abs(p[0] - br) > 40 || std::abs(p[1] - bgg) > 40 || std::abs(p[2] - bb) > 40;
        }
    }
    // The entries' height: the highlight bar's (rows mostly highlighted).
    int itemHeight = 0;
    for (int y = 0, run = 0; y <= menu.height; ++y) {
        if (y < menu.height && lit[static_cast<std::size_t>(y)] * 2 > inner) {
            ++run;
        } else {
            itemHeight = std::max(itemHeight, run);
            run = 0;
        }
    }
    if (itemHeight < 8) {
        itemHeight = 22;
    }
    std::vector<std::pair<int, int>> runs;
    int start = -1, gap = 0;
    for (int y = 0; y <= menu.height; ++y) {
        const bool filled = y < menu.height && content[static_cast<std::size_t>(y)] > 0;
        if (filled) {
            if (start < 0) {
                start = y;
            }
            gap = 0;
        } else if (start >= 0 && (++gap > 2 || y == menu.height)) {
            const int endRow = y - gap + 1;
            if (endRow - start > 3) {
                runs.emplace_back(start, endRow);
            }
            start = -1;
            gap = 0;
        }
    }
    std::vector<Row> rows;
    for (const auto& [y0, y1] : runs) {
        const int n = std::max(1, static_cast<int>(static_cast<double>(y1 - y0) / itemHeight + 0.5));
        for (int k = 0; k < n; ++k) {
            Row row{y0 + (y1 - y0) * k / n, y0 + (y1 - y0) * (k + 1) / n, 0.0};
            long sum = 0;
            for (int r = row.y0; r < row.y1; ++r) {
                sum += lit[static_cast<std::size_t>(r)];
            }
            row.highlight = static_cast<double>(sum) / ((row.y1 - row.y0) * inner);
            rows.push_back(row);
        }
    }
    return rows;
}

// The highlighted row: the one mostly filled with the highlight colour.
int HighlightedRow(const std::vector<Row>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].highlight > 0.5) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class Walk {
public:
    explicit Walk(Viewer& viewer) : v(viewer) {}

    // Opens the image the walk works on (again), with a length measured on
    // it so that the show/hide and delete entries have a graphic to act on;
    // the point tool is chosen at the end.
    testing::AssertionResult Open()
    {
        auto opened = v.OpenPatientImage(SampleFolder(), SamplePatient(), 0);
        if (!opened) {
            return opened;
        }
        if (!DrawLength()) {
            return testing::AssertionFailure() << "Measure > Length cannot be chosen";
        }
        return v.Menu("d", {"p"});
    }

    // Measure > Length, then a left click at each end of the line, inside the
    // picture; the new measurement stays selected. Its ends are kept.
    bool DrawLength()
    {
        if (const Rect now = v.DocumentBox(); now.w >= 40 && now.h >= 40) {
            v.documentWindow = now;
        }
        const Rect r = v.ImageRect();
        if (!v.Menu("m", {"l"})) {
            return false;
        }
        lineFrom = {r.x + r.w / 6, r.y + r.h / 3};
        lineTo = {r.x + r.w / 2, r.y + r.h / 2};
        const Shot image = v.session.Grab(r);
        v.session.Click(lineFrom);
        v.session.Pause(150);
        v.session.Click(lineTo);
        v.ParkPointer();
        v.session.WaitChange(image, Session::kPatienceMs, 20);
        v.CloseMenus();
        return true;
    }

    // View > Show/hide graphics > Show all.
    void ShowAllGraphics()
    {
        const auto& menus = Menus();
        auto view = std::find_if(menus.begin(), menus.end(), [](const TopMenu& m) { return m.letter == std::string("v"); });
        if (view != menus.end() && OpenPath(*view, {0, 6})) {
            v.session.Key(XK_Return);
            v.session.WaitUntil([&] { return v.Menus().empty(); }, Session::kPatienceMs);
        }
        v.CloseMenus();
        v.ParkPointer();
    }

    static bool IsCopy(const std::string& name) { return name.find("Clipboard") != std::string::npos; }

    // What a user does before the entry so that it has something to act on:
    // Undo needs an operation to undo (a filter), Tile a window out of its
    // place (one window that fills the area is tiled already).
    void Prepare(const std::string& name)
    {
        // The graphics entries and the point tool: a length newly drawn (and
        // so selected), with every kind of graphic shown (the show/hide
        // entries walked before may have hidden them).
        static const std::vector<std::string> onGraphics = {"Diagnose > Point", "Graphics > Delete selected",
                                                            "Graphics > Delete all", "toolbar > Point",
                                                            "toolbar > Delete selected"};
        if (std::find(onGraphics.begin(), onGraphics.end(), name) != onGraphics.end()) {
            ShowAllGraphics();
            DrawLength();
            return;
        }
        if (name == "Image > Undo") {
            const Shot image = v.ImageShot();
            if (v.Menu("d", {"n"})) {
                v.ParkPointer();
                v.session.WaitChange(image, Session::kPatienceMs);
            }
            v.CloseMenus();
        } else if (name == "Window > Tile") {
            if (const Rect now = v.DocumentBox(); now.w >= 40 && now.h >= 40) {
                v.documentWindow = now;
            }
            const Rect w = v.documentWindow;
            // The window shrunk from its bottom-right corner, then moved by its title bar.
            v.session.Drag({w.x + w.w - 2, w.y + w.h - 2}, {w.x + w.w / 2, w.y + w.h / 2}, 1, 10);
            v.session.Drag({w.x + 40, w.y + 11}, {w.x + 140, w.y + 91}, 1, 10);
            v.ParkPointer();
        } else if (name == "toolbar > Pan") {
            // Pan moves a picture larger than its window: zoomed in first
            // (Diagnose > Zoom, clicks on the image). The point tool first:
            // the zoom tool's entry again would not keep it chosen.
            if (v.Menu("d", {"p"}) && v.Menu("d", {"z"})) {
                const Rect r = v.ImageRect();
                for (int i = 0; i < 3; ++i) {
                    v.session.Click(r.Center(), 1);
                    v.session.Pause(150);
                }
                v.ParkPointer();
            }
            v.CloseMenus();
        }
    }

    Rect Content()
    {
        auto main = v.MainWindow();
        Rect r = v.documentArea;
        if (main) {
            r.h = main->geometry.y + main->geometry.h - r.y;  // with the status bar
        }
        return r;
    }

    // The newest open menu (submenus open after their parents).
    std::optional<Window> TopmostMenu()
    {
        auto menus = v.Menus();
        if (menus.empty()) {
            return std::nullopt;
        }
        return menus.back();
    }

    // Moves the highlight of the topmost menu down to the row; false when
    // the row cannot be highlighted (disabled now).
    bool Highlight(int target)
    {
        auto menu = TopmostMenu();
        if (!menu) {
            return false;
        }
        int first = -2;
        for (int step = 0; step < 40; ++step) {
            const int row = HighlightedRow(MenuRows(v.session.WaitStable(menu->geometry, 120)));
            if (row == target) {
                return true;
            }
            if (row == first || row < 0) {
                return false;
            }
            if (first == -2) {
                first = row;
            }
            v.session.Key(XK_Down);
        }
        return false;
    }

    // Opens the menu path: Alt+letter, then per level the row is highlighted
    // and (but for the last level) Return opens its submenu.
    bool OpenPath(const TopMenu& top, const std::vector<int>& rows)
    {
        if (!v.Menu(top.letter, {})) {
            return false;
        }
        for (std::size_t level = 0; level < rows.size(); ++level) {
            if (!Highlight(rows[level])) {
                return false;
            }
            if (level + 1 < rows.size()) {
                const std::size_t open = v.Menus().size();
                v.session.Key(XK_Return);
                if (!v.session.WaitUntil([&] { return v.Menus().size() > open; }, Session::kPatienceMs)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The enabled rows of the open topmost menu in Down order.
    std::vector<int> EnabledRows(std::vector<Row>& rows, const std::string& path)
    {
        std::vector<int> order;
        auto menu = TopmostMenu();
        if (!menu) {
            return order;
        }
        for (int step = 0; step < 40; ++step) {
            const Shot shot = v.session.WaitStable(menu->geometry, 150);
            rows = MenuRows(shot);
            if (step == 0) {
                std::string file = path;
                std::replace_if(file.begin(), file.end(),
                                [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                SavePng(shot, "EveryAction-menu-" + file);
            }
            const int row = HighlightedRow(rows);
            if (row < 0 || (!order.empty() && row == order.front())) {
                break;
            }
            order.push_back(row);
            v.session.Key(XK_Down);
        }
        return order;
    }

    static std::string Name(const std::string& menuPath, const std::vector<std::string>& captions,
                            const std::vector<Row>& rows, int row)
    {
        if (row >= 0 && rows.size() >= captions.size() && row < static_cast<int>(captions.size())) {
            return menuPath + " > " + captions[static_cast<std::size_t>(row)];
        }
        return menuPath + " > row " + std::to_string(row + 1);
    }

    // Triggers what is highlighted (Return or a click) and judges the result.
    // Pixels inside the mask (the clicked button's own look) do not count.
    void Judge(const std::string& name, const std::function<void()>& trigger, const Shot& before,
               const std::vector<Window>& clientsBefore, const std::function<bool()>& isTool, Rect mask = {})
    {
        auto changed = [&] {
            const Shot now = v.session.Grab(before.area);
            if (mask.Empty()) {
                return CountDifferent(now, before, 8) > 20;
            }
            Shot a = now, b = before;
            const Rect m = mask.Intersect(before.area);
            for (int y = m.y; y < m.y + m.h; ++y) {
                for (int x = m.x; x < m.x + m.w; ++x) {
                    const std::size_t i = 3 * (static_cast<std::size_t>(y - before.area.y) * before.width +
                                               (x - before.area.x));
                    a.rgb[i] = a.rgb[i + 1] = a.rgb[i + 2] = 0;
                    b.rgb[i] = b.rgb[i + 1] = b.rgb[i + 2] = 0;
                }
            }
            return CountDifferent(a, b, 8) > 20;
        };
        // For the copy entries the test holds the clipboard (taken before
        // the key or click that triggers them: a claim older than the
        // holder's is refused by the X server): a copy takes it over.
        const bool copy = IsCopy(name);
        trigger();
        v.ParkPointer();
        std::string result;
        // What the action does shows within moments on a quiet machine; on a
        // busy one the look goes on while the program still works. Nothing
        // visible is concluded only once the program has taken the input and
        // has nothing left to do.
        const auto triggered = std::chrono::steady_clock::now();
        const auto seen = [&] {
            if (!v.session.ViewerRunning()) {
                result = "the program ended";
            } else if (countMenus && !v.Menus().empty()) {
                result = "a menu";
            } else if (copy && !v.session.HoldsClipboard()) {
                result = "the clipboard";
            } else if (!v.session.NewClients(clientsBefore).empty()) {
                result = "window '" + v.session.NewClients(clientsBefore).front().title + "'";
            } else if (v.Menus().empty() && changed()) {
                result = "pixels";
            }
            return !result.empty();
        };
        v.session.WaitUntil(
            [&] {
                if (seen()) {
                    return true;
                }
                const bool early = std::chrono::steady_clock::now() - triggered < std::chrono::milliseconds(1500);
                return !early && v.session.DesktopIdle(1000) && !seen();
            },
            Session::kPatienceMs, 60);
        std::string file = name;
        std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                        '_');
        if (result.empty() && v.session.ViewerRunning() && isTool()) {
            // A mouse tool shows itself when used: a drag on the image.
            v.CloseMenus();
            // The window may have moved or grown since it opened.
            if (const Rect now = v.DocumentBox(); now.w >= 40 && now.h >= 40) {
                v.documentWindow = now;
            }
            const Shot image = v.ImageShot();
            const Rect r = v.ImageRect();
            const bool length = EndsWith(name, "Length");
            const bool point = EndsWith(name, "Point");
            if (!length) {
                // The point tool's drag starts on the length measured (and
                // moves it); other tools' in the picture's upper left.
                Point from{r.x + r.w / 3, r.y + r.h / 3}, to{r.x + r.w / 2, r.y + r.h / 2};
                if (point) {
                    from = {(lineFrom.x + lineTo.x) / 2, (lineFrom.y + lineTo.y) / 2};
                    to = {from.x + 20, from.y + 12};
                }
                v.session.Drag(from, to);
                v.ParkPointer();
                if (v.session.WaitChangeOrIdle(image, 20, 1500)) {
                    result = "a drag on the image changed it";
                }
            }
            if (result.empty()) {
                // Tools that take points click by click (a length: a left
                // click at each end).
                v.session.Click({r.x + r.w / 4, r.y + r.h * 2 / 3});
                v.session.Pause(150);
                v.session.Click({r.x + r.w / 2, r.y + r.h * 3 / 4});
                v.ParkPointer();
                if (v.session.WaitChangeOrIdle(image, 20, 1500)) {
                    result = "clicks on the image changed it";
                }
            }
        }
        v.session.WaitStable(before.area, 200);
        v.Save("walk-" + file);
        std::printf("[ walk     ] %-45s %s\n", name.c_str(), result.empty() ? "NOTHING VISIBLE" : result.c_str());
        if (result.empty() && HasNoGraphicOfItsKind(name) && v.session.ViewerRunning()) {
            withoutGraphics.push_back(name);
        } else if (result.empty()) {
            nothing.push_back(name);
        }
        Tidy(clientsBefore);
    }

    // Closes what the action opened; opens the image again where it is gone.
    void Tidy(const std::vector<Window>& clientsBefore)
    {
        v.CloseMenus();
        // What the action did has ended before its result is looked at.
        v.session.WaitDesktopIdle();
        for (int round = 0; round < 4; ++round) {
            auto fresh = v.session.NewClients(clientsBefore);
            if (fresh.empty() || !v.session.ViewerRunning()) {
                break;
            }
            const std::string title = fresh.front().title;
            v.session.Key(round < 2 ? "Escape" : "F4", round < 2 ? std::vector<std::string>{} :
                                                               std::vector<std::string>{"alt"});
            v.session.WaitUntil([&] { return v.session.NewClients(clientsBefore).size() < fresh.size(); }, 1500);
        }
        // (A quick look first; the still area only where the window seems gone.)
        const bool imageGone = !v.session.ViewerRunning() || !v.session.NewClients(clientsBefore).empty() ||
                               (ForeignShare(v.session.Grab(v.documentArea), v.ToolWindowFrames()) < 0.001 &&
                                v.DocumentShare() < 0.001);
        if (imageGone) {
            std::printf("[ walk     ] (the image is gone: the program starts again)\n");
            reopened = static_cast<bool>(Open());
        }
    }

    void WalkMenu(const TopMenu& top, const std::vector<int>& prefix, const std::string& path,
                  const std::vector<std::string>& captions)
    {
        bool opened = prefix.empty() ? v.Menu(top.letter, {}) : OpenPath(top, prefix);
        if (opened && !prefix.empty()) {
            // A submenu: its entry is highlighted, Return opens it.
            const std::size_t open = v.Menus().size();
            v.session.Key(XK_Return);
            opened = opened && v.session.WaitUntil([&] { return v.Menus().size() > open; }, Session::kPatienceMs);
        }
        if (!opened) {
            ADD_FAILURE() << "cannot open " << path;
            v.CloseMenus();
            return;
        }
        std::vector<Row> rows;
        const std::vector<int> enabled = EnabledRows(rows, path);
        v.CloseMenus();
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            if (std::find(enabled.begin(), enabled.end(), row) == enabled.end()) {
                std::printf("[ walk     ] %-45s disabled\n", Name(path, captions, rows, row).c_str());
            }
        }
        for (int row : enabled) {
            const std::string name = Name(path, captions, rows, row);
            if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) {
                std::printf("[ walk     ] %-45s skipped (ends the program or the patient)\n", name.c_str());
                continue;
            }
            std::vector<int> target = prefix;
            target.push_back(row);
            Prepare(name);
            v.ParkPointer();
            const Shot before = v.session.WaitStable(Content(), 200);
            const auto clients = v.session.Clients();
            if (IsCopy(name)) {
                // (Only for them: the program may ask the holder for its
                // data, which this test does not serve.)
                v.session.TakeClipboard();
            }
            if (!OpenPath(top, target)) {
                // Disabled by what an earlier entry did (Undo once undone...).
                std::printf("[ walk     ] %-45s disabled now\n", name.c_str());
                v.CloseMenus();
                continue;
            }
            // A submenu opens where Return is pressed: walk it instead. An
            // entry that Return triggers closes the menus instead (the
            // sign that it was not a submenu's); 400 ms at most for either.
            const std::size_t open = v.Menus().size();
            v.session.Key(XK_Return);
            v.session.WaitUntil([&] { return v.Menus().size() != open; }, 400, 20);
            if (v.Menus().size() > open) {
                v.CloseMenus();
                auto sub = SubMenus().find(name);
                WalkMenu(top, target, name, sub == SubMenus().end() ? std::vector<std::string>{} : sub->second);
                continue;
            }
            Judge(name, [] {}, before, clients, [&] {
                return std::find(kTools.begin(), kTools.end(), name) != kTools.end();
            });
        }
    }

    void WalkToolbar()
    {
        // Pan is disabled while the image fits the view (the default); the
        // actions whose component this edition lacks are disabled too.
        std::vector<Rect> buttons = v.ToolbarButtons();
        SavePng(v.session.WaitStable(v.ToolbarRect(), 200), "EveryAction-toolbar");
        ASSERT_FALSE(buttons.empty()) << "no enabled toolbar button found";
        std::vector<std::string> names;
        const auto& absent = DisabledInThisEdition();
        for (const std::string& a : ToolbarActions()) {
            if (a != "Pan" && std::find(absent.begin(), absent.end(), a) == absent.end()) {
                names.push_back(a);
            }
        }
        const bool named = buttons.size() == names.size();
        EXPECT_TRUE(named) << "found " << buttons.size() << " enabled toolbar buttons, not " << names.size();
        countMenus = true;
        std::vector<Rect> enabledLater;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const Rect b = buttons[i];
            const std::string action = named ? names[i] : "";
            const std::string name = named ? "toolbar > " + action
                                           : "toolbar button " + std::to_string(i + 1) + " (x " + std::to_string(b.x) +
                                                 ".." + std::to_string(b.x + b.w) + ")";
            SavePng(v.session.Grab(b), "EveryAction-toolbar-button-" + std::to_string(i + 1));
            const bool tool = std::find(kToolButtons.begin(), kToolButtons.end(), action) != kToolButtons.end();
            // Tools show themselves on the image; other buttons may also
            // change the rest of the toolbar (Fit to view enables Pan).
            Rect region = Content();
            if (!tool) {
                const Rect bar = v.ToolbarRect();
                region = {bar.x, bar.y, bar.w, region.y + region.h - bar.y};
            }
            const Shot before = v.session.WaitStable(region, 200);
            const auto clients = v.session.Clients();
            const Shot idleButton = v.session.Grab(b);
            // A tool's button stays pressed once chosen.
            Judge(name, [&] { v.session.Click(b.Center()); }, before, clients,
                  [&] { return tool || (!named && CountDifferent(v.session.Grab(b), idleButton, 8) > 20); },
                  tool ? Rect{} : b);
            if (action == "Fit to view") {
                // Buttons it enabled (Pan): walked once the zoom tool has
                // zoomed in, so that there is something to move.
                for (const Rect& now : v.ToolbarButtons()) {
                    if (std::none_of(buttons.begin(), buttons.end(),
                                     [&](const Rect& k) { return k.Intersect(now).w > 4; })) {
                        enabledLater.push_back(now);
                    }
                }
            }
            if (action == "Zoom" || (i + 1 == buttons.size())) {
                for (const Rect& later : enabledLater) {
                    const std::string extra =
                        named ? "toolbar > Pan" : "toolbar button at x " + std::to_string(later.x);
                    Prepare(extra);
                    const Shot prior = v.session.WaitStable(Content(), 200);
                    const auto clientsNow = v.session.Clients();
                    Judge(extra, [&] { v.session.Click(later.Center()); }, prior, clientsNow, [] { return true; });
                }
                enabledLater.clear();
            }
        }
    }

    static bool EndsWith(const std::string& s, const std::string& end)
    {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }

    Viewer& v;
    // The ends of the length measurement drawn last.
    Point lineFrom;
    Point lineTo;
    // Whether a menu that opens counts as a result (a toolbar button's drop-down).
    bool countMenus = false;
    std::vector<std::string> nothing;
    // Switches with no graphic of their kind to show or hide.
    std::vector<std::string> withoutGraphics;
    bool reopened = true;
};

std::string List(const std::vector<std::string>& names)
{
    std::ostringstream out;
    for (const std::string& n : names) {
        out << "\n  " << n;
    }
    return out.str();
}

}  // namespace

TEST(EveryAction, MenuEntriesGiveAVisibleResult)
{
    Viewer viewer;
    Walk walk(viewer);
    ASSERT_TRUE(walk.Open());
    for (const TopMenu& top : Menus()) {
        walk.WalkMenu(top, {}, top.caption, top.entries);
        ASSERT_TRUE(walk.reopened) << "the image could not be opened again" << viewer.Output();
    }
    EXPECT_TRUE(walk.nothing.empty()) << "menu entries that did nothing visible:" << List(walk.nothing)
                                      << "\n(screenshots: " << ScreensFolder() << "/EveryAction-*walk-*.png)";
    if (!walk.withoutGraphics.empty()) {
        std::printf("[ note     ] switches with no graphic of their kind on the image:%s\n",
                    List(walk.withoutGraphics).c_str());
    }
}

TEST(EveryAction, ToolbarButtonsGiveAVisibleResult)
{
    Viewer viewer;
    Walk walk(viewer);
    ASSERT_TRUE(walk.Open());
    walk.WalkToolbar();
    EXPECT_TRUE(walk.nothing.empty()) << "toolbar buttons that did nothing visible:" << List(walk.nothing)
                                      << "\n(their pictures: " << ScreensFolder()
                                      << "/EveryAction-toolbar-button-N.png)";
}
