// Tables of the projection series rules: the start checks of a
// reconstruction, the limits element, the fiducial-quality warning, the
// capture order and the limits of image copies.

#include <gtest/gtest.h>

#include "tomo/ZQMProjectionRules.h"

namespace {

// Builds one slot per marker count and leaves the other fields at their defaults. The tests depend
// on those defaults meaning an ordinary, usable slot; a case that needs an ignored, empty or
// placeholder slot sets that afterwards.
std::vector<TZQMRecoSlot> Slots(const std::vector<int>& markers)
{
    std::vector<TZQMRecoSlot> slots;
    for (int m : markers) {
        TZQMRecoSlot slot;
        slot.Markers = m;
        slots.push_back(slot);
    }
    return slots;
}

// Expected texts with the limits already filled in. A changed limit in the rules has to be changed
// here as well.
const char* const kCount = "VT reconstruction cannot be started. Series must have 5 - 11 images.";
const char* const kOdd = "VT reconstruction cannot be started. Series must have an odd number of images.";
const char* const kMarkers =
    "VT reconstruction cannot be started. There must be 1 - 10 fiducials in every image used in VT reconstruction.";

}  // namespace

TEST(ZQMProjectionRules, StartChecksDecideInTheirOrder)
{
    struct Case {
        std::vector<int> Markers;
        int MinImages;
        std::string Failure;
    };
    // The order shows where a case breaks two rules: 12 images are both too many and even, and the
    // count message wins. Six images are within 5 - 11 and so reach the odd-number check. One slot
    // with 0 or 11 markers is enough to refuse the series, while 1 and 10 are still accepted. The
    // last two cases share their slots and differ in the required minimum, 5 against 6.
    const std::vector<Case> cases = {
        {{3, 3, 3, 3}, 0, kCount},
        {std::vector<int>(12, 3), 0, kCount},
        {std::vector<int>(13, 3), 0, kCount},
        {{3, 3, 3, 3, 3, 3}, 0, kOdd},
        {{3, 3, 3, 3, 3}, 0, ""},
        {std::vector<int>(11, 10), 0, ""},
        {std::vector<int>(7, 12), 0, kMarkers},
        {{3, 3, 0, 3, 3}, 0, kMarkers},
        {{3, 3, 11, 3, 3}, 0, kMarkers},
        {{1, 3, 3, 3, 3}, 5, ""},
        {{1, 3, 3, 3, 3}, 6,
         "VT reconstruction cannot be started. At least 6 images are needed to create reconstructed image."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZQMRecoStartFailure(Slots(c.Markers), c.MinImages), c.Failure) << c.Markers.size();
    }
}

TEST(ZQMProjectionRules, IgnoredEmptyAndPlaceholderSlotsAreNotCounted)
{
    // Three of seven slots are taken out, which leaves four usable. A minimum of 4 passes and 5
    // fails. The 5 - 11 and odd-number checks can't be using that count, since four would fail
    // both.
    std::vector<TZQMRecoSlot> slots = Slots({4, 0, 0, 0, 4, 4, 4});
    slots[1].Ignored = true;
    slots[2].Empty = true;
    slots[3].Placeholder = true;
    EXPECT_EQ(ZQMRecoStartFailure(slots, 4), "");
    EXPECT_NE(ZQMRecoStartFailure(slots, 5), "");
    // Slot 1 has no markers, so it breaks the marker rule as soon as it counts again. Slots 2 and
    // 3 have none either but stay excluded.
    slots[1].Ignored = false;
    EXPECT_EQ(ZQMRecoStartFailure(slots, 0), kMarkers);
}

TEST(ZQMProjectionRules, TheTranslatorSeesThePatternBeforeTheNumbers)
{
    // The callback records what it is given and wraps it in angle brackets. It must be called
    // once, with the %d still in place, and the numbers go into the text it returns. A translation
    // therefore has to keep both placeholders, in the same order.
    std::vector<std::string> seen;
    const std::string text = ZQMRecoStartFailure(Slots({1, 1, 1, 1}), 0, [&](const std::string& pattern) {
        seen.push_back(pattern);
        return "<" + pattern + ">";
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "VT reconstruction cannot be started. Series must have %d - %d images.");
    EXPECT_EQ(text, "<VT reconstruction cannot be started. Series must have 5 - 11 images.>");
}

TEST(ZQMProjectionRules, LimitsAreReadBySeriesSizeWithDefaults)
{
    // The two min_image_count elements differ only in series_size. Asking for 7 must give 6, not
    // the 4 of the element that comes first.
    CSafePtr<CXmlTreeNode> limits(new CXmlTreeNode());
    ASSERT_TRUE(limits->ParseXml("<limits><min_image_count series_size=\"5\">4</min_image_count>"
                                 "<min_image_count series_size=\"7\">6</min_image_count>"
                                 "<proj_fiducial_min_count>2</proj_fiducial_min_count>"
                                 "<proj_fiducial_max_count>20</proj_fiducial_max_count>"
                                 "<pan_fiducial_min_count>three</pan_fiducial_min_count>"
                                 "<pan_fiducial_max_count>8</pan_fiducial_max_count></limits>"));
    TZQMRecoLimits values;
    // The result is true although "three" can't be read as a number: it tells that the elements
    // were found, not that each held a usable value.
    EXPECT_TRUE(ZQMReadRecoLimits(limits, 7, values));
    EXPECT_EQ(values.MinImageCount, 6);
    EXPECT_EQ(values.ProjFiducialMin, 2);
    EXPECT_EQ(values.ProjFiducialMax, 20);
    EXPECT_EQ(values.PanFiducialMin, 0);  // no number: the default
    EXPECT_EQ(values.PanFiducialMax, 8);
    // No child for nine slots: 0, and not all five were found.
    EXPECT_FALSE(ZQMReadRecoLimits(limits, 9, values));
    EXPECT_EQ(values.MinImageCount, 0);
    // With no node at all the defaults are still written. The same object held 20 and 8 as
    // maximums from the calls before, so 100 shows that old values don't survive.
    EXPECT_FALSE(ZQMReadRecoLimits(CSafePtr<CXmlTreeNode>(), 7, values));
    EXPECT_EQ(values.ProjFiducialMax, 100);
    EXPECT_EQ(values.PanFiducialMax, 100);
}

TEST(ZQMProjectionRules, FiducialQualityWarning)
{
    // The most that passes without a warning here: two ones, plus a single zero that is neither
    // first nor last. Ones and zeros are counted separately, as three values below 2 are accepted
    // in this list.
    EXPECT_EQ(ZQMFiducialQualityMessage({1, 3, 0, 4, 1}, true), "");
    EXPECT_EQ(ZQMFiducialQualityMessage({}, true), "");
    // One zero is enough when it comes first. It also brings in the line about images without
    // markers, and the true flag adds the closing question.
    const std::string first0 = ZQMFiducialQualityMessage({0, 5, 5, 5, 5}, true);
    EXPECT_EQ(first0,
              "Image quality of the slice images may not be optimal due to low number of detected fiducials.\r\n"
              "Images without any markers cannot be used in VT reconstruction and need to be ignored.\r\n"
              "Manually assisted fiducial search might be able to find the missing fiducials.\r\n"
              "Do you want to continue to VT reconstruction anyway?");
    // Three ones and no zero: no line about images without markers, no question.
    EXPECT_EQ(ZQMFiducialQualityMessage({1, 1, 1, 4, 4}, false),
              "Image quality of the slice images may not be optimal due to low number of detected fiducials.\r\n"
              "Manually assisted fiducial search might be able to find the missing fiducials.");
    EXPECT_NE(ZQMFiducialQualityMessage({4, 0, 4, 0, 4}, false), "");  // two zeros
    EXPECT_NE(ZQMFiducialQualityMessage({4, 4, 4, 4, -1}, false), "");  // last below 1
}

TEST(ZQMProjectionRules, CaptureOrderAndMatrix)
{
    struct Case {
        int Slots;
        std::vector<int> Order;
        int Columns;
        int Rows;
    };
    // Capture starts at Slots / 2 in whole numbers, then runs from 0 upwards and skips the slot
    // already taken: for 7 slots it is 3, 0, 1, 2, 4, 5, 6. The matrix has room for every slot and
    // may leave cells free, such as one of 12 for 11 slots.
    const std::vector<Case> cases = {
        {5, {2, 0, 1, 3, 4}, 3, 2},
        {7, {3, 0, 1, 2, 4, 5, 6}, 3, 3},
        {11, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10}, 4, 3},
        {6, {3, 0, 1, 2, 4, 5}, 3, 2},
        {9, {4, 0, 1, 2, 3, 5, 6, 7, 8}, 3, 3},
        {10, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9}, 4, 3},
    };
    for (const Case& c : cases) {
        // Each step knows just the previous index and the slot count, so the whole order is
        // rebuilt by feeding the last result back in. The loop stops at the slot count and never
        // asks what follows the final slot; it also ends if an index is repeated.
        std::vector<int> order{ZQMFirstCaptureIndex(c.Slots)};
        while (static_cast<int>(order.size()) < c.Slots) {
            order.push_back(ZQMNextCaptureIndex(order.back(), c.Slots));
        }
        EXPECT_EQ(order, c.Order) << c.Slots;
        int columns = 0;
        int rows = 0;
        ZQMCaptureMatrixSize(c.Slots, columns, rows);
        EXPECT_EQ(columns, c.Columns) << c.Slots;
        EXPECT_EQ(rows, c.Rows) << c.Slots;
    }
}

TEST(ZQMProjectionRules, ImageCopyLimits)
{
    const std::string none = "Images cannot be copied. No images have been selected.";
    const std::string memory =
        "Images cannot be copied. Maximum memory size for copied images is 30 megabytes. Please select fewer images.";
    const std::string count =
        "Images cannot be copied. Maximum number of copied images is 20. Please select fewer images.";
    const std::uint64_t big = 4000ull * 4000 * 2;  // 30.5 MiB
    struct Case {
        int Count;
        std::uint64_t Bytes;
        std::string Refusal;
    };
    // The message speaks of 30 megabytes, yet the boundary is at 31 * 1048576: 32505855 bytes pass
    // and 32505856 are refused. One image of 32000000 bytes is therefore accepted. For the number
    // of images, 20 is the last accepted value.
    const std::vector<Case> cases = {
        {0, 0, none},
        {1, big, ""},
        {2, 2 * big, memory},
        {1, 31ull * 1048576 - 1, ""},
        {1, 31ull * 1048576, memory},
        {20, 20 * 1024, ""},
        {21, 21 * 1024, count},
        {25, 2 * big, memory},  // the memory limit is told first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZQMImageCopyRefusal(c.Count, c.Bytes), c.Refusal) << c.Count << " " << c.Bytes;
    }
}

TEST(ZQMProjectionRules, MoveTable)
{
    struct Case {
        bool ReadOnly;
        bool Same;
        int Status;
        TZQMMoveStep Step;
    };
    // ReadOnly decides first, even when the target is the same. Next, an unchanged target means
    // nothing to do, whatever needs saving. Only then does the status choose: 0 rewrites the XML,
    // 1 saves before moving, 2 just moves.
    const std::vector<Case> cases = {
        {true, false, 2, TZQMMoveStep::Refused}, {true, true, 0, TZQMMoveStep::Refused},
        {false, true, 1, TZQMMoveStep::Nothing}, {false, false, 0, TZQMMoveStep::RewriteXml},
        {false, false, 1, TZQMMoveStep::SaveAndMove}, {false, false, 2, TZQMMoveStep::Move},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZQMMoveSeriesStep(c.ReadOnly, c.Same, c.Status), c.Step);
    }
}
