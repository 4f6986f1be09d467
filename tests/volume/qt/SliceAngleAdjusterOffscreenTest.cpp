// Without OpenGL (the offscreen platform) the adjuster gives the described
// answer: the series cannot be set, reported through the viewer's handler.

#include <gtest/gtest.h>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "support/qt/QtTestSupport.h"
#include "volume/qt/ImagePanel3D.h"
#include "volume/qt/ZQMSliceAngleAdjuster.h"

namespace {

TEST(SliceAngleAdjusterOffscreen, SettingASeriesReportsThatThePanelCannotTakeIt)
{
    qttest::EnsureQtApplication();
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    for (int i = 0; i < 4; ++i) {
        series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, CImage::TypeGrey)));
    }
    TZQMSliceAngleAdjuster adjuster;
    std::vector<std::string> errors;
    TZQMSliceAngleAdjusterEvents events;
    events.OnError = [&](TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    adjuster.SetEvents(events);
    adjuster.SetSeries(series);
    if (TImagePanel3D::OpenGLAvailable()) {
        // An offscreen platform that reaches a display's OpenGL after all.
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(adjuster.Panel()->GetSliceCount(), 4);
        return;
    }
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot set series.\nInternal error: TImagePanel3D::SetImage failed."});
    EXPECT_EQ(adjuster.Panel()->GetSliceCount(), 0);
}

}  // namespace
