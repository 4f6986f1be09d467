#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ViewTestPixels.h"
#include "controls/MovableControls.h"
#include "image/Image.h"
#include "processing/ColorMap.h"
#include "view/RQImage.h"
#include "view/RQImageCustomIFImpl.h"

namespace display_test {

namespace {

CSafePtr<CImage> MakeImage(int w, int h, int bytes, std::function<int(int, int)> value)
{
    CSafePtr<CImage> image(new CImage(w, h, bytes == 1 ? 8 : 16, bytes, 1));
    unsigned char* p = image->GetFrameBuffer(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = value(x, y);
            if (bytes == 1)
                p[y * w + x] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<std::uint16_t*>(p)[y * w + x] = static_cast<std::uint16_t>(v);
        }
    return image;
}

CSafePtr<CImage> Ramp16(int w, int h) { return MakeImage(w, h, 2, [w](int x, int) { return x * 4095 / (w - 1); }); }

} // namespace

TEST(ImageDisplay, FreshDisplayDefaults)
{
    TRQImage d;
    EXPECT_EQ(d.GetZoomPercentage(), CurrencyFromInt(100));
    EXPECT_EQ(d.GetMaxZoomPercentage(), CurrencyFromInt(500));
    EXPECT_EQ(d.GetBackGroundColor(), clBtnFace);
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), 666666);
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), 0);
    d.SetPseudoColorWindowWidth(100); // limited by 65536 - 666666
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), 0);
    EXPECT_EQ(d.GetPseudoColor(), clYellow);
    EXPECT_EQ(d.GetWidth(), 300);
}

TEST(ImageDisplay, BandLimits)
{
    TRQImage d;
    d.SetPseudoColorWindowOffset(65000);
    d.SetPseudoColorWindowWidth(1000);
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), 536);
    d.SetPseudoColorWindowOffset(65500);
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), 65000);
    // The window setter limits its offset like every other offset change.
    d.SetPseudoColorWindow(TPoint{70000, 10});
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), 65000);
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), 10);
    d.SetPseudoColorWindow(TPoint{-5, 10});
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), 0);
}

TEST(ImageDisplay, GreyLutFollowsDisplayLutAndInversion)
{
    TRQImage d;
    d.SetImage(Ramp16(64, 4));
    // Every input, with the window inside the pixel range too (the table then
    // starts above 0 and ends below the top input).
    for (int window : {0, 1}) {
        SCOPED_TRACE(window);
        if (window) {
            d.SetInverted(false);
            d.SetWindowOffset(1000);
            d.SetWindowWidth(1024);
        }
        const CLut* lut = d.GetCustomImageInterface()->GetCompleteLut().Get();
        ASSERT_NE(lut, nullptr);
        int wrong = 0;
        for (int v = 0; v < 65536; ++v)
            wrong += d.GetGrayLut()[v] != static_cast<int>(lut->GetValue(static_cast<std::uint16_t>(v)) / 256.0);
        EXPECT_EQ(wrong, 0);
        d.SetInverted(true);
        lut = d.GetCustomImageInterface()->GetCompleteLut().Get();
        wrong = 0;
        for (int v = 0; v < 65536; ++v)
            wrong += d.GetGrayLut()[v] !=
                     static_cast<int>(std::trunc(255.0 - lut->GetValue(static_cast<std::uint16_t>(v)) / 256.0));
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageDisplay, ZoomedCopyCapOnLargeEnlargements)
{
    TRQImage d;
    d.SetBounds(0, 0, 200, 200);
    d.SetImage(MakeImage(1000, 1000, 1, [](int x, int y) { return (x + y) & 255; }));
    d.SetZoomPercentage(CurrencyFromInt(200));
    EXPECT_EQ(d.GetMinimizedImageWidth(), 2000);
    EXPECT_EQ(d.GetCopyWidth(), 1000); // 4,000,000 pixels > cap: the image's own size
    d.SetZoomPercentage(CurrencyFromInt(170));
    EXPECT_EQ(d.GetMinimizedImageWidth(), 1700);
    EXPECT_EQ(d.GetCopyWidth(), 1700);
    EXPECT_EQ(d.GetCopyHeight(), 1700);
}

TEST(ImageDisplay, ZoomLimits)
{
    TRQImage d;
    d.SetImage(Ramp16(100, 50));
    d.SetZoomPercentage(5000); // 0.5 %
    EXPECT_EQ(d.GetZoomPercentage(), CurrencyFromInt(1));
    d.SetZoomPercentage(CurrencyFromInt(900));
    EXPECT_EQ(d.GetZoomPercentage(), CurrencyFromInt(500));
    d.SetMaxZoomPercentage(0);
    EXPECT_EQ(d.GetMaxZoomPercentage(), CurrencyFromInt(500));
    d.SetMaxZoomPercentage(CurrencyFromInt(300));
    EXPECT_EQ(d.GetZoomPercentage(), CurrencyFromInt(300));
}

TEST(ImageDisplay, FitToViewSizesZoomAndMargin)
{
    TRQControlSurface surface;
    surface.Resize(500, 500);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 500, 500);
    d.SetBackGroundColor(0x0000FF); // red, stored 0x00BBGGRR
    d.SetImage(MakeImage(1000, 800, 1, [](int, int) { return 200; }));
    d.SetFitToView(true);
    surface.PaintDirty();
    EXPECT_EQ(d.GetMinimizedImageWidth(), 500);
    EXPECT_EQ(d.GetMinimizedImageHeight(), 400);
    EXPECT_EQ(d.GetZoomPercentage(), CurrencyFromInt(50));
    EXPECT_EQ(surface.Buffer().Pixel(250, 399) & 0xFFFFFF, d.GetGrayLut()[200] * 0x010101u);
    EXPECT_EQ(surface.Buffer().Pixel(250, 400), 0xFFFF0000u);
    EXPECT_EQ(d.GetPanPosX(), 0);
}

// A surface's buffer is not cleared when it is sized: a paint of the whole
// surface after a resize leaves nothing of what its room held, for a fitted
// picture with its margins, a panned one, a display without a picture and a
// surface without controls.
TEST(ImageDisplay, WholePaintAfterAResizeLeavesNothingTheBufferHeld)
{
    const auto paint = [](std::uint32_t held, int setup) {
        TRQControlSurface surface;
        surface.Resize(60, 40);
        TRQImage d;
        if (setup < 3) {
            surface.AddControl(&d);
            d.SetBounds(0, 0, 200, 120);
            d.SetBackGroundColor(0x00FF00);
            if (setup == 0) {
                d.SetImage(Ramp16(300, 100));
                d.SetFitToView(true);
            } else if (setup == 1) {
                d.SetImage(Ramp16(300, 200));
                d.SetPanPosX(40);
            }
        }
        surface.PaintDirty();
        surface.Resize(200, 120);
        surface.Buffer().Fill(held);
        surface.PaintDirty();
        const TRQPixelBuffer& b = surface.Buffer();
        return std::vector<std::uint32_t>(b.Bits(), b.Bits() + std::size_t{200} * 120);
    };
    for (int setup = 0; setup < 4; ++setup) {
        const std::vector<std::uint32_t> cleared = paint(0, setup);
        EXPECT_EQ(paint(0xFF123456u, setup), cleared) << "setup " << setup;
        EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0u), 0) << "setup " << setup;
    }
}

TEST(ImageDisplay, FitWithZeroSizeControlDoesNotDivideByZero)
{
    TRQControlSurface surface;
    surface.Resize(100, 100);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 0, 0);
    d.SetImage(Ramp16(64, 64));
    d.SetFitToView(true);
    TRQCanvas canvas(surface.Buffer(), 0, 0, TRect{0, 0, 100, 100});
    d.Paint(canvas);
    EXPECT_EQ(d.GetMinimizedImageWidth(), 0);
    EXPECT_EQ(d.GetZoomPercentage(), 0);
    EXPECT_TRUE(d.GetLastPaintSuccessful());
}

TEST(ImageDisplay, PanBeyondImageIsLimitedAtPaint)
{
    TRQControlSurface surface;
    surface.Resize(100, 100);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 100, 100);
    d.SetImage(Ramp16(300, 200));
    int panChanges = 0;
    d.OnPanPosChange = [&](TObject*) { ++panChanges; };
    d.SetPanPosX(1000);
    d.SetPanPosY(-20);
    EXPECT_EQ(d.GetPanPosX(), 1000);
    const int before = panChanges;
    surface.PaintDirty();
    EXPECT_EQ(d.GetPanPosX(), 200);
    EXPECT_EQ(d.GetPanPosY(), 0);
    EXPECT_GT(panChanges, before);
}

TEST(ImageDisplay, SixteenBitRampThroughWindowPaintsTheLut)
{
    TRQControlSurface surface;
    surface.Resize(256, 8);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 256, 8);
    d.SetImage(MakeImage(256, 8, 2, [](int x, int) { return 1000 + x * 8; })); // 1000 .. 3040
    d.SetWindowingPriority(wpKeepWidthOffset);
    d.SetWindowOffset(1512); // window over values 1512 .. 2535
    d.SetWindowWidth(1024);
    surface.PaintDirty();
    const TRQPixelBuffer& b = surface.Buffer();
    // Below the window black, above it white, inside a rising ramp through the LUT.
    EXPECT_EQ(b.Pixel(10, 3), 0xFF000000u);
    EXPECT_EQ(b.Pixel(250, 3), 0xFFFFFFFFu);
    int previous = -1;
    for (int x = 64; x < 192; ++x) {
        const std::uint32_t p = b.Pixel(x, 4);
        const int grey = static_cast<int>(p & 0xFF);
        EXPECT_EQ(p, 0xFF000000u | d.GetGrayLut()[1000 + x * 8] * 0x010101u);
        EXPECT_GE(grey, previous);
        previous = grey;
    }
    EXPECT_GT(previous, 200);
}

TEST(ImageDisplay, CentreOfInterestOutsideImageUsesZero)
{
    TRQImage d;
    d.SetBounds(0, 0, 100, 100);
    d.SetImage(Ramp16(50, 50));
    d.SetCenterOfInterestForZooming(80, 10);
    EXPECT_EQ(d.GetCenterOfInterest().X, 0);
    EXPECT_EQ(d.GetCenterOfInterest().Y, 10);
}

TEST(ImageDisplay, SliceUpdatesOnlyValidRanges)
{
    TRQImage d;
    CSafePtr<CImage> image = Ramp16(50, 50);
    d.SetImage(image);
    const std::uint16_t before = d.CopyValueAt(0, 0);
    reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0))[0] = 4000;
    for (auto range : {std::pair{50, 50}, std::pair{-1, 10}, std::pair{10, 101}}) {
        d.UpdateMinimizedDataSlice(range.first, range.second);
        EXPECT_EQ(d.CopyValueAt(0, 0), before);
    }
    d.UpdateMinimizedDataSlice(0, 10);
    EXPECT_EQ(d.CopyValueAt(0, 0), 4000);
}

TEST(ImageDisplay, NoImageOperations)
{
    TRQImage d;
    int events = 0;
    d.OnImageDataChanged = [&](TObject*) { ++events; };
    d.OnRotate = [&](TObject*) { ++events; };
    EXPECT_FALSE(d.RotateLeft());
    EXPECT_FALSE(d.FlipHorizontal());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(d.GetBitDepth(), -1);
    EXPECT_EQ(d.GetOriginalWidth(), 300); // the control's size
}

TEST(ImageDisplay, OriginalPixelValueOnMarginIsZero)
{
    TRQImage d;
    d.SetBounds(0, 0, 200, 100);
    d.SetImage(MakeImage(20, 100, 2, [](int, int) { return 777; }));
    EXPECT_EQ(d.GetOriginalPixelValueAt(5, 5), 777);
    EXPECT_EQ(d.GetOriginalPixelValueAt(150, 5), 0);
}

TEST(ImageDisplay, RotationSwapsSizeAndFiresEvents)
{
    TRQImage d;
    d.SetImage(MakeImage(40, 20, 1, [](int x, int) { return x; }));
    int rotations = 0;
    d.OnRotate = [&](TObject*) { ++rotations; };
    EXPECT_TRUE(d.RotateLeft());
    EXPECT_EQ(d.GetOriginalWidth(), 20);
    EXPECT_EQ(d.GetOriginalHeight(), 40);
    EXPECT_EQ(rotations, 1);
    EXPECT_TRUE(d.FlipVertical());
    EXPECT_EQ(rotations, 1);
}

TEST(ImageDisplay, StubRoutesHookBeforeEventAndWheel)
{
    TRQControlSurface surface;
    surface.Resize(100, 100);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 100, 100);
    std::vector<std::string> calls;
    d.GetImageStubInterface()->SetOnImageMouseDown(
        [&](TObject*, TMouseButton, TShiftState, int, int) { calls.push_back("hook"); });
    d.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { calls.push_back("event"); };
    surface.MouseDown(mbLeft, ssLeft, 10, 10);
    surface.MouseUp(mbLeft, 0, 10, 10);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "hook");
    EXPECT_EQ(calls[1], "event");
    d.GetImageStubInterface()->SetOnImageMouseDown(nullptr);
    calls.clear();
    surface.MouseDown(mbLeft, ssLeft, 10, 10);
    EXPECT_EQ(calls, std::vector<std::string>{"event"});
    std::vector<int> wheel;
    d.GetImageStubInterface()->SetOnImageMouseWheel([&](TObject*, int p) { wheel.push_back(p); });
    d.OnMouseWheel = [&](TObject*, int p) { wheel.push_back(-p); };
    EXPECT_TRUE(surface.MouseWheel(0, -240, 10, 10));
    EXPECT_EQ(wheel, (std::vector<int>{-240, 240}));
}

TEST(ImageDisplay, AssignFromImageCopiesDisplayValues)
{
    TRQImage a;
    a.SetBounds(5, 6, 70, 80);
    a.SetImage(Ramp16(60, 60));
    a.SetPseudoColorWindowOffset(100);
    a.SetPseudoColorWindowWidth(50);
    a.SetInverted(true);
    a.SetGamma(CurrencyFromInt(2));
    TRQImage b;
    b.SetImage(Ramp16(60, 60));
    EXPECT_TRUE(b.Assign(&a));
    EXPECT_EQ(b.BoundsRect(), a.BoundsRect());
    EXPECT_EQ(b.GetPseudoColorWindowOffset(), 100);
    EXPECT_EQ(b.GetPseudoColorWindowWidth(), 50);
    EXPECT_TRUE(b.GetInverted());
    EXPECT_EQ(b.GetGenerator().Gamma, CurrencyFromInt(2));
    // From a movable control that is no display only the movable part.
    TRQMovableGraphicCtrl m;
    m.SetBorderSize(11);
    TRQImage c;
    EXPECT_TRUE(c.Assign(&m));
    EXPECT_EQ(c.GetBorderSize(), 11);
    EXPECT_EQ(c.GetPseudoColorWindowOffset(), 666666);
}

TEST(ImageDisplay, OutOfAcceptableRangeShowsOnlyBackground)
{
    TRQControlSurface surface;
    surface.Resize(64, 8);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 64, 8);
    d.SetBackGroundColor(0x00FF00); // lime
    d.SetImage(Ramp16(64, 8));
    d.SetInAcceptableRange(false);
    surface.PaintDirty();
    EXPECT_EQ(surface.Buffer().Pixel(40, 4), 0xFF00FF00u);
    d.SetInAcceptableRange(true);
    surface.PaintDirty();
    EXPECT_NE(surface.Buffer().Pixel(40, 4), 0xFF00FF00u);
}

using viewtest::WholeCopy;
using viewtest::ZoomedAsTheDisplayMakesIt;

// The copy is made when it is first used, from the pixels the display was
// given: the values are those of a copy made at once, whether it is first
// used at the size the image was given at or only after a change of size.
// The range of a zoomed copy's values, which bounds the paint table: the
// least and the largest wherever they stand, at every length a vector loop
// splits into a body and a tail, and none for no values.
struct TValueRangeProbe : TRQCustomImage {
    using TRQCustomImage::ValueRange;
};

TEST(ImageDisplay, ValueRangeOfCopiesOfEveryLength)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{15},
                                    std::size_t{16}, std::size_t{33}, std::size_t{257}}) {
        for (std::size_t low = 0; low < count; low += std::max<std::size_t>(1, count / 5)) {
            const std::size_t high = count - 1 - low / 2;
            std::vector<std::uint16_t> values(count, 3000);
            values[high] = 65535;
            values[low] = low == high ? 65535 : 0;
            int least = 7, most = 7;
            TValueRangeProbe::ValueRange(values.data(), count, least, most);
            EXPECT_EQ(least, low == high ? (count > 1 ? 3000 : 65535) : 0) << count << " " << low;
            EXPECT_EQ(most, 65535) << count << " " << low;
        }
        if (count == 0) {
            int least = 7, most = 7;
            TValueRangeProbe::ValueRange(nullptr, 0, least, most);
            EXPECT_EQ(least, 0);
            EXPECT_EQ(most, -1);
        }
    }
    const std::vector<std::uint16_t> flat(100, 1234);
    int least = 0, most = 0;
    TValueRangeProbe::ValueRange(flat.data(), flat.size(), least, most);
    EXPECT_EQ(least, 1234);
    EXPECT_EQ(most, 1234);
}

TEST(ImageDisplay, ZoomedCopyMadeOnFirstUseHoldsTheValuesOfOneMadeAtOnce)
{
    struct TCase {
        int Bytes, ImageWidth, ImageHeight, FirstWidth, FirstHeight, ShownWidth, ShownHeight;
    };
    const TCase cases[] = {
        {2, 160, 120, 100, 100, 45, 34},  // given large, shown small (a slot)
        {2, 160, 120, 30, 30, 90, 70},    // given small, shown larger
        {1, 90, 130, 50, 50, 50, 50},     // same size: the first copy is the one shown
        {2, 64, 48, 64, 48, 128, 96},     // 100 %, then enlarged
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Bytes << " bytes " << c.ImageWidth << "x" << c.ImageHeight << ", "
                                        << c.FirstWidth << "x" << c.FirstHeight << " -> " << c.ShownWidth << "x"
                                        << c.ShownHeight);
        CSafePtr<CImage> image = MakeImage(c.ImageWidth, c.ImageHeight, c.Bytes, [&](int x, int y) {
            return c.Bytes == 1 ? (x * 7 + y * 3) & 255 : (x * 41 + y * y * 5) % 4096;
        });
        TRQImage late;
        TRQImage atOnce;
        for (TRQImage* d : {&late, &atOnce}) {
            d->SetFitToView(true);
            d->SetBounds(0, 0, c.FirstWidth, c.FirstHeight);
            d->SetImage(image);
        }
        ASSERT_TRUE(late.HasCopy());
        EXPECT_EQ(WholeCopy(atOnce), ZoomedAsTheDisplayMakesIt(image, atOnce.GetCopyWidth(), atOnce.GetCopyHeight()));
        for (TRQImage* d : {&late, &atOnce}) {
            d->SetBounds(0, 0, c.ShownWidth, c.ShownHeight);
            d->UpdateMinimizedData(false);
        }
        EXPECT_EQ(late.GetCopyWidth(), atOnce.GetCopyWidth());
        EXPECT_EQ(late.GetCopyHeight(), atOnce.GetCopyHeight());
        EXPECT_EQ(late.CopyValueAt(late.GetCopyWidth() / 2, late.GetCopyHeight() / 2),
                  atOnce.CopyValueAt(atOnce.GetCopyWidth() / 2, atOnce.GetCopyHeight() / 2));
        EXPECT_EQ(WholeCopy(late), WholeCopy(atOnce));
        EXPECT_EQ(WholeCopy(late), ZoomedAsTheDisplayMakesIt(image, late.GetCopyWidth(), late.GetCopyHeight()));
    }
}

// Copies made together (a window about to paint many views) are those each
// display makes itself when it paints: at the size its control has now, a
// display sharing another's image included. A display whose copy is made
// already keeps it, and a missing one is passed over.
TEST(ImageDisplay, PendingCopiesMadeTogetherAreThoseEachDisplayMakesItself)
{
    const auto pattern = [](int w, int h, int seed) {
        return MakeImage(w, h, 2, [&](int x, int y) { return (x * 13 + seed * 7 + y * y) % 4096; });
    };
    struct TCase {
        int ImageWidth, ImageHeight, GivenWidth, GivenHeight, ShownWidth, ShownHeight;
    };
    const TCase cases[] = {
        {160, 120, 100, 100, 45, 34},  // given at one size, resized before painting (a slot)
        {160, 120, 100, 100, 45, 34},  // the same image as the one before
        {90, 130, 50, 50, 50, 50},     // shown at the size it was given at
        {64, 48, 64, 48, 128, 96},     // enlarged
        {300, 40, 20, 20, 150, 20},    // long and thin
    };
    std::vector<CSafePtr<CImage>> images;
    std::vector<std::unique_ptr<TRQImage>> together;
    std::vector<std::unique_ptr<TRQImage>> alone;
    std::vector<std::unique_ptr<TRQImage>> batched;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        images.push_back(i == 1 ? images[0] : pattern(c.ImageWidth, c.ImageHeight, static_cast<int>(i)));
        for (auto* list : {&together, &alone, &batched}) {
            auto d = std::make_unique<TRQImage>();
            d->SetFitToView(true);
            d->SetBounds(0, 0, c.GivenWidth, c.GivenHeight);
            d->SetImage(images.back());
            // Resized as a layout does: the copy follows when it is painted.
            d->SetBounds(0, 0, c.ShownWidth, c.ShownHeight);
            list->push_back(std::move(d));
        }
    }
    // One display whose copy is in use already, at its size.
    TRQImage used;
    used.SetFitToView(true);
    used.SetBounds(0, 0, 40, 30);
    used.SetImage(Ramp16(80, 60));
    const std::vector<std::uint16_t> usedCopy = WholeCopy(used);
    std::vector<TRQCustomImage*> displays;
    for (auto& d : together)
        displays.push_back(d.get());
    displays.push_back(nullptr);
    displays.push_back(&used);
    TRQCustomImage::MakePendingCopies(displays, 4);
    for (auto& d : together)
        EXPECT_TRUE(d->HasCopy());
    // Handed to the workers one by one while the calling thread makes some
    // itself, as a series window does while its slots load.
    {
        TRQCustomImage::TCopyBatch batch(3);
        for (std::size_t i = 0; i < batched.size(); ++i) {
            batch.Add(batched[i].get());
            if (i % 2 == 1)
                batch.RunOne();
        }
        batch.Add(&used);  // made already: nothing to hand over
        batch.Finish();
        EXPECT_FALSE(batch.RunOne());
    }
    // Each of the others makes its copy as painting does.
    for (auto& d : alone) {
        d->FollowControlSize();
        d->MakePendingCopy();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        TRQImage& a = *together[i];
        TRQImage& b = *alone[i];
        EXPECT_EQ(a.GetCopyWidth(), b.GetCopyWidth());
        EXPECT_EQ(a.GetCopyHeight(), b.GetCopyHeight());
        EXPECT_GT(a.GetCopyWidth() * a.GetCopyHeight(), 0);
        EXPECT_EQ(WholeCopy(a), WholeCopy(b));
        TRQImage& c = *batched[i];
        EXPECT_EQ(c.GetCopyWidth(), b.GetCopyWidth());
        EXPECT_EQ(c.GetCopyHeight(), b.GetCopyHeight());
        EXPECT_EQ(WholeCopy(c), WholeCopy(b));
    }
    EXPECT_EQ(WholeCopy(used), usedCopy);
}

// The holder of a batch zooms the last job left over the pixel library's
// workers: each display's copy is the one it makes alone, from slot-sized
// copies of large frames (both ways up) to one a single band holds, whether
// the holder makes every copy or the workers take some.
TEST(ImageDisplay, CopyBatchGivesTheCopiesOfEachDisplayAlone)
{
    const auto pattern = [](int w, int h, int seed) {
        return MakeImage(w, h, 2, [&](int x, int y) { return (x * 29 + seed * 11 + y * 7 + (x * y) % 97) % 4096; });
    };
    struct TCase {
        int ImageWidth, ImageHeight, ShownWidth, ShownHeight;
    };
    const TCase cases[] = {{1600, 1200, 180, 135}, {1200, 1600, 180, 135}, {601, 451, 97, 73}, {40, 30, 7, 5}};
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<std::unique_ptr<TRQImage>> batched;
        std::vector<std::unique_ptr<TRQImage>> alone;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            const CSafePtr<CImage> image = pattern(c.ImageWidth, c.ImageHeight, static_cast<int>(i));
            for (auto* list : {&batched, &alone}) {
                auto d = std::make_unique<TRQImage>();
                d->SetFitToView(true);
                d->SetBounds(0, 0, c.ShownWidth, c.ShownHeight);
                d->SetImage(image);
                list->push_back(std::move(d));
            }
        }
        {
            TRQCustomImage::TCopyBatch batch(threads, TJobPlace::Urgent);
            for (auto& d : batched)
                batch.Add(d.get());
            batch.Finish();
        }
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i);
            TRQImage& a = *alone[i];
            a.FollowControlSize();
            a.MakePendingCopy();
            TRQImage& b = *batched[i];
            EXPECT_EQ(b.GetCopyWidth(), a.GetCopyWidth());
            EXPECT_EQ(b.GetCopyHeight(), a.GetCopyHeight());
            EXPECT_GT(b.GetCopyWidth() * b.GetCopyHeight(), 0);
            EXPECT_EQ(WholeCopy(b), WholeCopy(a));
        }
    }
}

// A finished batch holds none of the images it zoomed: the display's own
// reference is the last one. A batch that ends unfinished makes its jobs as
// it goes.
TEST(ImageDisplay, CopyBatchLetsTheImagesGoWhenFinished)
{
    struct TWatchedImage : CImage {
        TWatchedImage(bool& gone) : CImage(60, 40, 16, 2, 1), Gone(gone) {}
        ~TWatchedImage() override { Gone = true; }
        bool& Gone;
    };
    for (bool explicitFinish : {true, false}) {
        SCOPED_TRACE(explicitFinish ? "finished" : "ended");
        bool gone = false;
        TRQImage d;
        TRQImage alone;
        {
            CSafePtr<CImage> image(new TWatchedImage(gone));
            auto* pixels = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
            for (int i = 0; i < 60 * 40; ++i)
                pixels[i] = static_cast<std::uint16_t>((i * 13) % 4096);
            for (TRQImage* display : {&d, &alone}) {
                display->SetFitToView(true);
                display->SetBounds(0, 0, 30, 20);
                display->SetImage(image);
            }
        }
        {
            TRQCustomImage::TCopyBatch batch(2);
            batch.Add(&d);
            if (explicitFinish)
                batch.Finish();
        }
        alone.FollowControlSize();
        alone.MakePendingCopy();
        EXPECT_EQ(WholeCopy(d), WholeCopy(alone));
        alone.SetImage(CSafePtr<CImage>());
        EXPECT_FALSE(gone);
        d.SetImage(CSafePtr<CImage>());
        EXPECT_TRUE(gone);
    }
}

// A display that loses its image keeps the copy it held, as it always did,
// and lets the image go: a copy not made yet is made then.
TEST(ImageDisplay, ZoomedCopyNotMadeYetOutlivesNoImageOfTheDisplay)
{
    struct TWatchedImage : CImage {
        TWatchedImage(bool& gone) : CImage(60, 40, 16, 2, 1), Gone(gone) {}
        ~TWatchedImage() override { Gone = true; }
        bool& Gone;
    };
    bool gone = false;
    CSafePtr<CImage> image(new TWatchedImage(gone));
    auto* pixels = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int i = 0; i < 60 * 40; ++i)
        pixels[i] = static_cast<std::uint16_t>((i * 13) % 4096);
    TRQImage d;
    d.SetFitToView(true);
    d.SetBounds(0, 0, 30, 20);
    d.SetImage(image);
    const std::vector<std::uint16_t> expected = ZoomedAsTheDisplayMakesIt(image, d.GetCopyWidth(), d.GetCopyHeight());
    d.SetImage(CSafePtr<CImage>());
    image = CSafePtr<CImage>();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(d.HasCopy());
    EXPECT_EQ(WholeCopy(d), expected);
}

// Pixels changed in place and announced (as filters and turns announce
// them) are what a copy not made yet is made from.
TEST(ImageDisplay, ZoomedCopyNotMadeYetFollowsAnnouncedPixelChanges)
{
    CSafePtr<CImage> image = Ramp16(80, 60);
    TRQImage d;
    d.SetFitToView(true);
    d.SetBounds(0, 0, 40, 30);
    d.SetImage(image);
    auto* pixels = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int i = 0; i < 80 * 60; ++i)
        pixels[i] = static_cast<std::uint16_t>(4095 - pixels[i]);
    d.UpdateAfterEditingImageData();
    EXPECT_EQ(WholeCopy(d), ZoomedAsTheDisplayMakesIt(image, d.GetCopyWidth(), d.GetCopyHeight()));
    EXPECT_EQ(d.CopyValueAt(0, 0), 4095);
}

namespace {

// A display that builds its tables in every UpdateLuts, as displays did
// before the grey tables were left for their first reading.
class TEagerDisplay : public TRQImage {
public:
    TEagerDisplay()
    {
        MakePendingTables();
        LazyTables = false;
    }
};

struct TLutEntries {
    bool Valid = false;
    int First = 0, Last = 0, Clamp = 0;
    std::vector<std::uint32_t> Entries;
    bool operator==(const TLutEntries&) const = default;
};

TLutEntries Entries(const TLutPtr& lut)
{
    TLutEntries e;
    if (!lut.IsValid() || !lut->Table)
        return e;
    e.Valid = true;
    e.First = lut->First;
    e.Last = lut->Last;
    e.Clamp = lut->ClampValue;
    e.Entries.assign(lut->Table, lut->Table + (lut->Last - lut->First + 1));
    return e;
}

// The generator's tables, as the display's interface gives them.
struct TGeneratorTables {
    TLutEntries Complete, Window, WindowGamma, Base;
    bool operator==(const TGeneratorTables&) const = default;
};

TGeneratorTables GeneratorTables(TRQImage& d)
{
    TRQCustomImageInterface* face = d.GetCustomImageInterface();
    return {Entries(face->GetCompleteLut()), Entries(face->GetWindowingLut()), Entries(face->GetWindowingGammaLut()),
            Entries(face->GetBaseOperationLut())};
}

// Every table a reader of the display can see.
struct TDisplayTables {
    std::vector<std::uint8_t> Grey;
    std::vector<std::uint32_t> Colour;
    TGeneratorTables Generator;
    bool operator==(const TDisplayTables&) const = default;
};

TDisplayTables Tables(TRQImage& d)
{
    TDisplayTables t;
    t.Grey.assign(d.GetGrayLut(), d.GetGrayLut() + 65536);
    t.Colour.assign(d.GetColorLut(), d.GetColorLut() + 65536);
    t.Generator = GeneratorTables(d);
    return t;
}

// The table change events of a display, in the order they fire.
void LogTableEvents(TRQImage& d, std::vector<std::string>& log)
{
    d.OnWindowingLutChanged = [&log](TObject*) { log.push_back("window"); };
    d.OnBaseOperationLutChanged = [&log](TObject*) { log.push_back("base"); };
    d.OnDisplaySettingsModified = [&log](TObject*) { log.push_back("settings"); };
    d.OnColorLutChanged = [&log](TObject*) { log.push_back("colour"); };
}

CSafePtr<CImage> Bumps16(int w, int h)
{
    return MakeImage(w, h, 2, [](int x, int y) { return (x * x + 3 * y) % 3000 + (x > y ? 900 : 0); });
}

using TStep = std::function<void(TRQImage&)>;

// Set-up sequences of views: settings before the image, the image, stored
// or default settings and presets, pseudo colours and a colour map between
// them, an edit of the pixels.
std::vector<std::pair<std::string, std::vector<TStep>>> TableSequences()
{
    const TStep image = [](TRQImage& d) { d.SetImage(Bumps16(64, 48)); };
    const TStep defaults = [](TRQImage& d) { d.GetCustomImageInterface()->SetDefaultLUTPresets(); };
    const TStep equalised = [](TRQImage& d) {
        d.SetFreeLUTPresets(boEqualisation, wpKeepAutoWindowing, 50, 10, 0, 1.0, 0.2, false, true);
    };
    const TStep logarithmic = [](TRQImage& d) {
        d.SetFreeLUTPresets(boLogarithmic, wpKeepContrastBrightness, 40, 20, 30, 1.5, 0.0, true, false);
    };
    const TStep gamma = [](TRQImage& d) { d.SetGamma(CurrencyFromDouble(0.7)); };
    const TStep opaquePseudo = [](TRQImage& d) {
        d.SetPseudoColorWindowOffset(500);
        d.SetPseudoColorWindowWidth(800);
        d.SetTransparentPseudoColors(false);
        d.SetPseudoColorsVisible(true);
    };
    const TStep noPseudo = [](TRQImage& d) { d.SetPseudoColorsVisible(false); };
    const TStep colourMap = [](TRQImage& d) {
        TColorMapPtr map(new CColorMap());
        map->Type = cmtRGB;
        for (int i = 0; i < 256; ++i) {
            map->Red[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
            map->Blue[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
        }
        d.SetColorMap(map);
    };
    const TStep grey = [](TRQImage& d) { d.SetColorMap(TColorMapPtr(new CColorMap())); };
    const TStep edit = [](TRQImage& d) {
        auto* p = reinterpret_cast<std::uint16_t*>(d.GetCurrentImage()->GetFrameBuffer(0));
        for (int i = 0; i < 64 * 48; i += 7)
            p[i] = static_cast<std::uint16_t>(4000 - p[i] / 2);
        d.UpdateAfterEditingImageData();
    };
    const TStep borders = [](TRQImage& d) { d.SetIgnoreBorders(true); };
    const TStep stored = [](TRQImage& d) {
        TEagerDisplay source;
        source.SetImage(Bumps16(64, 48));
        source.SetFreeLUTPresets(boEqualisation, wpKeepContrastBrightness, 60, 30, 0, 2.0, -0.1, true, false);
        d.SetXml(source.GetXml());
    };
    return {
        {"view set-up", {defaults, image, equalised}},
        {"preset, then another", {image, defaults, equalised, logarithmic, gamma}},
        {"pseudo colours between", {image, equalised, opaquePseudo, gamma, noPseudo, logarithmic}},
        {"pseudo colours last", {image, equalised, gamma, opaquePseudo}},
        {"colour map between", {image, colourMap, equalised, grey, gamma}},
        {"edit and borders", {image, equalised, edit, borders, gamma}},
        {"stored settings", {defaults, image, stored, edit}},
        {"settings without image", {equalised, gamma, opaquePseudo, noPseudo, image}},
    };
}

}  // namespace

// The grey tables left for their first reading are those a display that
// builds them at once holds, read after each step or only at the end, and
// the change events fire as they do there.
TEST(ImageDisplay, TablesBuiltOnFirstReadingAreThoseBuiltAtOnce)
{
    for (const auto& [name, steps] : TableSequences()) {
        SCOPED_TRACE(name);
        TEagerDisplay eager;
        TRQImage readEachStep;
        TRQImage readAtEnd;
        std::vector<std::string> eagerLog, eachLog, endLog;
        LogTableEvents(eager, eagerLog);
        LogTableEvents(readEachStep, eachLog);
        LogTableEvents(readAtEnd, endLog);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            steps[i](eager);
            steps[i](readEachStep);
            steps[i](readAtEnd);
            EXPECT_EQ(Tables(readEachStep), Tables(eager));
            EXPECT_EQ(eachLog, eagerLog);
        }
        EXPECT_EQ(Tables(readAtEnd), Tables(eager));
        EXPECT_EQ(endLog, eagerLog);
        EXPECT_FALSE(eagerLog.empty());
    }
}

// Painting shows the tables of the last settings: the same pixels as a
// display that built every table at once.
TEST(ImageDisplay, PaintingWithTablesLeftForLaterShowsTheSamePixels)
{
    for (const auto& [name, steps] : TableSequences()) {
        SCOPED_TRACE(name);
        TRQControlSurface surfaces[2];
        TEagerDisplay eager;
        TRQImage lazy;
        TRQImage* displays[2] = {&eager, &lazy};
        for (int k = 0; k < 2; ++k) {
            surfaces[k].Resize(80, 60);
            surfaces[k].AddControl(displays[k]);
            displays[k]->SetBounds(0, 0, 80, 60);
            displays[k]->SetFitToView(true);
            for (const TStep& step : steps)
                step(*displays[k]);
            surfaces[k].PaintDirty();
        }
        int differing = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                differing += surfaces[0].Buffer().Pixel(x, y) != surfaces[1].Buffer().Pixel(x, y);
        EXPECT_EQ(differing, 0);
        surfaces[0].RemoveControl(&eager);
        surfaces[1].RemoveControl(&lazy);
    }
}

// A handler called while an image is handed over reads the tables the
// display held before, as it did when every table was built at once.
TEST(ImageDisplay, HandlerDuringAHandOverReadsTheTablesHeldBefore)
{
    TEagerDisplay eager;
    TRQImage lazy;
    std::vector<TDisplayTables> seen[2];
    TRQImage* displays[2] = {&eager, &lazy};
    for (int k = 0; k < 2; ++k) {
        TRQImage& d = *displays[k];
        d.SetImage(Bumps16(64, 48));
        d.SetFreeLUTPresets(boEqualisation, wpKeepAutoWindowing, 50, 10, 0, 1.0, 0.2, false, true);
        d.OnImageDataChanged = [&seen, &d, k](TObject*) { seen[k].push_back(Tables(d)); };
        d.OnZoomPercentageChange = [&seen, &d, k](TObject*) { seen[k].push_back(Tables(d)); };
        d.SetImage(Ramp16(30, 20));
    }
    ASSERT_EQ(seen[0].size(), 2u);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(Tables(lazy), Tables(eager));
}

// A handler of the change events that reads the generator's tables (as the
// navigator's picture does) finds those of the settings that fired the
// event, as with tables built at once.
TEST(ImageDisplay, ChangeEventHandlersReadTheTablesOfTheNewSettings)
{
    for (const auto& [name, steps] : TableSequences()) {
        SCOPED_TRACE(name);
        TEagerDisplay eager;
        TRQImage lazy;
        std::vector<TGeneratorTables> seen[2];
        TRQImage* displays[2] = {&eager, &lazy};
        for (int k = 0; k < 2; ++k) {
            TRQImage& d = *displays[k];
            const auto read = [&seen, &d, k](TObject*) { seen[k].push_back(GeneratorTables(d)); };
            d.OnWindowingLutChanged = read;
            d.OnBaseOperationLutChanged = read;
            d.OnDisplaySettingsModified = read;
            for (const TStep& step : steps)
                step(d);
        }
        EXPECT_FALSE(seen[0].empty());
        EXPECT_EQ(seen[1], seen[0]);
    }
}

// A display painted after every step of a set-up paints what a fresh
// display given the same steps paints at once: its paint table follows
// every change of its tables, also where the table was filled beside the
// copies made together for a window of many views.
TEST(ImageDisplay, RepaintsAfterEachStepShowWhatAFreshDisplayShows)
{
    const auto paint = [](TRQImage& d, int height, bool together) {
        TRQControlSurface surface;
        surface.Resize(80, 60);
        surface.AddControl(&d);
        d.SetBounds(0, 0, 80, height);
        if (together) {
            // Resized, so that its copy is made again with another's.
            TRQImage other;
            other.SetFitToView(true);
            other.SetBounds(0, 0, 30, 20);
            other.SetImage(Bumps16(64, 48));
            TRQCustomImage::MakePendingCopies({&d, &other}, 2);
        }
        surface.PaintDirty();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) pixels.push_back(surface.Buffer().Pixel(x, y));
        surface.RemoveControl(&d);
        return pixels;
    };
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "copies made together" : "each copy made as it paints");
        for (const auto& [name, steps] : TableSequences()) {
            SCOPED_TRACE(name);
            TRQImage d;
            d.SetFitToView(true);
            int changed = 0;
            std::vector<std::uint32_t> before;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                SCOPED_TRACE(i);
                steps[i](d);
                const int height = 60 - static_cast<int>(i % 2);
                const std::vector<std::uint32_t> now = paint(d, height, together);
                TRQImage fresh;
                fresh.SetFitToView(true);
                for (std::size_t k = 0; k <= i; ++k) steps[k](fresh);
                EXPECT_EQ(now, paint(fresh, height, false));
                changed += i > 0 && now != before;
                before = now;
            }
            EXPECT_GT(changed, 0);
        }
    }
}

namespace {

// The pixels of a display painted alone, fitted to a 64 x 48 surface, or
// with its copy made beside another's (as a series window makes them); and
// whether each pixel inside the copy is the grey table's entry for the
// copy's value there, as a paint table of every entry gives it.
struct TPaintedThroughTable {
    std::vector<std::uint32_t> Pixels;
    int Wrong = 0;
    int Checked = 0;
};

TPaintedThroughTable PaintThroughTable(TRQImage& d, bool together)
{
    TRQControlSurface surface;
    surface.Resize(64, 48);
    surface.AddControl(&d);
    d.SetBounds(0, 0, 64, 48);
    if (together) {
        TRQImage other;
        other.SetFitToView(true);
        other.SetBounds(0, 0, 30, 20);
        other.SetImage(Ramp16(60, 40));
        TRQCustomImage::MakePendingCopies({&d, &other}, 2);
    }
    surface.PaintDirty();
    TPaintedThroughTable painted;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) painted.Pixels.push_back(surface.Buffer().Pixel(x, y));
    const std::vector<std::uint16_t> copy = WholeCopy(d);
    const int cw = d.GetCopyWidth();
    const int ch = d.GetCopyHeight();
    for (int y = 0; y < std::min(ch, 48); ++y)
        for (int x = 0; x < std::min(cw, 64); ++x) {
            const std::uint16_t v = copy[static_cast<std::size_t>(y) * cw + x];
            ++painted.Checked;
            painted.Wrong += painted.Pixels[static_cast<std::size_t>(y) * 64 + x] !=
                             (0xFF000000u | static_cast<std::uint32_t>(d.GetGrayLut()[v]) * 0x010101u);
        }
    surface.RemoveControl(&d);
    return painted;
}

} // namespace

// The paint table is filled only over the values the zoomed copy holds: what
// is painted is every pixel's entry of the whole grey table, over value
// ranges (narrow, one value, 8, 12 and 16 bits, at both ends of the inputs)
// and window settings, after the settings change, after the image changes to
// one of other values, and after the copy changes in place (a slice).
TEST(ImageDisplay, PaintTableOverTheCopysValuesPaintsEveryEntryOfTheGreyTable)
{
    struct TRange {
        const char* Name;
        int Bytes;
        int Low;
        int High;
    };
    const TRange ranges[] = {
        {"12 bits", 2, 0, 4095},        {"narrow", 2, 1000, 1010},   {"one value", 2, 2500, 2500},
        {"16 bits", 2, 0, 65535},       {"top inputs", 2, 65000, 65535}, {"8-bit image", 1, 3, 250},
        {"bottom inputs", 2, 0, 5},
    };
    struct TSetting {
        const char* Name;
        std::function<void(TRQImage&)> Apply;
    };
    const TSetting settings[] = {
        {"as given", [](TRQImage&) {}},
        {"window inside", [](TRQImage& d) {
             d.SetWindowingPriority(wpKeepWidthOffset);
             d.SetWindowOffset(1005);
             d.SetWindowWidth(8);
         }},
        {"wide window", [](TRQImage& d) {
             d.SetWindowingPriority(wpKeepWidthOffset);
             d.SetWindowOffset(0);
             d.SetWindowWidth(40000);
         }},
        {"inverted", [](TRQImage& d) { d.SetInverted(true); }},
    };
    const auto imageOf = [](const TRange& r, int seed) {
        return MakeImage(97, 61, r.Bytes, [&r, seed](int x, int y) {
            const int span = r.High - r.Low + 1;
            return r.Low + static_cast<int>((static_cast<long long>(x) * 7919 + y * 104729 + seed * 31) % span);
        });
    };
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "copies made together" : "each copy made as it paints");
        for (const TRange& range : ranges) {
            SCOPED_TRACE(range.Name);
            for (const TSetting& setting : settings) {
                SCOPED_TRACE(setting.Name);
                TRQImage d;
                d.SetFitToView(true);
                CSafePtr<CImage> image = imageOf(range, 0);
                d.SetImage(image);
                setting.Apply(d);
                TPaintedThroughTable painted = PaintThroughTable(d, together);
                EXPECT_GT(painted.Checked, 0);
                EXPECT_EQ(painted.Wrong, 0);
                // Other settings on the same copy.
                d.SetWindowingPriority(wpKeepWidthOffset);
                d.SetWindowOffset(range.Low + (range.High - range.Low) / 3);
                d.SetWindowWidth(std::max(2, (range.High - range.Low) / 2));
                painted = PaintThroughTable(d, together);
                EXPECT_EQ(painted.Wrong, 0);
                // Values of another range in place, announced as a slice.
                unsigned char* p = image->GetFrameBuffer(0);
                for (int i = 0; i < 97 * 61; ++i) {
                    const int v = (i * 37) % (range.Bytes == 1 ? 256 : 65536);
                    if (range.Bytes == 1)
                        p[i] = static_cast<unsigned char>(v);
                    else
                        reinterpret_cast<std::uint16_t*>(p)[i] = static_cast<std::uint16_t>(v);
                }
                d.UpdateMinimizedDataSlice(0, 100);
                painted = PaintThroughTable(d, together);
                EXPECT_EQ(painted.Wrong, 0);
                // Another image of the next range.
                const TRange& next = ranges[(&range - ranges + 1) % std::size(ranges)];
                d.SetImage(imageOf(next, 1));
                setting.Apply(d);
                painted = PaintThroughTable(d, together);
                EXPECT_GT(painted.Checked, 0);
                EXPECT_EQ(painted.Wrong, 0);
            }
        }
    }
}

namespace {

// The pixels of a display fitted to a 64 x 48 surface, painted once its
// copy was made beside another's (which paints the copy beside its zoom),
// then after `change` without a copy made again; against a display given
// the same image and change, painted only after it.
struct TPaintedPair {
    std::vector<std::uint32_t> Batched;
    std::vector<std::uint32_t> Alone;
};

std::vector<std::uint32_t> PaintOn64x48(TRQImage& d)
{
    TRQControlSurface surface;
    surface.Resize(64, 48);
    surface.AddControl(&d);
    d.SetBounds(0, 0, 64, 48);
    surface.PaintDirty();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) pixels.push_back(surface.Buffer().Pixel(x, y));
    surface.RemoveControl(&d);
    return pixels;
}

TPaintedPair PaintAfterBatchAndChange(const std::function<void(TRQImage&)>& change, bool fitted, bool shows = true)
{
    const auto image = [] {
        return MakeImage(150, 100, 2, [](int x, int y) { return (x * 29 + y * y * 3) % 4096; });
    };
    TPaintedPair pair;
    TRQImage d;
    d.SetFitToView(fitted);
    d.SetBounds(0, 0, 64, 48);
    d.SetImage(image());
    TRQImage other;
    other.SetFitToView(true);
    other.SetBounds(0, 0, 30, 20);
    other.SetImage(Ramp16(60, 40));
    TRQCustomImage::MakePendingCopies({&d, &other}, 2);
    const std::vector<std::uint32_t> first = PaintOn64x48(d);
    change(d);
    pair.Batched = PaintOn64x48(d);
    TRQImage alone;
    alone.SetFitToView(fitted);
    alone.SetBounds(0, 0, 64, 48);
    alone.SetImage(image());
    change(alone);
    pair.Alone = PaintOn64x48(alone);
    // The change shows (the copy painted before it is not drawn again),
    // or nothing changed.
    if (shows)
        EXPECT_NE(first, pair.Batched);
    else
        EXPECT_EQ(first, pair.Batched);
    return pair;
}

TEST(ImageDisplay, CopyPaintedBesideItsZoomIsDrawnOnlyWhileItsTablesHold)
{
    const struct {
        const char* Name;
        std::function<void(TRQImage&)> Change;
    } changes[] = {
        {"inverted", [](TRQImage& d) { d.SetInverted(true); }},
        {"window moved", [](TRQImage& d) {
             d.SetWindowingPriority(wpKeepWidthOffset);
             d.SetWindowOffset(1200);
             d.SetWindowWidth(900);
         }},
        {"colour map", [](TRQImage& d) {
             TColorMapPtr map(new CColorMap());
             map->Type = cmtRGB;
             for (int i = 0; i < 256; ++i)
                 map->Red[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
             d.SetColorMap(map);
         }},
        {"pixels edited", [](TRQImage& d) {
             auto* p = reinterpret_cast<std::uint16_t*>(d.GetCurrentImage()->GetFrameBuffer(0));
             for (int i = 0; i < 150 * 100; i += 3)
                 p[i] = static_cast<std::uint16_t>(4095 - p[i]);
             d.UpdateAfterEditingImageData();
         }},
    };
    for (const bool fitted : {true, false}) {
        SCOPED_TRACE(fitted ? "fitted" : "at 100 %");
        for (const auto& change : changes) {
            SCOPED_TRACE(change.Name);
            const TPaintedPair pair = PaintAfterBatchAndChange(change.Change, fitted);
            EXPECT_EQ(pair.Batched, pair.Alone);
        }
    }
    // Unchanged, the copy painted beside the zoom shows what painting
    // through the table shows.
    const TPaintedPair same = PaintAfterBatchAndChange(
        [](TRQImage& d) {
            d.SetInverted(true);
            d.SetInverted(false);
        },
        true, false);
    EXPECT_EQ(same.Batched, same.Alone);
}

// Paints a small blue square over whatever lies beneath it.
class TMarkerControl : public TRQGraphicControl {
public:
    void Paint(TRQCanvas& canvas) override { canvas.FillRect(TRect{2, 2, 10, 8}, 0x0000FF); }
};

// A grey display fitted to its 64 x 48 place at (8, 6) of an 80 x 60
// surface, a marker over it, painted once before the display has an image.
template <class TDisplay = TRQImage>
struct TDisplayOnSurfaceOf {
    TRQControlSurface Surface;
    TDisplay Display;
    TMarkerControl Marker;
    TDisplayOnSurfaceOf()
    {
        Surface.Resize(80, 60);
        Surface.AddControl(&Display);
        Surface.AddControl(&Marker);
        Display.SetFitToView(true);
        Display.SetBounds(8, 6, 64, 48);
        Marker.SetBounds(20, 20, 12, 10);
        Surface.PaintDirty();
    }
    ~TDisplayOnSurfaceOf()
    {
        Surface.RemoveControl(&Marker);
        Surface.RemoveControl(&Display);
    }
    std::vector<std::uint32_t> Pixels() const
    {
        const TRQPixelBuffer& b = Surface.Buffer();
        return std::vector<std::uint32_t>(b.Bits(), b.Bits() + static_cast<std::size_t>(b.Width()) * b.Height());
    }
};
using TDisplayOnSurface = TDisplayOnSurfaceOf<>;

CSafePtr<CImage> SurfaceTestImage()
{
    return MakeImage(150, 100, 2, [](int x, int y) { return (x * 29 + y * y * 3) % 4096; });
}

// A copy zoomed beside other work on a display that is fitted in its
// surface is painted straight into the surface's buffer at the display's
// place; a paint leaves those pixels as they are only while nothing has
// written into the buffer since (no paint, no resize) and the copy and its
// grey table still hold. Each case against a display that makes its copy
// as it paints, pixel for pixel.
TEST(ImageDisplay, CopyPaintedIntoItsSurfaceStandsOnlyWhileTheBufferIsUnchanged)
{
    const struct {
        const char* Name;
        std::function<void(TDisplayOnSurface&)> Between;  // after the zoom, before the paint
        std::function<void(TDisplayOnSurface&)> After;    // after the first paint
    } cases[] = {
        {"nothing else", nullptr, nullptr},
        {"painted over while hidden",
         [](TDisplayOnSurface& s) {
             s.Display.SetVisible(false);
             s.Surface.PaintDirty();
             s.Display.SetVisible(true);
         },
         nullptr},
        {"surface resized and back",
         [](TDisplayOnSurface& s) {
             s.Surface.Resize(81, 59);
             s.Surface.PaintDirty();
             s.Surface.Resize(80, 60);
         },
         nullptr},
        {"inverted", [](TDisplayOnSurface& s) { s.Display.SetInverted(true); }, nullptr},
        {"marker moved after the paint", nullptr, [](TDisplayOnSurface& s) { s.Marker.SetBounds(40, 30, 12, 10); }},
        {"window moved after the paint", nullptr,
         [](TDisplayOnSurface& s) {
             s.Display.SetWindowingPriority(wpKeepWidthOffset);
             s.Display.SetWindowOffset(1200);
             s.Display.SetWindowWidth(900);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The display that makes its copy as it paints, and its picture
        // alone (the marker hidden).
        TDisplayOnSurface alone;
        alone.Display.SetImage(SurfaceTestImage());
        alone.Marker.SetVisible(false);
        alone.Surface.PaintDirty();
        const std::vector<std::uint32_t> picture = alone.Pixels();
        alone.Marker.SetVisible(true);
        if (c.Between)
            c.Between(alone);
        alone.Surface.PaintDirty();

        TDisplayOnSurface batched;
        batched.Display.SetImage(SurfaceTestImage());
        TRQCustomImage::MakePendingCopies({&batched.Display}, 2);
        ASSERT_EQ(batched.Display.GetCopyWidth(), 64);
        ASSERT_EQ(batched.Display.GetCopyHeight(), 43);
        // The picture lies in the buffer before any paint.
        const std::vector<std::uint32_t> zoomed = batched.Pixels();
        int inPlace = 0, wrong = 0;
        for (int y = 6; y < 6 + 43; ++y)
            for (int x = 8; x < 8 + 64; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 80 + static_cast<std::size_t>(x);
                ++(zoomed[i] == picture[i] ? inPlace : wrong);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(inPlace, 64 * 43);
        if (c.Between)
            c.Between(batched);
        batched.Surface.PaintDirty();
        EXPECT_EQ(batched.Pixels(), alone.Pixels());
        if (c.After) {
            c.After(alone);
            c.After(batched);
            alone.Surface.PaintDirty();
            batched.Surface.PaintDirty();
            EXPECT_EQ(batched.Pixels(), alone.Pixels());
        }
    }
}

// A zoom whose surface is painted after the job was handed out, before a
// worker began it, writes nothing into the buffer: the paint's pixels stay,
// and the display paints its copy through its table afterwards.
TEST(ImageDisplay, CopyNotBegunBeforeItsSurfacePaintsIsNotWrittenIntoIt)
{
    TDisplayOnSurface alone;
    alone.Display.SetImage(SurfaceTestImage());
    alone.Surface.PaintDirty();

    TDisplayOnSurface batched;
    batched.Display.SetImage(SurfaceTestImage());
    {
        // No worker beside the calling thread: the job waits for Finish.
        TRQCustomImage::TCopyBatch batch(1);
        batch.Add(&batched.Display);
        batched.Display.SetVisible(false);
        batched.Surface.PaintDirty();
        const std::vector<std::uint32_t> painted = batched.Pixels();
        batch.Finish();
        EXPECT_EQ(batched.Pixels(), painted);
    }
    batched.Display.SetVisible(true);
    batched.Surface.PaintDirty();
    EXPECT_EQ(batched.Pixels(), alone.Pixels());
}


// A display whose grey tables are left for their first reading, as a view
// given its image is, says whether they still are.
struct TTablesWatched : TRQImage {
    bool TablesLeft() const { return TablesPending; }
};

// A display whose grey tables are still to be built hands their build to
// the job that zooms its copy: the batch's thread builds them beside the
// zoom and paints the copy through them, and the display then paints what
// one that builds its tables and copy as it paints shows, fitted into a
// surface or at 100 % (also with a window and inversion set before).
TEST(ImageDisplay, GreyTablesLeftForLaterAreBuiltByTheJobThatZoomsTheCopy)
{
    const struct {
        const char* Name;
        bool Fitted;
        std::function<void(TRQImage&)> Set;
    } cases[] = {
        {"fitted", true, [](TRQImage&) {}},
        {"at 100 %", false, [](TRQImage&) {}},
        {"window and inversion", true, [](TRQImage& d) {
             d.SetWindowingPriority(wpKeepWidthOffset);
             d.SetWindowOffset(700);
             d.SetWindowWidth(2100);
             d.SetInverted(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            TDisplayOnSurface alone;
            alone.Display.SetFitToView(c.Fitted);
            alone.Display.SetImage(SurfaceTestImage());
            c.Set(alone.Display);
            alone.Surface.PaintDirty();

            TDisplayOnSurfaceOf<TTablesWatched> batched;
            batched.Display.SetFitToView(c.Fitted);
            batched.Display.SetImage(SurfaceTestImage());
            c.Set(batched.Display);
            ASSERT_TRUE(batched.Display.TablesLeft());
            {
                TRQCustomImage::TCopyBatch batch(threads);
                batch.Add(&batched.Display);
                // Handed over with the copy, not built on the way.
                if (threads == 1) {
                    EXPECT_TRUE(batched.Display.TablesLeft());
                }
                batch.Finish();
            }
            EXPECT_FALSE(batched.Display.TablesLeft());
            batched.Surface.PaintDirty();
            EXPECT_EQ(batched.Pixels(), alone.Pixels());
        }
    }
}

} // namespace

}  // namespace display_test
