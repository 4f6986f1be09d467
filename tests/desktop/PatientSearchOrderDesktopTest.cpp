// The patient search's hit list reordered as a user reorders it: a click on
// a column's header sorts the hits by that column (a second click on it turns
// the order round), and the selected hit stays selected wherever its row
// goes. The sample's five patients, first shown newest image first with the
// newest-imaged patient selected, give that patient a row of its own in each
// order.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <optional>

using namespace desktop;

namespace {

// The selection's blue.
bool SelectionBlue(const std::uint8_t* p) { return p[2] > 150 && p[0] < 110 && p[1] > 90 && p[1] < 190; }

// The selected row of the list: the band of rows most of whose width is the
// selection's blue.
std::optional<Rect> SelectedRow(const Shot& shot)
{
    int top = -1, bottom = -1, left = shot.width, right = -1;
    for (int y = 0; y < shot.height; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = 0; x < shot.width; ++x) {
            if (SelectionBlue(shot.Pixel(x, y))) {
                ++count;
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (count > shot.width / 2) {
            top = top < 0 ? y : top;
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0)
        return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

TEST(PatientSearchOrderDesktop, AHeaderClickOrdersTheHitsAndTheSelectionFollowsItsPatient)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(SampleFolder()));
    auto search = viewer.session.FindWindow("Search", Match::Contains);
    ASSERT_TRUE(search) << "the patient search is not there" << viewer.Output();
    viewer.ParkPointer();
    const Rect area = search->geometry;
    auto selected = [&] { return SelectedRow(viewer.session.WaitStable(area)); };
    const std::optional<Rect> first = selected();
    ASSERT_TRUE(first) << "the hit list shows no selected hit";
    viewer.Save("search-order-start");
    const int rowHeight = first->h;
    ASSERT_GE(rowHeight, 8);
    // The header stands right above the first row, where the selected hit
    // stands at the start.
    const int headerY = area.y + first->y - rowHeight / 2 - 2;
    auto header = [&](double share) {
        return Point{area.x + first->x + static_cast<int>(share * first->w), headerY};
    };
    // Clicks a header and waits for the selected hit's row: its index from the top.
    auto clickAndRow = [&](Point at, int expectedRow, const std::string& name) {
        viewer.session.Click(at);
        viewer.ParkPointer();
        int row = -1;
        viewer.session.WaitUntil(
            [&] {
                const std::optional<Rect> now = SelectedRow(viewer.session.Grab(area));
                row = now ? (now->y - first->y + rowHeight / 2) / rowHeight : -1;
                return row == expectedRow;
            },
            Session::kPatienceMs);
        viewer.Save("search-order-" + name);
        return row;
    };
    // Last name, ascending: the unknown patient first, Virtanen last.
    EXPECT_EQ(clickAndRow(header(0.08), 4, "last-name"), 4);
    // Date of birth, ascending: 1965, 1978, 1983 (Virtanen), 1990 after the
    // unknown patient.
    EXPECT_EQ(clickAndRow(header(0.55), 3, "date-of-birth"), 3);
    // Again: descending, the unknown patient last.
    EXPECT_EQ(clickAndRow(header(0.55), 1, "date-of-birth-descending"), 1);
}
