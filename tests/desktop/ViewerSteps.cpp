#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <cstdio>

#ifndef QL_REALISTIC_SAMPLE_FOLDER
#define QL_REALISTIC_SAMPLE_FOLDER "build/samples/exported_images"
#endif
#ifndef QL_SAMPLE_FOLDER
#define QL_SAMPLE_FOLDER "samples/exported_images"
#endif

namespace desktop {

namespace {

int Gray(const std::uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

bool Near(const std::uint8_t* a, const std::uint8_t* b, int tolerance)
{
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

// The light, colourless grey of window frames, menu bar, toolbar and status bar.
bool Chrome(const std::uint8_t* p)
{
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    return hi - lo < 8 && lo > 200;
}

}  // namespace

std::string SampleFolder()
{
    const char* env = std::getenv("QL_DESKTOP_SAMPLES");
    return env && *env ? env : QL_SAMPLE_FOLDER;
}

DicomFolders MakeDicomFolders(const Session& session)
{
    DicomFolders folders{std::filesystem::path(session.TempFolder()) / "dicom-source",
                         std::filesystem::path(session.TempFolder()) / "dicom-folder"};
    std::filesystem::create_directories(folders.work);
    std::filesystem::create_directories(folders.folder);
    return folders;
}

std::string CopySampleFolder(const std::string& temp)
{
    const std::filesystem::path target = std::filesystem::path(temp) / "images";
    std::filesystem::create_directories(target);
    for (const auto& entry : std::filesystem::directory_iterator(SampleFolder())) {
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), target / entry.path().filename());
    }
    return target.string();
}

std::vector<std::filesystem::path> FilesStartingWith(const std::string& folder, const std::string& prefix,
                                                     bool withThumbnails)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && (withThumbnails || name.find("_thumb") == std::string::npos))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string SamplePatient()
{
    const char* env = std::getenv("QL_DESKTOP_PATIENT");
    return env && *env ? env : "Almeida";
}

std::string RealisticSampleFolder()
{
    const char* env = std::getenv("QL_DESKTOP_REALISTIC_SAMPLES");
    return env && *env ? env : QL_REALISTIC_SAMPLE_FOLDER;
}

bool IsSeriesTemplateGrey(const std::uint8_t* p)
{
    return std::abs(p[0] - 192) <= 12 && std::abs(p[1] - 192) <= 12 && std::abs(p[2] - 192) <= 12;
}

std::optional<Point> FirstSlotPicture(const Shot& shot, const std::vector<Rect>& masks, int fromRow)
{
    for (int y = fromRow; y < shot.height / 2; y += 3) {
        int start = -1;
        for (int x = 0; x <= shot.width; ++x) {
            const Point p{shot.area.x + x, shot.area.y + y};
            const bool masked =
                x == shot.width || std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); });
            if (!masked && !IsSeriesTemplateGrey(shot.Pixel(x, y))) {
                if (start < 0) {
                    start = x;
                }
                continue;
            }
            if (start >= 0 && x - start >= 40) {
                double sum = 0, sum2 = 0;
                for (int i = start; i < x; ++i) {
                    const double g = shot.Pixel(i, y)[1];
                    sum += g;
                    sum2 += g * g;
                }
                const double n = x - start;
                if (std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) > 8.0) {
                    return Point{shot.area.x + (start + x) / 2, shot.area.y + y};
                }
            }
            start = -1;
        }
    }
    return std::nullopt;
}

Rect ChangedBox(const Shot& before, const Shot& after, int tolerance)
{
    if (before.width != after.width || before.height != after.height) {
        return after.area;
    }
    int x0 = after.width, y0 = after.height, x1 = -1, y1 = -1;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            if (!Near(before.Pixel(x, y), after.Pixel(x, y), tolerance)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return {};
    }
    return {after.area.x + x0, after.area.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

Rect FirstField(const Shot& shot, const std::function<bool(const std::uint8_t*)>& inside)
{
    for (int y = 0; y < shot.height; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width; ++x) {
            run = inside(shot.Pixel(x, y)) ? run + 1 : 0;
            if (run >= 60) {
                const int start = x - run + 1;
                int end = x;
                while (end + 1 < shot.width && inside(shot.Pixel(end + 1, y))) {
                    ++end;
                }
                int bottom = y;
                while (bottom + 1 < shot.height && inside(shot.Pixel(start + 2, bottom + 1))) {
                    ++bottom;
                }
                return {shot.area.x + start, shot.area.y + y, end - start + 1, bottom - y + 1};
            }
        }
    }
    return {};
}

long DarkPixels(const Shot& shot, const Rect& r)
{
    const Rect in = r.Intersect(shot.area);
    long count = 0;
    for (int y = in.y - shot.area.y; y < in.y - shot.area.y + in.h; ++y) {
        for (int x = in.x - shot.area.x; x < in.x - shot.area.x + in.w; ++x) {
            count += Gray(shot.Pixel(x, y)) < 100;
        }
    }
    return count;
}

// ---- message boxes ----

bool Viewer::MessageBoxTitle(const std::string& title)
{
    for (const char* edition : {"QUENTAR Lite ", "REQUANT Lite "}) {
        if (title.rfind(edition, 0) == 0 && title.size() > std::string(edition).size()) {
            return true;
        }
    }
    return false;
}

namespace {

// The newest small dialog of the program whose title passes, once one is up.
std::optional<Window> WaitForDialog(Session& session, int timeoutMs, const std::function<bool(const std::string&)>& title)
{
    std::optional<Window> box;
    session.WaitUntil(
        [&] {
            for (const Window& w : session.Clients()) {
                if (session.WindowType(w.id) == "DIALOG" && w.geometry.w < 900 && w.geometry.h < 700 &&
                    title(w.title)) {
                    box = w;  // the newest
                }
            }
            return box.has_value();
        },
        timeoutMs, 100);
    return box;
}

}  // namespace

std::optional<Window> Viewer::WaitForMessageBox(int timeoutMs)
{
    return WaitForDialog(session, timeoutMs, [](const std::string&) { return true; });
}

std::optional<Window> Viewer::WaitForProgramMessage(int timeoutMs)
{
    return WaitForDialog(session, timeoutMs, MessageBoxTitle);
}

std::optional<std::string> Viewer::MessageDetailsText(const Window& box)
{
    // The details' text takes Ctrl+A and Ctrl+C while it shows (from the
    // box's buttons too); the box then hands it out as the clipboard.
    ActivateBox(box);
    session.TakeClipboard();
    session.Key("a", {"ctrl"});
    session.Key("c", {"ctrl"});
    std::optional<std::string> text;
    session.WaitUntil([&] { return !session.HoldsClipboard() && (text = session.ClipboardText()).has_value(); },
                      Session::kPatienceMs, 100);
    return text;
}

void Viewer::ActivateBox(const Window& box)
{
    // A click on the box's title bar gives it the keyboard where the window
    // manager did not activate it when it came up; again while the box is
    // there and not active.
    session.WaitUntil(
        [&] {
            if (session.ActiveWindow() == box.id) {
                return true;
            }
            const auto frame = session.FrameGeometry(box.id);
            const auto client = session.Geometry(box.id);
            if (!frame || !client) {
                return true;  // gone
            }
            session.Click({frame->x + frame->w / 3, frame->y + std::max(3, (client->y - frame->y) / 2)});
            return session.WaitUntil([&] { return session.ActiveWindow() == box.id; }, 5000);
        },
        Session::kPatienceMs);
}

testing::AssertionResult Viewer::OpenMessageDetails(const Window& box)
{
    // Tab moves the focus from OK to "Show Details..."; Space presses it and
    // the box grows by the details' text. The box may still be placed by the
    // window manager after it maps: its place once it stays.
    Rect at = box.geometry;
    session.WaitUntil(
        [&] {
            const Rect now = session.Geometry(box.id).value_or(at);
            const bool same = now.x == at.x && now.y == at.y && now.w == at.w && now.h == at.h;
            at = now;
            return same;
        },
        2000, 100);
    ActivateBox(box);
    session.WaitDesktopIdle();
    const Shot before = session.WaitStable(at);
    session.Key(XK_Tab);
    // The focus frame moves to the button: the sign that the key is taken.
    if (!session.WaitChange(before, Session::kPatienceMs)) {
        return testing::AssertionFailure() << "the box did not change after Tab (the focus frame stayed on OK)";
    }
    session.WaitStable(at, 150);
    session.Key(XK_space);
    session.WaitUntil(
        [&] {
            auto now = session.Geometry(box.id);
            return !now || now->h > box.geometry.h + 20;
        },
        Session::kPatienceMs);
    const std::optional<Rect> opened = session.Geometry(box.id);
    if (!opened) {
        return testing::AssertionFailure() << "the message box went away while its details were awaited";
    }
    if (opened->h <= box.geometry.h + 20) {
        return testing::AssertionFailure() << "waited for the box to grow by its details; it stayed " << opened->h
                                           << " px high";
    }
    session.WaitStable(*opened);
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::PressMessageBoxOk(const Window& box)
{
    // Back to OK whatever has the focus (Shift+Tab from "Show Details..."),
    // then Return; a box that stays gets Escape, its only answer being OK.
    // Until the box is gone: Escape again while it stays (given the keyboard
    // again first, should it have lost it).
    ActivateBox(box);
    auto g = session.Geometry(box.id);
    if (g && g->h > box.geometry.h + 20) {
        session.Key(XK_Tab, {"shift"});
    }
    session.Key(XK_Return);
    auto gone = [&] {
        for (const Window& w : session.Clients()) {
            if (w.id == box.id) {
                return false;
            }
        }
        return true;
    };
    if (!session.WaitUntil(
            [&] {
                if (session.WaitUntil(gone, 5000)) {
                    return true;
                }
                ActivateBox(box);
                session.Key(XK_Escape);
                return false;
            },
            Session::kPatienceMs, 0)) {
        return testing::AssertionFailure() << "the message box stayed after OK and Escape";
    }
    return testing::AssertionSuccess();
}

// ---- the main road ----

std::optional<Window> Viewer::MainWindow()
{
    std::optional<Window> best;
    for (const Window& w : session.Clients()) {
        if (session.WindowType(w.id) == "NORMAL" &&
            (!best || w.geometry.w * w.geometry.h > best->geometry.w * best->geometry.h)) {
            best = w;
        }
    }
    return best;
}

std::optional<Rect> Viewer::FindDocumentArea(const Shot& main)
{
    // A column near the main window's right edge: the document area is the
    // longest run of rows there that are not window chrome.
    const int cx = main.width - 4;
    int bestStart = -1, bestLength = 0, start = -1;
    for (int y = 0; y <= main.height; ++y) {
        const bool inside = y < main.height && !Chrome(main.Pixel(cx, y));
        if (inside && start < 0) {
            start = y;
        } else if (!inside && start >= 0) {
            if (y - start > bestLength) {
                bestLength = y - start;
                bestStart = start;
            }
            start = -1;
        }
    }
    if (bestLength < 100) {
        return std::nullopt;
    }
    // Its width from a row near its bottom (document windows open at its top).
    const int ry = bestStart + bestLength - 4;
    int x0 = cx, x1 = cx;
    while (x0 > 0 && !Chrome(main.Pixel(x0 - 1, ry))) {
        --x0;
    }
    while (x1 + 1 < main.width && !Chrome(main.Pixel(x1 + 1, ry))) {
        ++x1;
    }
    return Rect{main.area.x + x0, main.area.y + bestStart, x1 - x0 + 1, bestLength};
}

testing::AssertionResult Viewer::Start(const std::string& folder)
{
    if (!session.Ready()) {
        return testing::AssertionFailure() << session.Error();
    }
    if (!session.StartViewer({"-p" + folder})) {
        return testing::AssertionFailure() << "the program could not be started";
    }
    return AwaitSearchAfterStart();
}

testing::AssertionResult Viewer::AwaitSearchAfterStart()
{
    if (!session.WaitForWindow("Search", Session::kPatienceMs, Match::Contains)) {
        Save("start-no-search");
        return testing::AssertionFailure() << "waited for the patient search; " << session.ScreenReport() << Output();
    }
    auto main = MainWindow();
    if (!main) {
        return testing::AssertionFailure() << "no main window" << Output();
    }
    ParkPointer();
    const Shot shot = session.WaitStable(main->geometry, 300);
    auto area = FindDocumentArea(shot);
    if (!area) {
        Save("start-no-document-area");
        return testing::AssertionFailure() << "the main window shows no document area";
    }
    documentArea = *area;
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::OpenPatient(const std::string& lastName)
{
    auto search = session.FindWindow("Search", Match::Contains);
    if (!search) {
        return testing::AssertionFailure() << "the patient search is not there";
    }
    // The search searches as it opens and then puts the focus on its hit
    // list, where typed letters pick a hit by its first letters (a new pick
    // when the next letter comes late). Once the program has settled, the
    // name goes where a user types it: a click into the last-name field (the
    // first white field from the top), and once the field has the keyboard
    // (its text cursor shows in it, where nothing was drawn before) the
    // name; what the field then holds is read back (Ctrl+A, Ctrl+C and the
    // clipboard). Then Return searches; a single hit opens at once,
    // otherwise the focus is on the hit list with the first hit selected,
    // where Return opens it.
    session.WaitDesktopIdle(500);
    const Rect field = FirstField(session.Grab(search->geometry), [](const std::uint8_t* p) {
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    });
    if (field.Empty()) {
        Save("search-no-last-name-field");
        return testing::AssertionFailure() << "the patient search shows no last-name field" << Output();
    }
    const Rect inside = field.Inset(2);
    const Shot unfocused = session.Grab(inside);
    session.Click(field.Center());
    if (!session.WaitChange(unfocused, Session::kPatienceMs)) {
        Save("search-field-no-cursor-" + lastName);
        return testing::AssertionFailure() << "the last-name field shows no text cursor after the click into it"
                                           << Output();
    }
    session.WaitDesktopIdle();
    session.Type(lastName);
    session.WaitDesktopIdle();
    session.TakeClipboard();
    session.Key("a", {"ctrl"});
    session.Key("c", {"ctrl"});
    std::optional<std::string> typed;
    session.WaitUntil([&] { return !session.HoldsClipboard() && (typed = session.ClipboardText()).has_value(); },
                      Session::kPatienceMs, 100);
    if (typed != lastName) {
        Save("search-name-not-in-field-" + lastName);
        return testing::AssertionFailure() << "typed \"" << lastName << "\" into the last-name field; it holds "
                                           << (typed ? "\"" + *typed + "\"" : std::string("what it did not copy"))
                                           << Output();
    }
    Save("search-" + lastName);
    session.Key(XK_Return);
    // Several hits keep the search open: known once the program has taken
    // the key and has nothing left to do (a single hit opening takes long
    // on a busy machine, and a second Return would reach the window after).
    bool gone = false;
    session.WaitUntil(
        [&] {
            gone = !session.FindWindow(search->title);
            return gone || (session.DesktopIdle(500) && !(gone = !session.FindWindow(search->title)));
        },
        Session::kPatienceMs);
    if (!gone) {
        Save("search-hits-" + lastName);
        session.Key(XK_Return);
    }
    if (!session.WaitWindowGone(search->title, Session::kPatienceMs)) {
        Save("search-still-open");
        return testing::AssertionFailure() << "the patient search stayed open after Return" << Output();
    }
    return testing::AssertionSuccess();
}

namespace {

// Thumbnails of the image dialog: the large dark blocks on its light
// background, in reading order. A full-mouth series' thumbnail is its
// template's picture, white around the slots' pictures: a white cell counts
// with the dark ones (the dialog's background and slots are light grey).
std::vector<Rect> Thumbnails(const Shot& dialog)
{
    const int cell = 4;
    const int cw = dialog.width / cell, ch = dialog.height / cell;
    std::vector<char> dark(static_cast<std::size_t>(cw) * ch, 0);
    for (int cy = 0; cy < ch; ++cy) {
        for (int cx = 0; cx < cw; ++cx) {
            int sum = 0;
            int most = 0;
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    const int g = Gray(dialog.Pixel(cx * cell + x, cy * cell + y));
                    sum += g;
                    most = std::max(most, g);
                }
            }
            const int mean = sum / (cell * cell);
            dark[static_cast<std::size_t>(cy) * cw + cx] = mean < 190 || (mean >= 250 && most >= 252);
        }
    }
    std::vector<Rect> found;
    std::vector<char> seen(dark.size(), 0);
    for (int i = 0; i < cw * ch; ++i) {
        if (!dark[i] || seen[i]) {
            continue;
        }
        int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
        std::vector<int> stack{i};
        seen[i] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % cw, y = at / cw;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= cw || n[1] >= ch) {
                    continue;
                }
                const int j = n[1] * cw + n[0];
                if (dark[j] && !seen[j]) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            }
        }
        const Rect r{dialog.area.x + x0 * cell, dialog.area.y + y0 * cell, (x1 - x0 + 1) * cell,
                     (y1 - y0 + 1) * cell};
        if (r.w >= 60 && r.h >= 60 && r.w < dialog.width * 3 / 4) {
            found.push_back(r);
        }
    }
    std::sort(found.begin(), found.end(), [](const Rect& a, const Rect& b) {
        if (std::abs(a.y - b.y) > 20) {
            return a.y < b.y;
        }
        return a.x < b.x;
    });
    return found;
}

}  // namespace

Rect ForeignBox(const Shot& area, const std::vector<Rect>& masks)
{
    // Each row of the background is one colour: the one at the right edge
    // (the rightmost pixel outside the masks). Rows and columns count when
    // at least a few of their pixels differ, so that the area's one-pixel
    // frame does not count.
    auto masked = [&](int x, int y) {
        const Point p{area.area.x + x, area.area.y + y};
        return std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); });
    };
    std::vector<int> rows(static_cast<std::size_t>(area.height), 0), cols(static_cast<std::size_t>(area.width), 0);
    for (int y = 1; y + 1 < area.height; ++y) {
        int bx = area.width - 3;
        while (bx > 2 && masked(bx, y)) {
            --bx;
        }
        if (bx <= 2) {
            continue;
        }
        const std::uint8_t* background = area.Pixel(bx, y);
        for (int x = 2; x + 2 < area.width; ++x) {
            if (!Near(area.Pixel(x, y), background, 12) && !masked(x, y)) {
                ++rows[static_cast<std::size_t>(y)];
                ++cols[static_cast<std::size_t>(x)];
            }
        }
    }
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    for (int y = 0; y < area.height; ++y) {
        if (rows[static_cast<std::size_t>(y)] >= 5) {
            y0 = y0 < 0 ? y : y0;
            y1 = y;
        }
    }
    for (int x = 0; x < area.width; ++x) {
        if (cols[static_cast<std::size_t>(x)] >= 5) {
            x0 = x0 < 0 ? x : x0;
            x1 = x;
        }
    }
    if (x1 < 0 || y1 < 0) {
        return {};
    }
    // The frame's outer column next to the area's edge belongs to the window too.
    if (x0 == 2) {
        x0 = 0;
    }
    return {area.area.x + x0, area.area.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

double ForeignShare(const Shot& area, const std::vector<Rect>& masks)
{
    const Rect box = ForeignBox(area, masks);
    return area.Empty() ? 0.0 : static_cast<double>(box.w) * box.h / (static_cast<double>(area.width) * area.height);
}

const std::vector<std::string>& ToolbarActions()
{
    static const std::vector<std::string> actions = {
        "Open",  "Open image", "Print", "Image control", "Show/hide graphics", "Fit to view", "Point", "Zoom",
        "Pan",   "Length",     "Delete selected", "Noise Reduction", "Sharpen", "Undo", "Restore original image"};
    return actions;
}

const std::vector<std::string>& DisabledInThisEdition()
{
    static const std::vector<std::string> actions = {};
    return actions;
}

std::optional<Window> Viewer::ToolWindow(const std::string& titleStart)
{
    for (const Window& w : session.Clients()) {
        if (w.title.rfind(titleStart, 0) == 0) {
            return w;
        }
    }
    return std::nullopt;
}

std::vector<Rect> Viewer::ToolWindowFrames()
{
    std::vector<Rect> out;
    for (const char* title : {"Image control", "Navigator"}) {
        if (auto w = ToolWindow(title)) {
            out.push_back(session.FrameGeometry(w->id).value_or(w->geometry));
        }
    }
    return out;
}

Rect Viewer::DocumentBox(const std::vector<Rect>& moreMasks)
{
    std::vector<Rect> masks = ToolWindowFrames();
    masks.insert(masks.end(), moreMasks.begin(), moreMasks.end());
    return ForeignBox(AreaShot(), masks);
}

double Viewer::DocumentShare()
{
    const std::vector<Rect> masks = ToolWindowFrames();
    return ForeignShare(AreaShot(), masks);
}

Rect Viewer::ToolbarRect()
{
    auto main = MainWindow();
    if (!main) {
        return {};
    }
    const int top = main->geometry.y + 26;
    return {main->geometry.x, top, main->geometry.w, documentArea.y - top - 1};
}

std::vector<Rect> Viewer::ToolbarButtons()
{
    const Rect bar = ToolbarRect();
    std::vector<Rect> buttons;
    if (bar.h <= 10) {
        return buttons;
    }
    ParkPointer();
    const Shot idle = session.WaitStable(bar, 200);
    // Every button shows its icon without the pointer too: the sweep ends a
    // little past the last column with anything on the toolbar's plain
    // background (the rightmost column's colour in each row).
    int sweepEnd = bar.x + bar.w - 8;
    if (idle.width > 4 && idle.height > 0) {
        int last = -1;
        for (int x = idle.width - 3; x >= 0 && last < 0; --x) {
            for (int y = 0; y < idle.height && last < 0; ++y) {
                const std::uint8_t* p = idle.Pixel(x, y);
                const std::uint8_t* plain = idle.Pixel(idle.width - 2, y);
                if (std::abs(p[0] - plain[0]) > 8 || std::abs(p[1] - plain[1]) > 8 || std::abs(p[2] - plain[2]) > 8) {
                    last = x;
                }
            }
        }
        sweepEnd = std::min(sweepEnd, idle.area.x + last + 12);
    }
    for (int x = bar.x + 8; x < sweepEnd; x += 6) {
        session.Move({x, bar.y + bar.h / 2});
        session.Pause(40);
        const Rect frame = ChangedBox(idle, session.Grab(bar), 8);
        if (!frame.Empty() && frame.w >= 12 && frame.Contains({x, frame.y + frame.h / 2})) {
            buttons.push_back(frame);
            x = frame.x + frame.w + 1;
        }
    }
    ParkPointer();
    if (buttons.empty()) {
        return buttons;
    }
    // A checked button (a chosen tool, a shown tool window) looks pressed
    // already and does not change under the pointer: its fill shows in
    // the row just inside the top of the buttons' frames.
    const int ry = buttons.front().y + 3 - bar.y;
    int start = -1;
    for (int x = 0; x <= idle.width; ++x) {
        const bool fill = x < idle.width && CountDifferent(idle.Crop({bar.x + x, bar.y + ry, 1, 1}),
                                                            idle.Crop({bar.x + idle.width - 2, bar.y + ry, 1, 1}),
                                                            6) > 0;
        if (fill && start < 0) {
            start = x;
        } else if (!fill && start >= 0) {
            const Rect pressed{bar.x + start, buttons.front().y, x - start, buttons.front().h};
            const bool known = std::any_of(buttons.begin(), buttons.end(),
                                           [&](const Rect& b) { return b.Intersect(pressed).w > 4; });
            if (x - start >= 20 && !known) {
                buttons.push_back(pressed);
            }
            start = -1;
        }
    }
    std::sort(buttons.begin(), buttons.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return buttons;
}

std::optional<Rect> Viewer::ToolbarButton(const std::string& caption, const std::vector<std::string>& disabledNow)
{
    std::vector<std::string> names;
    for (const std::string& a : ToolbarActions()) {
        if (std::find(disabledNow.begin(), disabledNow.end(), a) == disabledNow.end() &&
            std::find(DisabledInThisEdition().begin(), DisabledInThisEdition().end(), a) ==
                DisabledInThisEdition().end()) {
            names.push_back(a);
        }
    }
    const std::vector<Rect> buttons = ToolbarButtons();
    if (buttons.size() != names.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == caption) {
            return buttons[i];
        }
    }
    return std::nullopt;
}

int Viewer::ThumbnailCount()
{
    auto dialog = session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    if (!dialog) {
        return 0;
    }
    // Thumbnails load in the background: the count once the dialog is still
    // (the loader is a thread of the program, which the desktop's idle
    // before the quiet time waits for).
    std::vector<Rect> thumbs;
    session.WaitUntil(
        [&] {
            thumbs = Thumbnails(session.WaitStable(dialog->geometry, 300));
            return !thumbs.empty();
        },
        Session::kPatienceMs, 200);
    return static_cast<int>(thumbs.size());
}

std::vector<Rect> Viewer::ThumbnailRects()
{
    auto dialog = session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    if (!dialog) {
        return {};
    }
    return Thumbnails(session.WaitStable(dialog->geometry, 300));
}

testing::AssertionResult Viewer::DoubleClickThumbnail(int index)
{
    auto dialog = session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    if (!dialog) {
        Save("no-image-dialog");
        return testing::AssertionFailure() << "the image dialog is not there" << Output();
    }
    std::vector<Rect> thumbs;
    session.WaitUntil(
        [&] {
            thumbs = Thumbnails(session.WaitStable(dialog->geometry, 300));
            return static_cast<int>(thumbs.size()) > index;
        },
        Session::kPatienceMs, 200);
    Save("image-dialog");
    if (static_cast<int>(thumbs.size()) <= index) {
        return testing::AssertionFailure() << "the image dialog shows " << thumbs.size() << " thumbnails, not "
                                           << index + 1;
    }
    const Rect target = thumbs[static_cast<std::size_t>(index)];
    if (std::getenv("QL_DESKTOP_DEBUG")) {
        for (const Rect& t : thumbs) {
            std::printf("thumbnail %d,%d %dx%d\n", t.x, t.y, t.w, t.h);
        }
    }
    session.DoubleClick(target.Center());
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::OpenThumbnail(int index)
{
    auto dialog = session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    if (auto r = DoubleClickThumbnail(index); !r) {
        return r;
    }
    if (!session.WaitWindowGone(dialog->title, Session::kPatienceMs)) {
        Save("image-dialog-stays");
        return testing::AssertionFailure() << "the image dialog stayed open after the double-click" << Output();
    }
    ParkPointer();
    // The document window: what differs from the area's background, each
    // row of which is one colour (plain or a vertical gradient).
    // The tool windows ("Image control", "Navigator") float over the area as
    // windows of their own: they are left out.
    // The same box twice in a row: the window has settled (and the image
    // dialog's last pixels are gone).
    Rect box, previous;
    session.WaitUntil(
        [&] {
            previous = box;
            box = DocumentBox();
            return box.w >= 40 && box.h >= 40 && box.x == previous.x && box.y == previous.y &&
                   box.w == previous.w && box.h == previous.h;
        },
        Session::kPatienceMs, 200);
    if (box.Empty()) {
        Save("no-document-window");
        return testing::AssertionFailure() << "no document window appeared" << Output();
    }
    documentWindow = box;
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::OpenSamplePatientOnACopy(std::string& folder)
{
    if (!session.Ready()) {
        return testing::AssertionFailure() << session.Error();
    }
    folder = CopySampleFolder(session.TempFolder());
    if (auto r = Start(folder); !r) {
        return r;
    }
    if (auto r = OpenPatient(SamplePatient()); !r) {
        return r;
    }
    if (ThumbnailCount() <= 0) {
        return testing::AssertionFailure() << "the image dialog shows no thumbnails of " << SamplePatient()
                                           << Output();
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::OpenPatientImage(const std::string& folder, const std::string& lastName,
                                                  int thumbnail)
{
    if (auto r = Start(folder); !r) {
        return r;
    }
    if (auto r = OpenPatient(lastName); !r) {
        return r;
    }
    if (!session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains)) {
        Save("no-image-dialog-after-patient");
        return testing::AssertionFailure() << "opening the patient did not bring up the image dialog" << Output();
    }
    return OpenThumbnail(thumbnail);
}

testing::AssertionResult Viewer::OpenPatientLastImage(const std::string& folder, const std::string& lastName,
                                                      int moreThan)
{
    if (auto r = Start(folder); !r) {
        return r;
    }
    if (auto r = OpenPatient(lastName); !r) {
        return r;
    }
    const int count = ThumbnailCount();
    if (count <= moreThan) {
        return testing::AssertionFailure() << "the image dialog shows " << count << " thumbnails, not more than "
                                           << moreThan << Output();
    }
    return OpenThumbnail(count - 1);
}

testing::AssertionResult Viewer::TurnFitToViewOff()
{
    const std::optional<Rect> fit = ToolbarButton("Fit to view", {"Pan"});
    if (!fit) {
        return testing::AssertionFailure() << "the toolbar's buttons are not as expected";
    }
    session.Click(fit->Center());
    ParkPointer();
    if (!session.WaitUntil([&] { return ToolbarButton("Pan").has_value(); }, Session::kPatienceMs)) {
        return testing::AssertionFailure() << "fit to view did not turn off";
    }
    return testing::AssertionSuccess();
}

Rect Viewer::ImageRect() const
{
    // Inside the document window's frame (3 pixels) and title bar (about 23).
    return {documentWindow.x + 4, documentWindow.y + 25, documentWindow.w - 8, documentWindow.h - 29};
}

Shot Viewer::ImageShot() { return session.WaitStable(ImageRect(), 300); }

Shot Viewer::AreaShot() { return session.WaitStable(documentArea, 300); }

std::vector<Window> Viewer::Menus()
{
    std::vector<Window> out;
    for (const Window& w : session.Popups()) {
        // Qt marks a menu's window as a menu when it first shows and may
        // leave another type on it later: every popup but tool tips counts.
        const std::string type = session.WindowType(w.id);
        if (type != "TOOLTIP" && w.geometry.w > 30 && w.geometry.h > 20) {
            out.push_back(w);
        }
    }
    return out;
}

void Viewer::CloseMenus()
{
    // Escape closes the innermost menu: the next once it has gone.
    for (int i = 0; i < 6 && !Menus().empty(); ++i) {
        const std::size_t open = Menus().size();
        session.Key(XK_Escape);
        session.WaitUntil([&] { return Menus().size() < open; }, Session::kPatienceMs, 30);
    }
}

testing::AssertionResult Viewer::Menu(const std::string& top, const std::vector<std::string>& keys)
{
    CloseMenus();
    ParkPointer();
    session.Key(top, {"alt"});
    if (!session.WaitUntil([&] { return !Menus().empty(); }, Session::kPatienceMs)) {
        Save("menu-" + top + "-did-not-open");
        if (std::getenv("QL_DESKTOP_DEBUG")) {
            for (const Window& w : session.Popups()) {
                std::printf("popup %lx '%s' type '%s' %d,%d %dx%d\n", w.id, w.title.c_str(),
                            session.WindowType(w.id).c_str(), w.geometry.x, w.geometry.y, w.geometry.w, w.geometry.h);
            }
        }
        return testing::AssertionFailure() << "Alt+" << top << " opened no menu";
    }
    for (const std::string& key : keys) {
        session.Pause(60);
        session.Key(key);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult Viewer::AwaitCells(const std::string& what, int count,
                                            const std::function<bool(const std::string&)>& holds)
{
    std::string cells;
    if (auto r = session.Await(
            what, [&] { return holds(cells = CellPattern(AreaShot(), ToolWindowFrames(), count)); },
            [&] { return "cells " + cells; }, Session::kPatienceMs, 300);
        !r) {
        return r << Output();
    }
    return testing::AssertionSuccess();
}

void Viewer::ParkPointer()
{
    // The bottom-left corner of the screen: the status bar's empty left end.
    session.Move({1, session.ScreenHeight() - 1});
}

void Viewer::Save(const std::string& name)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string prefix = info ? std::string(info->test_suite_name()) + "-" + info->name() + "-" : "";
    SavePng(session.GrabScreen(), prefix + name);
}

std::string Viewer::Output() const
{
    return "\n" + session.ViewerState() + "\nprogram output:\n" + session.ViewerLog();
}

// The cells in which the program tiles count windows over an area: as many
// rows as the area's shape asks for, the columns to hold them all.
std::vector<Rect> TileCells(const Rect& area, int count)
{
    const double rows = std::ceil(std::sqrt(static_cast<double>(area.h) * count / area.w));
    const double columns = std::ceil(count / rows);
    const int w = static_cast<int>(area.w / columns);
    const int h = static_cast<int>(area.h / rows);
    std::vector<Rect> cells;
    for (int r = 0; r < static_cast<int>(rows); ++r) {
        for (int c = 0; c < static_cast<int>(columns); ++c) {
            cells.push_back({area.x + c * w, area.y + r * h, w, h});
        }
    }
    return cells;
}

// Share of the shot's rows outside the masks that are one colour: the area's
// background is (plain or a vertical gradient), a window over it is not.
double PlainRowShare(const Shot& shot, const std::vector<Rect>& masks)
{
    int rows = 0;
    int plain = 0;
    for (int y = 0; y < shot.height; ++y) {
        const std::uint8_t* first = nullptr;
        int counted = 0;
        int differ = 0;
        for (int x = 0; x < shot.width; ++x) {
            const Point at{shot.area.x + x, shot.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(at); })) {
                continue;
            }
            const std::uint8_t* p = shot.Pixel(x, y);
            first = first ? first : p;
            ++counted;
            differ += std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 24 ? 1 : 0;
        }
        if (counted >= 10) {
            ++rows;
            plain += differ * 50 < counted ? 1 : 0;
        }
    }
    return rows ? static_cast<double>(plain) / rows : 1.0;
}

// How the tile cells of the area show now: "W" a window, "." the background,
// "?" neither clearly (the middle of each cell, the tool windows left out).
std::string CellPattern(const Shot& area, const std::vector<Rect>& masks, int count)
{
    std::string pattern;
    for (const Rect& cell : TileCells(area.area, count)) {
        const double plain = PlainRowShare(area.Crop(cell.Inset(std::min(cell.w, cell.h) / 6)), masks);
        pattern += plain < 0.5 ? 'W' : plain > 0.9 ? '.' : '?';
    }
    return pattern;
}

bool OneWindowInOneCell(const std::string& cells)
{
    return std::count(cells.begin(), cells.end(), 'W') == 1 && std::count(cells.begin(), cells.end(), '?') == 0;
}

}  // namespace desktop
