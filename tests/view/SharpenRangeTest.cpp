// Filters run again and again on a 12-bit panorama: the pixel range stays
// the one the filter clamps to, and the contrast and brightness the user set
// stay where they were, also after a filter that narrows the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQImageStubInterface.h"
#include "view/qt/UberImage.h"

namespace {

std::pair<int, int> DataRangeOf(const CSafePtr<CImage>& image)
{
    const auto* p = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    const auto [lo, hi] = std::minmax_element(p, p + static_cast<std::size_t>(image->width) * image->height);
    return {*lo, *hi};
}

struct SharpenRangeApplicationFirst {
    SharpenRangeApplicationFirst() { qttest::EnsureQtApplication(); }
};

struct SharpenRangeFixture : ::testing::Test, SharpenRangeApplicationFirst {
    SharpenRangeFixture()
    {
        View.resize(400, 300);
        View.show();
    }
    bool Open()
    {
        CSafePtr<CImage> sample =
            LoadD32Image((std::string(QL_FIXTURES_DIR) + "/../../samples/exported_images/Almeida_export_1_1.d32").c_str());
        if (!sample.IsValid() || sample->bytesPerPixel != 2)
            return false;
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        series->AddImage(sample);
        View.SetImageSeries(series, 0);
        return View.GetCustomImageInterface() != nullptr;
    }
    TRQUberImage View;
};


TEST_F(SharpenRangeFixture, EightSharpenPassesKeepTheRangeAndTheUsersContrastAndBrightness)
{
    ASSERT_TRUE(Open());
    TRQCustomImageInterface* face = View.GetCustomImageInterface();
    const auto range = DataRangeOf(View.GetWorkingImage());
    ASSERT_EQ(face->GetMinPixelValue(), range.first);
    ASSERT_EQ(face->GetMaxPixelValue(), range.second);
    // The user's own setting in the priority that keeps contrast and brightness.
    face->SetCB(25, 40);
    const int contrast = face->GetContrast(), brightness = face->GetBrightness();
    for (int press = 1; press <= 8; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(View.ApplyFilter(ftSharpen5x5));
        // The filter clamps to the image's range: it neither leaves it nor loses it.
        EXPECT_EQ(DataRangeOf(View.GetWorkingImage()), range);
        EXPECT_EQ(face->GetMinPixelValue(), range.first);
        EXPECT_EQ(face->GetMaxPixelValue(), range.second);
        // The histogram's axis (the range after the base operation) stays.
        EXPECT_EQ(face->GetMinPixValAfterBaseOperation(), range.first);
        EXPECT_EQ(face->GetMaxPixValAfterBaseOperation(), range.second);
        EXPECT_EQ(face->GetContrast(), contrast);
        EXPECT_EQ(face->GetBrightness(), brightness);
    }
}

TEST_F(SharpenRangeFixture, AFilterThatNarrowsTheRangeLeavesContrastAndBrightnessAlone)
{
    ASSERT_TRUE(Open());
    TRQCustomImageInterface* face = View.GetCustomImageInterface();
    const int contrast = face->GetContrast(), brightness = face->GetBrightness();
    const int width = face->GetMaxPixelValue() - face->GetMinPixelValue();
    // Noise reduction averages the extremes away: the range shrinks.
    ASSERT_TRUE(View.ApplyFilter(ftNoiseReduction));
    const auto range = DataRangeOf(View.GetWorkingImage());
    EXPECT_EQ(face->GetMinPixelValue(), range.first);
    EXPECT_EQ(face->GetMaxPixelValue(), range.second);
    ASSERT_LT(range.second - range.first, width) << "the filter did not narrow the range";
    EXPECT_EQ(face->GetContrast(), contrast);
    EXPECT_EQ(face->GetBrightness(), brightness);
}

// Reloading the view's state from its image XML (what a full-mouth slot does
// when another window gives its image back) reports no change of the image;
// a filter does.
TEST_F(SharpenRangeFixture, ReloadingTheStateFromTheImageXmlIsNoChange)
{
    ASSERT_TRUE(Open());
    int modified = 0;
    View.OnImageModified = [&modified] { ++modified; };
    ASSERT_TRUE(View.UpdateFromImageXml());
    EXPECT_EQ(modified, 0) << "the reload counted as a change";
    ASSERT_TRUE(View.ApplyFilter(ftSharpen5x5));
    EXPECT_GT(modified, 0) << "a filter is a change";
}

}  // namespace
