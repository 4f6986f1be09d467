/*
 * Checks how a series gets its preview image: which frame is used, what is refused and which
 * thread renders. The helpers build small images with known pixels and wrap them in a series;
 * success shows as a replaced preview, while a refusal returns false. A Qt application must exist
 * before any preview is made.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <thread>
#include <vector>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/MainThreadInvoker.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/SeriesPreview.h"

namespace series_preview_test {

namespace {

CSafePtr<CImage> MakeImage(unsigned frames, TRQImageType type)
{
    CSafePtr<CImage> image(new CImage(40, 30, 8, 1, frames, 1));
    for (unsigned f = 0; f < frames; ++f) {
        // Each row is a ramp of 6 per column, raised by 10 per frame. The cast wraps high values:
        // in frame 3 the last column is 39 * 6 + 30 = 264, stored as 8.
        std::vector<unsigned char> pixels(40 * 30);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i % 40) * 6 + f * 10);
        image->WriteFramePixels(f, pixels.data(), 40 * 30, 0);
    }
    image->orientation = 7;
    SetImageModality(image->info, type);
    return image;
}

CSafePtr<CImageSeries> MakeSeries(TRQImageType type, std::vector<CSafePtr<CImage>> images)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The series has its own type beside that of its images, and the thumbnail depends on it: a
    // series of type 0 is refused below although its image is a panorama.
    SetSeriesModality(series->GetInfo(), type);
    for (auto& image : images)
        series->AddImage(image);
    return series;
}

} // namespace

TEST(SeriesPreview, VolumePreviewFromTheMiddleFrameLeavesTheSeriesAlone)
{
    qttest::EnsureQtApplication();
    auto volume = MakeImage(7, rqitCBCTVolume);
    auto series = MakeSeries(rqitCBCTVolume, {volume});
    const std::string xml = volume->info->GetXml();
    // Frame 3 is the middle of 0 .. 6, and 1200 is its size in bytes, 40 * 30. The copy lets the
    // test detect rendering that writes into the source.
    const std::vector<unsigned char> frame3(volume->GetFrameBuffer(3), volume->GetFrameBuffer(3) + 1200);
    CImage* before = series->GetPreviewImage().Get();
    ASSERT_TRUE(CreateSeriesThumbnail(series));
    ASSERT_TRUE(series->GetPreviewImage().Get());
    EXPECT_NE(series->GetPreviewImage().Get(), before);
    EXPECT_EQ(volume->info->GetXml(), xml);
    EXPECT_EQ(std::vector<unsigned char>(volume->GetFrameBuffer(3), volume->GetFrameBuffer(3) + 1200), frame3);
    EXPECT_EQ(volume->frameCount, 7u);
}

TEST(SeriesPreview, RefusesFramesAndIndicesOutside)
{
    qttest::EnsureQtApplication();
    auto series = MakeSeries(rqitPanorama, {MakeImage(2, rqitPanorama)});
    CImage* before = series->GetPreviewImage().Get();
    // The arguments are the image index and then the frame index: frame 2 is one past the end of
    // two frames, and image 1 is one past the only image.
    EXPECT_FALSE(CreateSeriesPreview(0, 2, series));
    EXPECT_FALSE(CreateSeriesPreview(1, 0, series));
    EXPECT_FALSE(CreateSeriesPreview(0, -1, series));
    EXPECT_FALSE(CreateSeriesPreview(0, 0, CSafePtr<CImageSeries>()));
    EXPECT_EQ(series->GetPreviewImage().Get(), before);
    EXPECT_FALSE(CreateSeriesThumbnail(MakeSeries(static_cast<TRQImageType>(0), {MakeImage(1, rqitPanorama)})));
}

TEST(SeriesPreview, AWorkerHandsTheRenderingToTheMainThread)
{
    qttest::EnsureQtApplication();
    auto series = MakeSeries(rqitPanorama, {MakeImage(1, rqitPanorama)});
    CImage* before = series->GetPreviewImage().Get();
    IRQMainThreadInvoker& invoker = GetMainThreadInvoker();
    ASSERT_TRUE(invoker.IsMainThread());
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    std::thread worker([&] {
        result = CreateSeriesPreview(0, 0, series);
        // Set after the result and before Notify, so the woken main thread sees the condition met
        // and the result already stored.
        done = true;
        invoker.Notify();
    });
    // The main thread must serve calls while it waits. Joining at once would block it, and the
    // worker's rendering, which needs this thread, could not finish.
    invoker.WaitServing([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(series->GetPreviewImage().Get());
    EXPECT_NE(series->GetPreviewImage().Get(), before);
}

}  // namespace series_preview_test
