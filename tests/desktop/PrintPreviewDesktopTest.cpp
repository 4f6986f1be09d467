// The print editor's page on the screen with a header above a full-mouth
// series: the header's boxes reach below the band its letters take, and the
// screen shows what lies under them as the printer gets it, the series'
// slots with straight top edges and its caption line whole. Judged by
// screenshots only.

#include "PrintSteps.h"
#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace desktop;

namespace {

bool NearWhite(const std::uint8_t* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }
// The page or the light grey of an image's box around its picture.
bool Blank(const std::uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
bool LetterDark(const std::uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }

// Per column of the page (white on the shot's first rows, its top margin):
// the first row that starts 30 rows of which 25 or more are not blank (a
// picture, with room for a bright filling; letters are shorter); -1 where
// none does and off the page.
std::vector<int> PictureTops(const Shot& shot)
{
    std::vector<int> tops(static_cast<std::size_t>(shot.width), -1);
    for (int x = 0; x < shot.width; ++x) {
        if (shot.height < 8 || !Blank(shot.Pixel(x, 6))) continue;
        for (int y = 0; y + 30 <= shot.height; ++y) {
            if (Blank(shot.Pixel(x, y))) continue;
            int ink = 0;
            for (int k = 0; k < 30; ++k) ink += !Blank(shot.Pixel(x, y + k));
            if (ink >= 25) {
                tops[static_cast<std::size_t>(x)] = y;
                break;
            }
        }
    }
    return tops;
}

struct Slot {
    int left, right, top;
};

// The pictures side by side in the shot's first row of pictures: columns
// with a picture top in that row, gaps of up to 5 columns joined (a bright
// post in a slot), runs of 30 or more columns, each with the median top of
// its columns.
std::vector<Slot> TopRowSlots(const Shot& shot)
{
    const std::vector<int> tops = PictureTops(shot);
    int first = shot.height;
    for (int t : tops)
        if (t >= 0) first = std::min(first, t);
    auto inRow = [&](int x) {
        const int t = tops[static_cast<std::size_t>(x)];
        return t >= 0 && t < first + 40;
    };
    std::vector<Slot> slots;
    int start = -1, last = -1;
    auto close = [&] {
        if (start >= 0 && last - start + 1 >= 30) {
            std::vector<int> column;
            for (int c = start; c <= last; ++c)
                if (inRow(c)) column.push_back(tops[static_cast<std::size_t>(c)]);
            std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
            slots.push_back({start, last, column[column.size() / 2]});
        }
        start = -1;
    };
    for (int x = 0; x < shot.width; ++x) {
        if (!inRow(x)) continue;
        if (start >= 0 && x - last > 6) close();
        if (start < 0) start = x;
        last = x;
    }
    close();
    return slots;
}

// The zoom box: the first white field, 40 to 160 pixels wide, near the top
// of the editor (the scale box beside it is greyed out for a series).
std::optional<Rect> ZoomBox(const Shot& editor)
{
    for (int y = 20; y < std::min(editor.height, 140); ++y)
        if (const std::vector<Rect> fields = WhiteFieldsOnRow(editor, y); !fields.empty())
            return fields.front();
    return std::nullopt;
}

// Rows with dark pixels between the columns, above the row.
int InkedRows(const Shot& shot, int left, int right, int top, int bottom)
{
    int rows = 0;
    for (int y = std::max(0, top); y < std::min(shot.height, bottom); ++y) {
        bool dark = false;
        for (int x = left; x <= right && !dark; ++x) dark = LetterDark(shot.Pixel(x, y));
        rows += dark;
    }
    return rows;
}

}  // namespace

TEST(PrintPreviewDesktop, AHeaderCoversNeitherTheSeriesSlotsNorItsCaption)
{
    ASSERT_TRUE(HavePdfToPpm()) << "pdftoppm (poppler-utils) is not installed";
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"));
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kEditor, 15000);
    ASSERT_TRUE(editor) << viewer.Output();
    Rect place = editor->geometry;
    std::optional<Rect> found;
    viewer.session.WaitUntil(
        [&] {
            place = viewer.session.Geometry(editor->id).value_or(place);
            found = ZoomBox(viewer.session.WaitStable(place, 300, 8000));
            return found.has_value();
        },
        120000, 100);
    viewer.Save("editor");
    ASSERT_TRUE(found) << "no zoom box in the editor's tool bar";
    const Rect zoomBox = *found;

    // Header and Footer, the fourth caption of the tool bar: a free text
    // (no choice of the list) on the left and in the middle of the header.
    viewer.session.Click({zoomBox.x - 370, zoomBox.y});
    const auto setup = viewer.session.WaitForWindow("Setup", 60000);
    ASSERT_TRUE(setup) << "Header and Footer opened no dialog" << viewer.Output();
    // Drawn: its fields show (the text cursor of the focused one blinks, so
    // the dialog never stands still).
    const bool drawn = viewer.session.WaitUntil(
        [&] {
            const Shot dialog = viewer.session.Grab(setup->geometry);
            for (int y = 0; y < dialog.height; ++y) {
                int run = 0;
                for (int x = 0; x < dialog.width; ++x)
                    if ((run = NearWhite(dialog.Pixel(x, y)) ? run + 1 : 0) >= 100) return true;
            }
            return false;
        },
        60000, 100);
    viewer.Save("header-footer");
    ASSERT_TRUE(drawn) << "the header and footer dialog shows no fields";
    // The header's left field, a third down the dialog's client area, and
    // by Tab its middle one.
    viewer.session.Click({setup->geometry.x + setup->geometry.w * 5 / 8, setup->geometry.y + 87});
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type("Kestrel");
    viewer.session.Key("Tab");
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type("Kestrel");
    viewer.Save("header-typed");
    // OK, left of Cancel in the dialog's bottom right corner.
    viewer.session.Click({setup->geometry.x + setup->geometry.w - 137, setup->geometry.y + setup->geometry.h - 27});
    ASSERT_TRUE(viewer.session.WaitWindowGone("Setup", 60000)) << viewer.Output();

    // The page at 150 %, and its top as the screen shows it: the series'
    // top row of slots under the header.
    viewer.session.Click(zoomBox.Center());
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type("150");
    viewer.session.Key("Return");
    viewer.ParkPointer();
    Shot shot;
    std::vector<Slot> slots;
    auto look = [&](const std::function<bool()>& also) {
        return viewer.session.WaitUntil(
            [&] {
                shot = viewer.session.WaitStable({place.x, zoomBox.y + 36, place.w - 260, 400}, 300, 60000);
                slots = TopRowSlots(shot);
                return slots.size() >= 5 && slots[4].right - slots[0].left > 400 && also();
            },
            120000, 200);
    };
    look([] { return true; });
    viewer.Save("preview");
    SavePng(shot, "PrintPreviewDesktop-slots");
    ASSERT_GE(slots.size(), 5u) << "the series' top row was not found on the page (" << slots.size()
                                << " pictures side by side)";
    // The slots under the header's boxes start where the others do.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_NEAR(slots[i].top, slots[0].top, 2)
            << "slot " << i + 1 << " of the top row starts at row " << slots[i].top << ", slot 1 at " << slots[0].top;
    const int header = InkedRows(shot, slots[0].left, slots[0].right, 0, slots[0].top);
    EXPECT_GE(header, 8) << "no header above the series";

    // Patient Name, the first entry under Image Information (the lowest
    // list of the editor's right side, its box 250 pixels left of the
    // editor's right edge), ticked: a caption line shows between the
    // header's letters and the slots.
    int headerBottom = 0;
    for (int y = 0; y < slots[0].top; ++y)
        if (InkedRows(shot, slots[0].left, slots[0].right, y, y + 1)) headerBottom = y;
    viewer.session.Click({place.x + place.w - 250, place.y + 781});
    viewer.ParkPointer();
    const bool shown =
        look([&] { return InkedRows(shot, slots[0].left, slots[0].right, headerBottom + 2, slots[0].top) > 0; });
    viewer.Save("caption");
    SavePng(shot, "PrintPreviewDesktop-caption");
    ASSERT_TRUE(shown) << "no caption line between the header and the slots after Patient Name was ticked";
    // The caption line over slot 1 is as high on the screen as the header's
    // letters above it: not cut.
    const int caption = InkedRows(shot, slots[0].left, slots[0].right, headerBottom + 2, slots[0].top);
    EXPECT_GE(caption, header - 3) << "the caption line shows " << caption << " rows of letters, the header " << header;
}
