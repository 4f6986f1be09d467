/*
 * Drives TRQUberImage through its public interface and compares what it holds afterwards: working
 * pixels, settings, XML, undo records and grabbed paintings. Most tests start from a fixture whose
 * view already shows a synthetic ramp image. They act by calls or mouse events, then read back
 * from the view, its displays, its ROI master or a fake graphics port. Undo tests share a manual
 * clock and tick it between operations that need distinct time stamps. A second group prepares
 * images, histograms and thumbnails ahead and requires the same result as the plain route. Objects
 * attached to the fixture's view live in the test body, so they are detached before the test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ViewTestPixels.h"
#include "coretal/Clock.h"
#include "coretal/UndoTimeStamp.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQImageToolz.h"
#include "view/RQRoiTool.h"
#include "view/RoiPreparations.h"
#include "view/qt/UberImage.h"
#include "filtrix/Lut.h"
#include "image/ImageResample.h"
#include "processing/ImageMinMax.h"
#include "support/processing/LutValues.h"

// Made in a file of its own, which sees the implant's class.
CSafePtr<CGraphic> MakeImplantGraphic();

namespace {

// A 12-bit image: a horizontal ramp with a bright square in the top-left quarter.
CSafePtr<CImage> MakeRampImage(unsigned width = 160, unsigned height = 120)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, 1));
    // Ramp values stay below 3000: at width 160, column 80 holds 1500 and the last column 159 *
    // 3000 / 160 = 2981. The square at 4000 is therefore the brightest area, and at the default
    // size it covers x below 40 and y below 30. Tests rely on these numbers when they pick sample
    // points.
    std::vector<std::uint16_t> pixels(width * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[y * width + x] = (x < width / 4 && y < height / 4) ? 4000 : static_cast<std::uint16_t>(x * 3000 / width);
    // The count is in pixels, not bytes: the vector holds one 16-bit value for each pixel.
    image->WriteFramePixels(0, pixels.data(), width * height, 0);
    // 7 is also the orientation a new view reports as the one it shows (see NewViewDefaults), so a
    // ramp image is shown without a turn and its working pixels can be compared directly with
    // those of a fresh ramp image.
    image->orientation = 7;
    return image;
}

// The ramp image turned as given, with an emboss filter noted in its XML when
// asked (a view then filters it as it is shown).
CSafePtr<CImage> RampImageWithFilterXml(bool filtered, unsigned orientation = 7)
{
    CSafePtr<CImage> image = MakeRampImage();
    image->orientation = orientation;
    if (filtered) {
        // The helper view shows nothing. It is needed just for its filter component, which writes
        // the filter entry into the image's XML, and it is gone before the image is returned.
        TRQUberImage helper;
        helper.ImageFilter().AddFilterToImageXml(ftEmboss, image);
    }
    return image;
}

// A series holding just the image.
CSafePtr<CImageSeries> SeriesOfOne(const CSafePtr<CImage>& image)
{
    // Each call builds the series on a new CGuid, so two series from here count as different ones
    // even when their images are equal.
    CSafePtr<CImageSeries> one(new CImageSeries(CGuid()));
    one->AddImage(image);
    return one;
}

// Each call gives a new series with a new image. A test can therefore let a view change one and
// hold it against another that is still as made.
CSafePtr<CImageSeries> MakeRampSeries()
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(MakeRampImage());
    return series;
}

// Overlay graphics that paint a red frame, take left presses while a drawing
// tool is set and keep an undo list on the program's clock.
class TFakeGraphics : public TRQKeptOverlayGraphics
{
public:
    // The layer is a member, so the pointer handed out is good just as long as this object lives.
    // Tests that attach a local fake to the fixture's view call SetOverlayGraphics(nullptr) at the
    // end, because the view outlives the local.
    TRQGraphicControl* GetControl() override { return &Layer; }
    // Presses counts every press that arrives here, including those declined, so a test can tell
    // "not delivered" from "delivered but refused". A left press with a tool set adds one stamp,
    // which makes it one undoable operation, and is reported as taken.
    bool HandleMouseDown(TMouseButton button, TShiftState, int, int) override
    {
        ++Presses;
        if (Tool == 0 || button != mbLeft)
            return false;
        Stamps.push_back(UndoTimeStamp());
        return true;
    }
    // Position and zoom are ignored, so the frame lies at the same pixels whatever the size of the
    // picture. Its top edge runs along row 2 from x = 2 to 19, the 18 pixels in which tests count
    // red.
    void RenderTo(TRQCanvas& canvas, double, double, double, int) override
    {
        if (GetDrawingsVisible())
            canvas.FrameRect(TRect{2, 2, 20, 20}, 0xFF0000);
    }
    // Clearing adds a stamp of its own after the base class has done its part, so the deletion can
    // be undone like a drawn line and is newer than the operations before it.
    void DeleteAll(bool all) override
    {
        TRQKeptOverlayGraphics::DeleteAll(all);
        Stamps.push_back(UndoTimeStamp());
    }
    // Takes off the newest stamp. With an empty list it returns false and leaves Undone alone, so
    // Undone is the number of undos that really took something back.
    bool Undo() override
    {
        if (Stamps.empty())
            return false;
        Stamps.pop_back();
        ++Undone;
        return true;
    }
    void ClearUndo() override { Stamps.clear(); }
    // The view weighs this stamp against those of its other undo sources. With nothing to undo,
    // the out value stays untouched and false is returned, so a caller must look at the result
    // first.
    bool TimeStampOfLastOperation(std::int64_t& stamp) const override
    {
        if (Stamps.empty())
            return false;
        stamp = Stamps.back();
        return true;
    }
    // The caption is filled in even when there is nothing to undo; the return value alone says
    // whether it counts. The view puts "Undo " in front, giving "Undo draw line".
    bool TypeOfLastOperation(std::string& caption) const override
    {
        caption = "draw line";
        return !Stamps.empty();
    }
    // Painting this layer draws nothing, so red pixels of the frame come from RenderTo.
    class TLayer : public TRQGraphicControl
    {
    public:
        void Paint(TRQCanvas& canvas) override { (void)canvas; }
    } Layer;
    int Presses = 0;
    int Undone = 0;
    // The undo list, newest last. Tests also push stamps straight into it to imitate a graphic
    // made at a chosen instant.
    std::vector<std::int64_t> Stamps;
};

// A widget needs an existing QApplication. C++ builds base classes before members, so making the
// application in a base guarantees that it is there before the fixture's View member is
// constructed.
struct TQtApplicationFirst
{
    TQtApplicationFirst() { qttest::EnsureQtApplication(); }
};

struct TUberFixture : ::testing::Test, TQtApplicationFirst
{
    TUberFixture()
    {
        // At 320 x 240 the 160 x 120 image fits at exactly twice its size with no margin, so image
        // pixel (x, y) lies at view point (2x, 2y). The sample points in the tests are computed
        // from this.
        View.resize(320, 240);
        // Set before the series is handed over, because showing the image is when the view decides
        // between a copy and the image itself. With it on, the pixels in Series stay as made while
        // the view filters and turns its copy.
        View.SetKeepOriginalImage(true);
        View.show();
        Series = MakeRampSeries();
        View.SetImageSeries(Series, 0);
    }
    // Moves the undo time forward by one step. Two operations without a tick between them carry
    // the same stamp, and then the rule for ties decides which is undone first.
    void Tick() { Clock.Advance(std::chrono::milliseconds(1)); }

    // Declared before View, so it is built earlier and destroyed later, and the view never runs
    // without the test's clock.
    CManualClock Clock;
    TRQUberImage View;
    CSafePtr<CImageSeries> Series;
};


TEST_F(TUberFixture, NewViewDefaults)
{
    // A view of its own is needed here, as the fixture's one has already been resized and given an
    // image.
    TRQUberImage fresh;
    EXPECT_EQ(fresh.width(), 100);
    EXPECT_EQ(fresh.height(), 100);
    EXPECT_DOUBLE_EQ(fresh.GetPixelWidth(), 0.07);
    EXPECT_TRUE(fresh.GetUseDeviceSuggestions());
    EXPECT_TRUE(fresh.GetFilteringEnabled());
    EXPECT_TRUE(fresh.GetAllowImageXmlUpdate());
    EXPECT_FALSE(fresh.GetRoisVisible());
    EXPECT_EQ(fresh.GetActiveTool(), rqatPoint);
    EXPECT_EQ(fresh.GetShownImageOrientation(), 7);
    EXPECT_EQ(fresh.GetImageXml(), "");
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    std::string caption;
    std::int64_t stamp = 0;
    TFilterOperationType filterType{};
    // With no undo record the call returns false but still fills in the caption: it was empty
    // before and reads "Undo" afterwards, a text a menu item can show while disabled.
    EXPECT_FALSE(fresh.GetLastUndoInfo(source, type, caption, stamp, filterType));
    EXPECT_EQ(source, usGraphics);
    EXPECT_EQ(caption, "Undo");
    EXPECT_FALSE(fresh.Undo());
}

TEST_F(TUberFixture, ShowsTheImageThroughTheGreyDisplay)
{
    ASSERT_TRUE(View.GetWorkingImage().Get());
    EXPECT_NE(View.GetWorkingImage().Get(), Series->GetImage(0).Get()); // a clone
    QApplication::processEvents();
    const QImage grab = qttest::GrabImage(&View);
    // Fitted 160 x 120 into 320 x 240: the bright square covers the top-left.
    const QColor bright = qttest::ColorAt(grab, QPoint(30, 20));
    // View point (160, 200) is image pixel (80, 100), value 1500, while (30, 20) is pixel (15, 10)
    // inside the square, value 4000. Shown in grey, one colour channel is enough to compare them.
    const QColor ramp = qttest::ColorAt(grab, QPoint(160, 200));
    EXPECT_GT(bright.red(), ramp.red());
    EXPECT_FALSE(qttest::IsUniform(grab, QRect(0, 0, 320, 240)));
}

TEST_F(TUberFixture, InfoTextsMapToTheFivePlaces)
{
    const char* texts[5] = {"tl", "tr", "bl", "br", "c"};
    for (int i = 0; i < 5; ++i)
        View.SetInfoText(i, texts[i]);
    EXPECT_EQ(View.InfoOverlay().GetTopLeftText(), "tl");
    EXPECT_EQ(View.InfoOverlay().GetTopRightText(), "tr");
    EXPECT_EQ(View.InfoOverlay().GetBottomLeftText(), "bl");
    EXPECT_EQ(View.InfoOverlay().GetBottomRightText(), "br");
    EXPECT_EQ(View.InfoOverlay().GetCenterText(), "c");
    // Places run from 0 to 4. An index beyond them gives an empty text instead of failing.
    EXPECT_EQ(View.GetInfoText(7), "");
}

TEST_F(TUberFixture, ContrastByMouseOnlyWithTheWindowingTool)
{
    TRQImageToolz tools;
    tools.SetImageDataInterface(View.GetImageStubInterface());
    // The toolbox stays on the windowing tool for the whole test. What lets a drag through or
    // holds it back is therefore the view's own active tool and its view-only mode.
    tools.SetActiveTool(atCB);
    const int contrast = View.GetCustomImageInterface()->GetContrast();
    const int brightness = View.GetCustomImageInterface()->GetBrightness();
    auto drag = [&] {
        QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        // The move is built by hand so that it carries the left button as held down while no
        // button changes, which is what a drag looks like to the view. It goes 80 pixels right and
        // 60 down from the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(180, 160), QPointF(180, 160), View.mapToGlobal(QPointF(180, 160)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View, &move);
        QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(180, 160));
    };
    // The point tool keeps clicks away from the display.
    drag();
    EXPECT_EQ(View.GetCustomImageInterface()->GetContrast(), contrast);
    View.SetActiveTool(rqatCB);
    drag();
    // Either value may change: the test does not lay down which direction of the drag drives
    // contrast and which drives brightness.
    EXPECT_TRUE(View.GetCustomImageInterface()->GetContrast() != contrast ||
                View.GetCustomImageInterface()->GetBrightness() != brightness);
    // The view-only mode lets nothing through.
    const int changed = View.GetCustomImageInterface()->GetContrast();
    View.SetViewOnly(true);
    drag();
    EXPECT_EQ(View.GetCustomImageInterface()->GetContrast(), changed);
}

// Choosing a drawing tool on the view makes the drawings visible and sets the tool number of the
// attached graphics, without which the fake would decline the press.
TEST_F(TUberFixture, GraphicsTakeThePointToolsClicks)
{
    TFakeGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    View.SetActiveTool(rqatLine);
    EXPECT_TRUE(graphics.GetDrawingsVisible());
    EXPECT_EQ(graphics.Tool, 2);
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(graphics.Presses, 1);
    EXPECT_EQ(graphics.Stamps.size(), 1u);
    EXPECT_EQ(View.GetUndoCaption(), "Undo draw line");
    View.SetViewOnly(true);
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The count is still 1, so in view-only mode the press did not even arrive at the graphics;
    // the fake would have counted a press it refused.
    EXPECT_EQ(graphics.Presses, 1);
    View.SetOverlayGraphics(nullptr);
}

// Walks through three undo sources. The filter is stamped one tick after the start and the
// contrast change two ticks after it; the graphic is then added at that same second tick. Undo
// takes them in the order graphic, contrast, filter.
TEST_F(TUberFixture, UndoTakesTheNewestOverTheSources)
{
    TFakeGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    Tick();
    View.ApplyFilter(ftMedian);
    Tick();
    View.GetCustomImageInterface()->SetContrast(40);
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    std::string caption;
    std::int64_t stamp = 0;
    TFilterOperationType filterType{};
    ASSERT_TRUE(View.GetLastUndoInfo(source, type, caption, stamp, filterType));
    EXPECT_EQ(source, usImage);
    // A graphic made at the same instant as the contrast change wins the tie.
    graphics.Stamps.push_back(UndoTimeStamp());
    ASSERT_TRUE(View.GetLastUndoInfo(source, type, caption, stamp, filterType));
    EXPECT_EQ(source, usGraphics);
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(graphics.Undone, 1);
    EXPECT_TRUE(View.Undo());
    EXPECT_NE(View.GetCustomImageInterface()->GetContrast(), 40);
    ASSERT_TRUE(View.GetLastUndoInfo(source, type, caption, stamp, filterType));
    EXPECT_EQ(source, usFilter);
    EXPECT_EQ(caption, "Undo median filter");
    // Filtering switched off: the filter is never chosen.
    View.SetFilteringEnabled(false);
    // At this point the median filter is the last record left. With filtering off it is passed
    // over, so there is nothing to undo, yet the record is kept: switching filtering on again
    // makes the undo below work.
    EXPECT_FALSE(View.GetLastUndoInfo(source, type, caption, stamp, filterType));
    View.SetFilteringEnabled(true);
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRampImage()));
    View.SetOverlayGraphics(nullptr);
}

TEST_F(TUberFixture, EmbossThenOneUndoRestoresPixelsAndSettings)
{
    View.GetCustomImageInterface()->SetBaseOperation(boLogarithmic);
    // Drops the record of the change to the logarithmic operation. The filter is then the one
    // undoable step, and the final Undo can be expected to find nothing.
    View.ClearUndoBuffers();
    // The display's whole settings as XML, taken before the filter. Emboss also sets the base
    // operation to linear, so an undo that brought back just the pixels would leave this text
    // different.
    const std::string settings = View.GrayDisplay().GetXml();
    Tick();
    ASSERT_TRUE(View.ApplyFilter(ftEmboss));
    EXPECT_NE(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRampImage()));
    EXPECT_EQ(View.GetCustomImageInterface()->GetBaseOperation(), boLinear);
    EXPECT_EQ(View.GetUndoCaption(), "Undo emboss filter");
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRampImage()));
    EXPECT_EQ(View.GrayDisplay().GetXml(), settings);
    EXPECT_FALSE(View.HasFilters());
    // A second undo has nothing to do, which shows that the settings change made by the filter
    // left no separate record behind.
    EXPECT_FALSE(View.Undo());
}

TEST_F(TUberFixture, RemoveFiltersThenOneUndoBringsThemBack)
{
    // Answers with a linear operation and automatic windowing and leaves the other settings as
    // they were handed in.
    View.OnGetRestoredImageSettings = [](TImagePtr, bool, TBaseOperation& op, TWindowingPriority& priority, int&,
                                         int&, double&, double&, bool&) {
        op = boLinear;
        priority = wpKeepAutoWindowing;
    };
    Tick();
    View.ApplyFilter(ftMedian);
    const auto filtered = viewtest::FramePixels16(View.GetWorkingImage());
    EXPECT_TRUE(View.HasFilters());
    // Without this tick, applying and removing the filter would share one stamp and the test could
    // not rely on the removal being the newest operation.
    Tick();
    ASSERT_TRUE(View.RemoveFilters());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRampImage()));
    EXPECT_FALSE(View.HasFilters());
    EXPECT_EQ(View.GetUndoCaption(), "Undo restore original image");
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), filtered);
    // The list of filters has to come back together with the filtered pixels. If they parted, the
    // view would hold filtered pixels while claiming to have no filter, and would store that in
    // the XML.
    EXPECT_TRUE(View.HasFilters());
}

TEST_F(TUberFixture, DeleteAllItemsThenOneUndoBringsRoisAndGraphicsBack)
{
    TFakeGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    View.SetRoisVisible(true);
    View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 70, 70});
    View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{80, 20, 140, 80});
    // Adding the two ROIs may be undone too. Those records are cleared so that the deletion is all
    // there is to undo and the last Undo below returns false.
    View.ClearUndoBuffers();
    Tick();
    EXPECT_TRUE(View.DeleteAllItems());
    EXPECT_EQ(View.RoiMaster().GetRoiCount(), 0u);
    EXPECT_EQ(graphics.Stamps.size(), 1u);
    // Graphics first, ROIs second: the ROIs' record is the newest.
    EXPECT_EQ(View.GetUndoCaption(), "Undo delete all");
    // One call restores both kinds: the ROI count goes from 0 back to 2 and the fake's Undone from
    // 0 to 1. The call after it finds nothing left.
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(View.RoiMaster().GetRoiCount(), 2u);
    EXPECT_EQ(graphics.Undone, 1);
    EXPECT_FALSE(View.Undo());
    View.SetOverlayGraphics(nullptr);
}

// The ROI master is asked where it passes mouse input on. It names the grey display while the
// windowing tool is active and nothing with the point tool, so switching tools there and back must
// also undo the connection.
TEST_F(TUberFixture, PointToolClicksReachTheRoisButNotTheDisplay)
{
    View.SetRoisVisible(true);
    EXPECT_EQ(View.RoiMaster().GetDispatchTo(), nullptr);
    View.SetActiveTool(rqatCB);
    EXPECT_EQ(View.RoiMaster().GetDispatchTo(), &View.GrayDisplay());
    View.SetActiveTool(rqatPoint);
    EXPECT_EQ(View.RoiMaster().GetDispatchTo(), nullptr);
}

// Changes a bit of everything, stores it and lets a second view read it from the same series. A
// new kind of stored view state belongs in both halves of this test.
TEST_F(TUberFixture, ViewStateRoundTripsThroughTheImageXml)
{
    View.GetCustomImageInterface()->SetBaseOperation(boLogarithmic);
    View.GetCustomImageInterface()->SetContrast(30);
    View.ApplyFilter(ftMedian);
    View.RotateRight();
    View.SetDrawingsVisible(true);
    View.SetMarkersVisible(true);
    View.SetRoisVisible(true);
    View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 70, 70});
    View.SetPixelWidth(0.125);
    View.SetCalibrated(true);
    View.OnGetSoftwareVersion = [](std::string& version) { version = "QL 1.0"; };
    // Taken after the filter and the rotation but before saving. The second view starts from the
    // unfiltered, unrotated pixels and has to arrive at exactly these by replaying the stored
    // steps.
    const auto shown = viewtest::FramePixels16(View.GetWorkingImage());
    const unsigned orientation = View.GetWorkingImage()->orientation;
    ASSERT_TRUE(View.UpdateImageXml());
    // Read from the series' image, not from the view's working copy: this is where another view
    // looks for the state, so the update must reach it.
    const std::string stored = Series->GetImage(0)->info->GetXml();
    EXPECT_NE(stored.find("image_orientation"), std::string::npos);
    EXPECT_NE(stored.find("QL 1.0"), std::string::npos);
    // The series' image keeps its pixels: the view worked on a copy.
    EXPECT_EQ(viewtest::FramePixels16(Series->GetImage(0)), viewtest::FramePixels16(MakeRampImage()));

    TRQUberImage fresh;
    fresh.resize(320, 240);
    // Must come before the series is set; otherwise this view would work on the series' image
    // itself instead of a copy.
    fresh.SetKeepOriginalImage(true);
    fresh.SetImageSeries(Series, 0);
    EXPECT_EQ(fresh.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);
    // Compared with the first view's present value, not with 30, so the check does not depend on
    // what the filter and the rotation made of the contrast set earlier.
    EXPECT_EQ(fresh.GetCustomImageInterface()->GetContrast(), View.GetCustomImageInterface()->GetContrast());
    EXPECT_TRUE(fresh.GetDrawingsVisible());
    // The one kind of overlay not switched on above. It shows that the visibility flags are stored
    // separately and not as one.
    EXPECT_FALSE(fresh.GetMeasurementsVisible());
    EXPECT_TRUE(fresh.GetMarkersVisible());
    EXPECT_TRUE(fresh.GetRoisVisible());
    EXPECT_EQ(fresh.RoiMaster().GetRoiCount(), 1u);
    // 0.125 is a power of two and so exact in binary and short in decimal, which means writing it
    // as text and reading it back costs no precision.
    EXPECT_DOUBLE_EQ(fresh.GetPixelWidth(), 0.125);
    EXPECT_TRUE(fresh.GetCalibrated());
    EXPECT_EQ(fresh.GetWorkingImage()->orientation, orientation);
    EXPECT_TRUE(fresh.HasFilters());
    EXPECT_EQ(viewtest::FramePixels16(fresh.GetWorkingImage()), shown);
}

// Rendering a picture in another size and with other overlays must put everything back. The test
// notes zoom, size and a grab beforehand, renders in four styles and compares afterwards.
TEST_F(TUberFixture, SizedPicturesLeaveTheLiveViewAlone)
{
    TFakeGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    View.SetInfoText(0, "Patient");
    View.SetDrawingsVisible(true);
    // With fit off and an odd zoom, the view holds state that rendering at 200 x 150 could easily
    // lose. In the fitted default a forgotten restore might not show.
    View.SetFitToView(false);
    View.SetZoomPercentage(CurrencyFromInt(150));
    QApplication::processEvents();
    const Currency zoom = View.GetZoomPercentage();
    const QSize size = View.size();
    const QImage before = qttest::GrabImage(&View);

    // Frame tells whether the graphics' red frame must appear in a style, Text whether the
    // information texts must.
    struct TCase
    {
        TRQImageGetStyle Style;
        bool Frame;
        bool Text;
    };
    for (const TCase& c : {TCase{igsAsShown, true, true}, TCase{igsAllOverlays, true, true},
                           TCase{igsPlainImage, false, false}, TCase{igsNoTexts, true, false}}) {
        QImage picture;
        ASSERT_TRUE(View.GetSizedImage(picture, 200, 150, c.Style)) << int(c.Style);
        EXPECT_EQ(picture.format(), QImage::Format_RGB888);
        EXPECT_EQ(picture.size(), QSize(200, 150));
        // Looks along the top edge of the frame, at most 18 red pixels. More than 10 counts as
        // present, and the comparison has to match the expectation both ways, so an overlay that
        // should be absent fails as well.
        EXPECT_EQ(qttest::CountPixels(picture, QRect(2, 2, 18, 1), QColor(255, 0, 0)) > 10, c.Frame) << int(c.Style);
        // The top-left text is white on the bright square.
        // The top-left text's navy shadow, right of the frame.
        const int navy = qttest::CountPixels(picture, QRect(22, 2, 60, 16), QColor(0, 0, 128), 10);
        EXPECT_EQ(navy > 0, c.Text) << int(c.Style);
        if (c.Style == igsAsShown)
            qttest::SaveScreenshot(picture, "uber_sized_as_shown");
    }
    EXPECT_EQ(View.GetZoomPercentage(), zoom);
    EXPECT_FALSE(View.GetFitToView());
    EXPECT_EQ(View.size(), size);
    EXPECT_TRUE(View.GetDrawingsVisible());
    EXPECT_TRUE(View.GetShowOverlayInfo());
    QApplication::processEvents();
    // The whole grab is compared pixel by pixel, which also catches a changed scroll position or
    // overlay that the single checks above do not ask for.
    EXPECT_EQ(qttest::GrabImage(&View), before);

    TImagePtr thumbnail;
    ASSERT_TRUE(View.GetThumbnail(thumbnail));
    // This thumbnail has a fixed 320 x 200 size even though the image is 4:3, unlike the original
    // thumbnail tested further down, which keeps the image's proportions.
    EXPECT_EQ(thumbnail->width, 320u);
    EXPECT_EQ(thumbnail->height, 200u);
    TImagePtr raw;
    ASSERT_TRUE(View.GetRawData(raw));
    // The raw data is the image without zoom, texts or frame, equal to a newly made ramp.
    EXPECT_EQ(viewtest::FramePixels16(raw), viewtest::FramePixels16(MakeRampImage()));
    View.SetOverlayGraphics(nullptr);
}

TEST_F(TUberFixture, ScreenshotWithTexts)
{
    View.SetRoisVisible(true);
    // The rectangle is in image pixels. At the fitted zoom of 2 it covers (180, 120) to (300, 220)
    // in the view, the area in which cyan is counted below. The master takes over the tool; lens
    // is a borrowed pointer to it.
    TRQRoiTool* lens = View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{90, 60, 150, 110});
    lens->SetRQImageData(&View.GrayDisplay());
    PrepareEqualizedColorRoi(lens, 0xFFFF00);
    View.RoiMaster().RePositionRois();
    View.update();
    View.SetTargetMarkerVisible(true);
    // The marker's position (40, 30) is in image pixels as well and comes out at view point (80,
    // 60), the middle of the 20 x 20 square searched for blue.
    View.SetTargetMarkerPosition(TRangePoint3D({40, 30, 0}, {10, 0, 70}, {30, 0, 30}));
    View.SetInfoText(0, "Patient: Sample\nImage 1 of 1");
    View.SetInfoText(3, "Zoom fit");
    View.SetInfoText(4, "centre");
    QApplication::processEvents();
    const QImage shot = qttest::GrabImage(&View);
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "uber_view_texts").empty());
    // The lens shows its cyan pseudo colours; the marker is blue.
    EXPECT_GT(qttest::CountPixels(shot, QRect(180, 120, 120, 100), QColor(0, 255, 255), 8), 100);
    EXPECT_GT(qttest::CountPixels(shot, QRect(70, 50, 20, 20), QColor(0, 0, 255), 8), 5);
}

TEST_F(TUberFixture, ColourImagesUseTheColourDisplay)
{
    CSafePtr<CImage> colour(new CImage(40, 20, 8, 3, 1, 2));
    unsigned char* p = colour->GetFrameBuffer(0);
    // 40 x 20 gives 800 pixels of three bytes each, stored in the order blue, green, red. Equal
    // blue and red values keep the expected colour simple: pure green at 200.
    for (unsigned i = 0; i < 800; ++i) {
        p[i * 3 + 0] = 0;   // blue
        p[i * 3 + 1] = 200; // green
        p[i * 3 + 2] = 0;   // red
    }
    colour->orientation = 7;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(colour);
    View.SetImageSeries(series, 0);
    EXPECT_FALSE(View.IsShowingGrayscale());
    EXPECT_EQ(View.GetGrayscaleImage(), nullptr);
    // Both displays are reached through the common base, so the cast makes sure that two addresses
    // of the same base part are compared.
    EXPECT_EQ(&View.ShownDisplay(), static_cast<TRQImageStub*>(&View.ColorDisplay()));
    // ROI tools fall back to the point tool; no tool change is reported.
    int changes = 0;
    View.OnToolChanged = [&] { ++changes; };
    View.SetActiveTool(rqatLinearRoi);
    EXPECT_EQ(View.GetActiveTool(), rqatPoint);
    // The point tool was active before and is active again after the fallback. As nothing changed
    // for the user, the event must stay silent.
    EXPECT_EQ(changes, 0);
    // Colour maps and inversion do not apply.
    View.SetUseColorMap(true);
    EXPECT_FALSE(View.GetUseColorMap());
    View.SetInverted(true);
    EXPECT_FALSE(View.GetInverted());
    QApplication::processEvents();
    const QImage grab = qttest::GrabImage(&View);
    // The 40 x 20 image is fitted at 8 times its size, 320 x 160, so the point (160, 100) lies on
    // the image and not in the margin above or below it.
    EXPECT_EQ(qttest::ColorAt(grab, QPoint(160, 100)), QColor(0, 200, 0));
    QImage picture;
    ASSERT_TRUE(View.GetSizedImage(picture, 80, 40, igsPlainImage));
    EXPECT_EQ(qttest::ColorAt(picture, QPoint(40, 20)), QColor(0, 200, 0));
    // Rotation and its undo on the colour display.
    ASSERT_TRUE(View.RotateRight());
    // A quarter turn swaps the sides: 40 x 20 becomes 20 x 40, and the undo brings the width of 40
    // back.
    EXPECT_EQ(View.GetWorkingImage()->width, 20u);
    EXPECT_TRUE(View.Undo());
    EXPECT_EQ(View.GetWorkingImage()->width, 40u);
    // Forced to grey, the same image goes to the grey display.
    View.SetForceToGrayscale(true);
    EXPECT_TRUE(View.IsShowingGrayscale());
}

TEST_F(TUberFixture, RenderingARotatedViewLeavesTheImageAsItIs)
{
    ASSERT_TRUE(View.RotateRight());
    const unsigned orientation = View.GetWorkingImage()->orientation;
    const auto pixels = viewtest::FramePixels16(View.GetWorkingImage());
    QImage picture;
    // The turned image measures 120 x 160 and the picture is asked for at that size, so picture
    // and image pixels match one to one. The 40 x 30 square now fills x from 90 to 119 and y from
    // 0 to 39, which includes (110, 10).
    ASSERT_TRUE(View.GetSizedImage(picture, 120, 160, igsPlainImage));
    EXPECT_EQ(View.GetWorkingImage()->orientation, orientation);
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), pixels);
    // The bright square, top-left in the image, lies top-right after the turn.
    EXPECT_GT(qttest::ColorAt(picture, QPoint(110, 10)).red(), qttest::ColorAt(picture, QPoint(10, 10)).red());
}

TEST_F(TUberFixture, RoiXmlThatDoesNotReadIsReportedAndKept)
{
    std::vector<std::string> errors;
    // Collects the name of the function that reports each error, so the test can check where
    // reading the XML failed.
    View.OnError = [&](void*, TRQError& error) { errors.push_back(error.ErrorMessage.Function); };
    const std::string good =
        "<roi_tool><Attribute name=\"roi_shape\">rsSquare</Attribute>"
        "<Attribute name=\"roi_dissolve\">0</Attribute><Attribute name=\"roi_dissolve_radius_percentage\">50</Attribute>"
        "<Attribute name=\"roi_magnification\">100</Attribute><Attribute name=\"roi_use_background_lut\">0</Attribute>"
        "<Attribute name=\"roi_topleft_x\">5</Attribute><Attribute name=\"roi_topleft_y\">5</Attribute>"
        "<Attribute name=\"roi_bottomright_x\">50</Attribute><Attribute name=\"roi_bottomright_y\">50</Attribute>"
        "</roi_tool>";
    std::string bad = good;
    // Finds the first value that is exactly 5, the roi_topleft_x, since the earlier values are 0,
    // 50, 100 and 0. It turns into the text abc, which is well-formed XML but not a number.
    bad.replace(bad.find(">5</Attribute>"), 3, ">abc<");
    auto& rois = Series->GetImage(0)->info->GetOrAddChild("rois");
    // The element that does not read stands between two that do. The count of 1 below means that
    // reading stops there: the first ROI is kept and the third is not added.
    rois->ParseXml("<rois><roi_graphics>" + good + bad + good + "</roi_graphics></rois>");
    // Taken back from the parsed node instead of the string above, so that the later comparison is
    // between two texts written by the same code.
    const std::string stored = rois->GetXml();
    // Setting the same series again makes the view read the XML that was just put in place.
    View.SetImageSeries(Series, 0);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "UpdateFromImageXml");
    EXPECT_EQ(View.RoiMaster().GetRoiCount(), 1u);
    // Saving keeps the stored element whole while the user changed no ROI.
    ASSERT_TRUE(View.UpdateImageXml());
    // One ROI in the view against three elements in the XML: writing the view's state here would
    // lose two of them. They are kept as long as the ROIs have not been changed.
    EXPECT_EQ(Series->GetImage(0)->info->GetChild("rois")->GetXml(), stored);
    // A change of the ROIs writes them anew.
    View.RoiMaster().DeleteAllRois();
    ASSERT_TRUE(View.UpdateImageXml());
    EXPECT_NE(Series->GetImage(0)->info->GetChild("rois")->GetXml(), stored);
}

TEST_F(TUberFixture, RightDragWithThePointToolDragsTheView)
{
    std::vector<TRQUberImage*> dragged;
    // Takes the place of the real drag, which would wait for the mouse, and notes which view the
    // mime data leads back to.
    View.DragExecutor = [&](QMimeData* data) { dragged.push_back(TRQUberImage::FromMimeData(data)); };
    bool passed = true;
    // Records whether the view still allows the right click when the button goes up. It starts as
    // true, so the check below needs the event to fire with false.
    View.OnImageMouseUp = [&](TMouseButton, TShiftState, bool& allow) { passed = allow; };
    auto move = [&](int x, int y) {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), View.mapToGlobal(QPointF(x, y)),
                          Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&View, &event);
    };
    QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    move(104, 100);
    // A move of 4 pixels is still a click with a shaky hand and starts no drag. The second attempt
    // ends at (3, 4) from the press, 5 pixels away in a straight line, and does.
    EXPECT_TRUE(dragged.empty());
    QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, QPoint(104, 100));
    EXPECT_FALSE(passed); // the point tool keeps the right click
    QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    move(103, 104);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], &View);
    QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, QPoint(103, 104));
    QMimeData foreign;
    // Mime data that does not come from a view gives a null pointer, so a drop target can use the
    // call to tell its own drags from foreign ones.
    EXPECT_EQ(TRQUberImage::FromMimeData(&foreign), nullptr);
}

TEST_F(TUberFixture, OriginalThumbnailsFitAndKeepEverySideAtLeastOnePixel)
{
    View.SetCreateOriginalThumbnails(true);
    TImagePtr thumbnail = View.GetOriginalThumbnail();
    ASSERT_TRUE(thumbnail.Get());
    EXPECT_EQ(thumbnail->width, 267u); // 160 x 120 scaled by 200 / 120
    EXPECT_EQ(thumbnail->height, 200u);
    EXPECT_EQ(thumbnail->bytesPerPixel, 1u);
    // A long thin image still gets a thumbnail one pixel high.
    CSafePtr<CImage> thin(new CImage(3000, 2, 12, 2, 1));
    thin->Fill(700);
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(thin);
    View.SetImageSeries(series, 0);
    thumbnail = View.GetOriginalThumbnail();
    ASSERT_TRUE(thumbnail.Get());
    EXPECT_EQ(thumbnail->width, 320u);
    EXPECT_EQ(thumbnail->height, 1u);
    View.SetCreateOriginalThumbnails(false);
    // Switching the thumbnails off takes effect at once: the view gives none even though its image
    // is still shown.
    EXPECT_FALSE(View.GetOriginalThumbnail().Get());
}

// A cleared view shows nothing: the former image's thumbnail goes with it.
TEST_F(TUberFixture, ClearImageLeavesNoThumbnail)
{
    View.SetCreateOriginalThumbnails(true);
    ASSERT_TRUE(View.GetOriginalThumbnail().Get());
    EXPECT_TRUE(View.ClearImage());
    EXPECT_FALSE(View.GetOriginalThumbnail().Get());
    EXPECT_FALSE(View.GetWorkingImage().Get());
}

// A 16-bit image's thumbnail takes the inner region's largest value from its
// histogram and the frame's from a scan of the border alone: it is the
// thumbnail the full scans of the inner region and of the frame give, also
// where the largest value lies in the border, above the inner region's bit
// depth, or where the image is too small to have a border.
TEST_F(TUberFixture, ThumbnailRangeFromTheHistogramAndTheBorderEqualsTheFullScans)
{
    // Multiplies just width and height, so it fits thumbnails, which have one byte per pixel. It
    // would read half of a 16-bit frame.
    const auto bytesOf = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height);
    };
    // The thumbnail as made from the two full scans.
    const auto scanned = [&bytesOf](const TImagePtr& source, unsigned width, unsigned height) {
        // The first pair belongs to the region inside a border of 3 pixels, the second to the
        // whole frame.
        int m1min = 0, m1 = 0, m2min = 0, m2 = 0;
        GetImageMinMaxInnerAndWhole(m1min, m1, m2min, m2, source, 3, 0);
        const int depth = GetEffectiveBitDepth(m1, static_cast<int>(source->bits));
        TImagePtr thumbnail(new CImage(width, height, 8, 1, 1));
        thumbnail->Fill(0);
        CLut lut;
        // The border is left out of the histogram, as it is from the first pair above, so bright
        // or dark edges of a frame do not shift the grey levels of the thumbnail.
        lut.BuildHistogram2DWord(reinterpret_cast<const std::uint16_t*>(source->GetFrameBuffer(0)),
                                 static_cast<int>(source->width), static_cast<int>(source->height), true, 3);
        lut.Cumulate();
        lut.ScaleToRange(255);
        const int n = depth <= 8 ? 256 : depth <= 12 ? 4096 : 65536;
        // Sized for whichever is larger, the depth of the inner region or the largest value in the
        // frame. With an inner depth of 12 bits and a border pixel of 60000, n is 4096 but the
        // table gets 60001 entries. The extra ones stay 255, so the border value comes out white
        // instead of being looked up past the end.
        std::vector<unsigned char> table(static_cast<std::size_t>(std::max(n, m2 + 1)), 255);
        for (int i = 0; i < n; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<unsigned char>(lut.GetValue(static_cast<std::uint16_t>(i)));
        ResampleImageToFit(source.Get(), table.data(), thumbnail.Get());
        return bytesOf(thumbnail);
    };
    struct TCase {
        const char* Name;
        unsigned Width;
        unsigned Height;
        std::function<unsigned(unsigned, unsigned)> Value;
    };
    // Each case puts the largest value somewhere else. In the 6 pixel wide one, a border of 3 on
    // both sides leaves no column inside.
    const TCase cases[] = {
        {"ramp", 160, 120, [](unsigned x, unsigned y) { return (x * 25 + y * 3) % 4096; }},
        {"largest in the top rows, above 12 bits", 90, 60,
         [](unsigned x, unsigned y) { return y < 3 && x == 40 ? 60000u : (x * 17 + y) % 3000; }},
        {"largest in the right columns", 90, 60,
         [](unsigned x, unsigned y) { return x >= 87 && y == 30 ? 5000u : (x + y * 7) % 2000; }},
        {"8-bit inner region, 12-bit border", 64, 48,
         [](unsigned x, unsigned y) { return x < 3 || y >= 45 ? 4000u : (x * y) % 200; }},
        {"largest on the inner region's edge", 64, 48,
         [](unsigned x, unsigned y) { return x == 3 && y == 3 ? 4095u : (x + y) % 100; }},
        {"too narrow for a border", 6, 40, [](unsigned x, unsigned y) { return x * 700 + y; }},
        {"one pixel", 1, 1, [](unsigned, unsigned) { return 1234u; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImagePtr source(new CImage(c.Width, c.Height, 12, 2, 1));
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(c.Width) * c.Height);
        for (unsigned y = 0; y < c.Height; ++y)
            for (unsigned x = 0; x < c.Width; ++x)
                pixels[static_cast<std::size_t>(y) * c.Width + x] = static_cast<std::uint16_t>(c.Value(x, y));
        source->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
        // The arguments ask for no working copy but for a thumbnail.
        const TImagePtr thumbnail = TRQUberImage::PrepareImage(source, false, true).Thumbnail;
        ASSERT_TRUE(thumbnail.Get());
        // The reference is drawn at the size the prepared thumbnail chose, so this test is about
        // the grey values and does not repeat the rule for the size.
        EXPECT_EQ(bytesOf(thumbnail), scanned(source, thumbnail->width, thumbnail->height));
    }
}

// A thumbnail whose reduced copy was drawn from the rows as they were
// counted (in any order, by their index before a flip) holds the bytes of
// the one drawn from the frame afterwards, and of the one that counts alone.
TEST(UberThumbnailDrawnWhileCounted, HoldsTheBytesOfThePlainThumbnail)
{
    const auto bytesOfThumbnail = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height);
    };
    struct TSize {
        unsigned Width, Height;
    };
    // Landscape, portrait and a very flat image. With 7 rows and a border of 3 at top and bottom,
    // the last one has a single inner row.
    for (const TSize size : {TSize{640, 480}, TSize{300, 1000}, TSize{90, 7}}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        const unsigned w = size.Width, h = size.Height;
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w) * h);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>((x * 53 + y * 29 + x * y) % 4000);
        TImagePtr source(new CImage(w, h, 12, 2, 1));
        source->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
        // The same frame with its rows flipped.
        TImagePtr flipped(new CImage(w, h, 12, 2, 1));
        std::vector<std::uint16_t> rows(pixels.size());
        for (unsigned y = 0; y < h; ++y)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                        rows.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
        flipped->WriteFramePixels(0, rows.data(), static_cast<unsigned>(rows.size()), 0);
        CLut whole, inner;
        // Counting does not depend on the order of the rows, and the border is equally wide at the
        // top and the bottom. The two histograms made here are therefore right for the flipped
        // frame as well and can be passed with both.
        ASSERT_TRUE(whole.BuildHistogramAndInner2DWord(pixels.data(), static_cast<int>(w), static_cast<int>(h), 3, inner));
        const TImagePtr plain = TRQUberImage::MakeOriginalThumbnail(source);
        ASSERT_TRUE(plain.Get());
        // The resampler needs the final size before the first row arrives, so it is taken from the
        // plain thumbnail, which has to be made first.
        CGrey16FitResampler drawn(w, h, plain->width, plain->height);
        for (unsigned k = 0; k < h; ++k) {
            // Seven rows arrive as 0, 6, 1, 5, 2, 4, 3: each exactly once but out of order. The
            // index passed along tells the resampler where a row belongs.
            const unsigned y = k % 2 == 0 ? k / 2 : h - 1 - k / 2;  // top and bottom by turns
            drawn.AddRow(pixels.data() + static_cast<std::size_t>(y) * w, y);
        }
        const TImagePtr fused = TRQUberImage::MakeOriginalThumbnail(source, &whole, &inner, false, &drawn);
        // The true says that this frame's rows lie in the opposite order to the ones that were
        // counted and drawn. The same drawn copy is used for both calls.
        const TImagePtr fusedFlipped = TRQUberImage::MakeOriginalThumbnail(flipped, &whole, &inner, true, &drawn);
        const TImagePtr plainFlipped = TRQUberImage::MakeOriginalThumbnail(flipped, &whole, &inner, true);
        ASSERT_TRUE(fused.Get() && fusedFlipped.Get() && plainFlipped.Get());
        EXPECT_EQ(bytesOfThumbnail(fused), bytesOfThumbnail(plain));
        EXPECT_EQ(bytesOfThumbnail(fusedFlipped), bytesOfThumbnail(plainFlipped));
        // With the flag set, a flipped frame gives the same bytes as the unflipped one. The
        // difference between the two is carried by the orientation alone.
        EXPECT_EQ(bytesOfThumbnail(plainFlipped), bytesOfThumbnail(plain));
        EXPECT_EQ(fusedFlipped->orientation, plainFlipped->orientation);
    }
}

// A frame whose rows the preparation flips for the grey display (stored
// upside down) has its thumbnail drawn from the rows as they are flipped and
// counted: the thumbnail's bytes and orientation are those made from the
// frame as it came, and so is the histogram, over sizes and value ranges.
TEST(UberThumbnailDrawnWhileCounted, PreparationThatFlipsTheRowsGivesThePlainThumbnail)
{
    const auto bytesOf = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height);
    };
    struct TCase {
        const char* Name;
        unsigned Width;
        unsigned Height;
        std::function<unsigned(unsigned, unsigned)> Value;
    };
    const TCase cases[] = {
        {"device-sized, 12 bits", 1600, 1200, [](unsigned x, unsigned y) { return (x * 25 + y * 3 + x * y) % 4096; }},
        {"portrait", 300, 1000, [](unsigned x, unsigned y) { return (x * 53 + y * 29) % 4000; }},
        {"largest in the bottom rows, above 12 bits", 90, 60,
         [](unsigned x, unsigned y) { return y >= 57 && x == 40 ? 60000u : (x * 17 + y) % 3000; }},
        {"8-bit inner region, 12-bit border", 64, 48,
         [](unsigned x, unsigned y) { return x < 3 || y >= 45 ? 4000u : (x * y) % 200; }},
        {"too narrow for a border", 6, 40, [](unsigned x, unsigned y) { return x * 700 + y; }},
        {"one row", 90, 1, [](unsigned x, unsigned) { return x * 11; }},
    };
    // The orientation in which a single image is displayed. Toggling the bit of value 2 below
    // marks the rows as stored upside down, which makes the preparation flip them.
    const unsigned shown = TRQImage::kSingleImageOrientation;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(c.Width) * c.Height);
        for (unsigned y = 0; y < c.Height; ++y)
            for (unsigned x = 0; x < c.Width; ++x)
                pixels[static_cast<std::size_t>(y) * c.Width + x] = static_cast<std::uint16_t>(c.Value(x, y));
        // Builds a new image on each call, because the preparation flips the rows of the image it
        // is given. The plain thumbnail needs one that has not been touched.
        const auto make = [&] {
            TImagePtr image(new CImage(c.Width, c.Height, 12, 2, 1));
            image->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
            image->orientation = shown ^ 2u;
            return image;
        };
        const TImagePtr plainSource = make();
        const TImagePtr plain = TRQUberImage::MakeOriginalThumbnail(plainSource);
        CLut whole, inner;
        ASSERT_TRUE(whole.BuildHistogramAndInner2DWord(pixels.data(), static_cast<int>(c.Width),
                                                       static_cast<int>(c.Height), 3, inner));
        const TImagePtr image = make();
        const TRQUberImage::TPrepared prepared = TRQUberImage::PrepareImage(image, false, true, true);
        ASSERT_TRUE(plain.Get() && prepared.Thumbnail.Get() && prepared.Histogram.Get());
        EXPECT_EQ(image->orientation, shown);  // flipped as the display shows it
        EXPECT_EQ(bytesOf(prepared.Thumbnail), bytesOf(plain));
        EXPECT_EQ(prepared.Thumbnail->orientation, plain->orientation);
        EXPECT_EQ(prepared.Histogram->First, whole.First);
        EXPECT_EQ(prepared.Histogram->Last, whole.Last);
        // The table is compared over Last - First + 1 entries, the span the histogram covers;
        // First and Last were found equal just before, so the range fits both tables.
        EXPECT_TRUE(std::equal(whole.Table, whole.Table + (whole.Last - whole.First + 1), prepared.Histogram->Table));
    }
}

// The load that flips a native file's rows as it reads them and counts them
// meanwhile (TTurnedRows) leaves the preparation what the plain load and the
// preparation's own flip give: the same image, histogram and thumbnail, over
// sizes and value ranges, orientations that flip the rows and ones that do
// not, with and without a thumbnail.
TEST(UberTurnedRows, PreparationOfTheFlippingLoadEqualsThePlainOne)
{
    const auto bytesOf = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height *
                                                     image->bytesPerPixel);
    };
    struct TCase {
        const char* Name;
        unsigned Width;
        unsigned Height;
        std::function<unsigned(unsigned, unsigned)> Value;
    };
    // Frames of at least a megabyte are copied from a mapping of the file,
    // smaller ones read.
    const TCase cases[] = {
        {"device-sized, 12 bits", 1600, 1200, [](unsigned x, unsigned y) { return (x * 25 + y * 3 + x * y) % 4096; }},
        {"mapped, above 12 bits in the last rows", 700, 800,
         [](unsigned x, unsigned y) { return y >= 797 && x == 40 ? 60000u : (x * 17 + y) % 3000; }},
        {"read, odd sizes", 91, 61, [](unsigned x, unsigned y) { return (x * 53 + y * 29) % 4000; }},
        {"too narrow for a border", 6, 40, [](unsigned x, unsigned y) { return x * 700 + y; }},
        {"one row", 90, 1, [](unsigned x, unsigned) { return x * 11; }},
    };
    // The process number in the name keeps test programs that run at the same time from writing
    // into each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("uber-turned-rows-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned shown = TRQImage::kSingleImageOrientation;
    int n = 0;
    for (const TCase& c : cases) {
        // The second case is sized to lie just above a megabyte: 700 x 800 x 2 bytes = 1,120,000.
        // The 91 x 61 case with 11,102 bytes is far below it.
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(c.Width) * c.Height);
        for (unsigned y = 0; y < c.Height; ++y)
            for (unsigned x = 0; x < c.Width; ++x)
                pixels[static_cast<std::size_t>(y) * c.Width + x] = static_cast<std::uint16_t>(c.Value(x, y));
        for (const unsigned saved : {shown ^ 2u, shown, 1u}) {
            TImagePtr source(new CImage(c.Width, c.Height, 16, 2, 1));
            source->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
            source->orientation = saved;
            // The counter gives every pair of case and orientation a file of its own, so no load
            // can meet a file written for an earlier pair.
            const std::string file = (folder / ("f" + std::to_string(n++) + ".d32")).string();
            SaveD32Image(file.c_str(), source.Get(), "");
            for (const bool thumbnail : {true, false}) {
                for (const bool secondText : {false, true}) {
                    SCOPED_TRACE(std::string(c.Name) + ", saved in " + std::to_string(saved) +
                                 (thumbnail ? ", thumbnail" : "") + (secondText ? ", second text" : ""));
                    // The reference goes the plain way: load the file, then let the preparation
                    // turn and count. The loader is chosen to match the flag passed to the turning
                    // load, so that the extra text compared below agrees as well.
                    const TImagePtr plain =
                        secondText ? LoadD32ImageWithoutInfo(file.c_str()) : LoadD32ImagePixels(file.c_str());
                    ASSERT_TRUE(plain.Get());
                    const TRQUberImage::TPrepared expected = TRQUberImage::PrepareImage(plain, false, thumbnail, true);
                    // Filled by LoadD32 and read by PrepareImage, so it has to live across both
                    // calls. It is told beforehand whether a thumbnail will be wanted, because
                    // that is drawn while the rows pass by.
                    TRQUberImage::TTurnedRows rows(thumbnail);
                    const TImagePtr image = rows.LoadD32(file, secondText);
                    ASSERT_TRUE(image.Get());
                    const TRQUberImage::TPrepared prepared =
                        TRQUberImage::PrepareImage(image, false, thumbnail, true, &rows);
                    EXPECT_EQ(image->orientation, plain->orientation);
                    EXPECT_EQ(image->IsModified(), plain->IsModified());
                    EXPECT_EQ(image->extraText, plain->extraText);
                    EXPECT_EQ(bytesOf(image), bytesOf(plain));
                    ASSERT_TRUE(prepared.Histogram.Get() && expected.Histogram.Get());
                    EXPECT_EQ(prepared.Histogram->First, expected.Histogram->First);
                    EXPECT_EQ(prepared.Histogram->Last, expected.Histogram->Last);
                    EXPECT_EQ(prepared.Histogram->MaxValue, expected.Histogram->MaxValue);
                    EXPECT_TRUE(std::equal(expected.Histogram->Table,
                                           expected.Histogram->Table +
                                               (expected.Histogram->Last - expected.Histogram->First + 1),
                                           prepared.Histogram->Table));
                    // A thumbnail must exist exactly when one was asked for; the fatal check also
                    // guards the pointers used next.
                    ASSERT_EQ(prepared.Thumbnail.Get() != nullptr, thumbnail);
                    ASSERT_EQ(expected.Thumbnail.Get() != nullptr, thumbnail);
                    if (thumbnail) {
                        EXPECT_EQ(prepared.Thumbnail->width, expected.Thumbnail->width);
                        EXPECT_EQ(prepared.Thumbnail->height, expected.Thumbnail->height);
                        EXPECT_EQ(prepared.Thumbnail->orientation, expected.Thumbnail->orientation);
                        EXPECT_EQ(bytesOf(prepared.Thumbnail), bytesOf(expected.Thumbnail));
                    }
                    // Counts of another image's load are not taken.
                    TRQUberImage::TTurnedRows other(thumbnail);
                    const TImagePtr another = other.LoadD32(file, secondText);
                    const TImagePtr again =
                        secondText ? LoadD32ImageWithoutInfo(file.c_str()) : LoadD32ImagePixels(file.c_str());
                    const TRQUberImage::TPrepared alone = TRQUberImage::PrepareImage(again, false, thumbnail, true, &other);
                    EXPECT_EQ(bytesOf(again), bytesOf(plain));
                    ASSERT_TRUE(alone.Histogram.Get());
                    EXPECT_EQ(alone.Histogram->MaxValue, expected.Histogram->MaxValue);
                    if (thumbnail) {
                        EXPECT_EQ(bytesOf(alone.Thumbnail), bytesOf(expected.Thumbnail));
                    }
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
}

// Work prepared ahead (on another thread) shows the image as the view would
// have shown it by itself: the same thumbnail, a working copy of its own with
// equal pixels and XML when the view keeps the original, the image itself
// otherwise; work prepared from another image is not taken.
TEST_F(TUberFixture, PreparedWorkShowsTheImageAsTheViewWouldByItself)
{
    const auto bytesOf = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height *
                                                     image->bytesPerPixel);
    };
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeps the original" : "works on the original");
        CSafePtr<CImageSeries> series = MakeRampSeries();
        TImagePtr original = series->GetImage(0);
        // The same image in a series of its own, shown by a view alone.
        TRQUberImage alone;
        // All settings come before SetImageSeries, since that call already decides on the copy and
        // the thumbnail.
        alone.resize(320, 240);
        alone.SetKeepOriginalImage(keep);
        alone.SetCreateOriginalThumbnails(true);
        alone.SetImageSeries(MakeRampSeries(), 0);

        TRQUberImage::TPrepared prepared;
        std::thread worker([&] { prepared = TRQUberImage::PrepareImage(original, keep, true); });
        // The join comes before the first look at prepared. It ends the worker's writing and makes
        // the result visible to this thread.
        worker.join();
        ASSERT_TRUE(prepared.Thumbnail.Get());
        // A working copy is prepared just for a view that keeps the original. Otherwise the
        // pointer stays null and the view works on the image itself.
        EXPECT_EQ(prepared.Working.Get() != nullptr, keep);
        TRQUberImage view;
        view.resize(320, 240);
        view.SetKeepOriginalImage(keep);
        view.SetCreateOriginalThumbnails(true);
        view.SetImageSeries(series, 0, prepared);
        // Compares the pointers: the view must take over the thumbnail made ahead. Equal bytes
        // alone could also come from making it a second time.
        EXPECT_EQ(view.GetOriginalThumbnail().Get(), prepared.Thumbnail.Get());
        EXPECT_EQ(bytesOf(view.GetOriginalThumbnail()), bytesOf(alone.GetOriginalThumbnail()));
        EXPECT_EQ(view.GetOriginalThumbnail()->orientation, alone.GetOriginalThumbnail()->orientation);
        if (keep) {
            EXPECT_EQ(view.GetWorkingImage().Get(), prepared.Working.Get());
            EXPECT_NE(view.GetWorkingImage().Get(), original.Get());
        } else {
            EXPECT_EQ(view.GetWorkingImage().Get(), original.Get());
        }
        EXPECT_EQ(bytesOf(view.GetWorkingImage()), bytesOf(alone.GetWorkingImage()));
        EXPECT_EQ(view.GetWorkingImage()->info->GetXml(), alone.GetWorkingImage()->info->GetXml());
        EXPECT_EQ(view.GetWorkingImage()->orientation, alone.GetWorkingImage()->orientation);

        // Prepared from another image: the view does the work itself.
        CSafePtr<CImageSeries> other = MakeRampSeries();
        // This series holds an equal picture in another object. The prepared work must be refused
        // because it belongs to a different image, however alike the pixels are.
        TRQUberImage third;
        third.resize(320, 240);
        third.SetKeepOriginalImage(keep);
        third.SetCreateOriginalThumbnails(true);
        third.SetImageSeries(other, 0, prepared);
        EXPECT_NE(third.GetOriginalThumbnail().Get(), prepared.Thumbnail.Get());
        // When nothing is kept, the prepared copy is null, and the check then says no more than
        // that the view has a working image.
        EXPECT_NE(third.GetWorkingImage().Get(), prepared.Working.Get());
        EXPECT_EQ(third.GetOriginalImage().Get(), other->GetImage(0).Get());
    }
}

// The histogram counted ahead is the one the grey display's generator counts
// with borders counted, and a view shown with it looks as a view alone: the
// same working pixels, LUT and painted pixels, also when the image's filters
// change its pixels after it was prepared. Once shown, the generator counts
// the working image again (nothing counted ahead outlives the showing).
TEST_F(TUberFixture, PreparedHistogramShowsTheImageAsTheViewWouldByItself)
{
    const auto counts = [](const CLut& lut) { return LutEntriesAndRange(lut); };
    // Samples the display's LUT at its first 4096 inputs, the range of a 12-bit image.
    const auto lutValues = [](TRQUberImage& view) { return LutOutputs(*view.GrayDisplay().GetGenerator().GetLut(), 4096); };
    const auto makeImage = [](bool filtered) { return RampImageWithFilterXml(filtered); };
    const auto series = SeriesOfOne;
    // The three flags are combined in all eight ways below, since each changes when or from which
    // pixels the histogram is used.
    struct TCase {
        bool Keep;
        bool Filtered;
        bool Equalised;
    };
    for (const TCase c : {TCase{true, false, false}, TCase{false, false, false}, TCase{true, true, false},
                          TCase{false, true, false}, TCase{true, false, true}, TCase{false, false, true},
                          TCase{true, true, true}, TCase{false, true, true}}) {
        SCOPED_TRACE(std::string(c.Keep ? "keeps the original" : "works on the original") +
                     (c.Filtered ? ", filtered" : "") + (c.Equalised ? ", equalised" : ""));
        CSafePtr<CImage> original = makeImage(c.Filtered);
        TRQUberImage::TPrepared prepared;
        std::thread worker([&] { prepared = TRQUberImage::PrepareImage(original, c.Keep, true); });
        worker.join();
        ASSERT_TRUE(prepared.Histogram.Get());
        CSafePtr<CLut> counted(new CLut());
        // The reference count comes from the display's own generator with no border left out, so
        // both histograms cover the full frame.
        ASSERT_TRUE(CLutGenerator::BuildImageListHistogram({original}, counted, false, 0, false));
        EXPECT_EQ(counts(*prepared.Histogram), counts(*counted));

        TRQUberImage alone;
        TRQUberImage view;
        for (TRQUberImage* v : {&alone, &view}) {
            v->resize(320, 240);
            v->SetKeepOriginalImage(c.Keep);
            v->SetFilteringEnabled(true);
            v->SetCreateOriginalThumbnails(true);
            // Settings whose LUT follows the histogram.
            v->OnGetDefaultImageSettings = [c](TImagePtr, bool, TBaseOperation& baseOp, TWindowingPriority& priority,
                                               int&, int&, double&, double&, bool&) {
                // Equalisation derives the LUT directly from the histogram, so a wrong count would
                // show at once. In the other cases the operation stays as it was handed in and
                // automatic windowing does the depending.
                baseOp = c.Equalised ? boEqualisation : baseOp;
                priority = wpKeepAutoWindowing;
            };
        }
        // This view gets an image of its own. With Keep off, a view filters the very image it was
        // given, so sharing one would have it filtered twice.
        alone.SetImageSeries(series(makeImage(c.Filtered)), 0);
        view.SetImageSeries(series(original), 0, prepared);
        EXPECT_EQ(viewtest::FramePixels16(view.GetWorkingImage()), viewtest::FramePixels16(alone.GetWorkingImage()));
        // The filter changed the pixels the histogram was counted from.
        EXPECT_EQ(viewtest::FramePixels16(view.GetWorkingImage()) != viewtest::FramePixels16(MakeRampImage()),
                  c.Filtered);
        EXPECT_EQ(lutValues(view), lutValues(alone));
        QApplication::processEvents();
        EXPECT_EQ(qttest::GrabImage(&view), qttest::GrabImage(&alone));

        // Counted again from the working image as it is now.
        TImagePtr working = view.GetWorkingImage();
        // Overwrites every pixel with one value, which gives a histogram unlike the ramp's. Had
        // the display held on to the counts made ahead, the comparison at the end would find the
        // ramp instead.
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(working->width) * working->height, 1234);
        working->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
        CSafePtr<CLut> now(new CLut());
        ASSERT_TRUE(CLutGenerator::BuildImageListHistogram({working}, now, false, 0, false));
        const CSafePtr<CLut> taken = view.GrayDisplay().GetGenerator().GetOriginalHistogram();
        ASSERT_TRUE(taken.Get());
        EXPECT_EQ(counts(*taken), counts(*now));
    }
}

// A working copy turned ahead (on another thread) as the grey display turns
// a single image is shown as a view alone shows the image: the same pixels,
// sides, orientation, modified state, LUT and painting, also with filters
// that run after the turn. It is not turned where the turn would swap its
// sides, and a view that shows the whole series makes its own copy.
TEST_F(TUberFixture, WorkingCopyTurnedAheadShowsTheImageAsTheViewWouldByItself)
{
    // Turned and Taken are separate expectations. For orientation 0 the copy is left unturned and
    // still taken, so the view does the turn; for the whole series it is turned ahead but the view
    // does not take it.
    struct TCase {
        const char* Name;
        unsigned Orientation;
        bool Filtered;
        bool WholeSeries;
        bool Turned;  // the copy turned ahead
        bool Taken;   // and taken by the view
    };
    const TCase cases[] = {
        {"stored bottom-up", 5, false, false, true, true},
        {"stored bottom-up, filtered", 5, true, false, true, true},
        {"stored mirrored", 6, false, false, true, true},
        {"already as shown", 7, false, false, true, true},
        {"sides would swap", 0, false, false, false, true},
        {"whole series for the LUT", 5, false, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto makeImage = [&c] { return RampImageWithFilterXml(c.Filtered, c.Orientation); };
        const auto series = SeriesOfOne;
        CSafePtr<CImage> original = makeImage();
        const CSafePtr<CImageSeries> shownSeries = series(original);  // prepared as it lies in its series
        TRQUberImage::TPrepared prepared;
        std::thread worker([&] { prepared = TRQUberImage::PrepareImage(original, true, true, true); });
        worker.join();
        ASSERT_TRUE(prepared.Working.Get());
        EXPECT_EQ(prepared.WorkingTurned, c.Turned);
        EXPECT_EQ(original->orientation, c.Orientation);  // the original stays as it is
        // The histogram counted as the copy was made (or apart) is the frame's.
        CLut frameHistogram;
        // Counts the full frame, with no border left out. The original has not been turned, and
        // turning moves pixels without changing how often a value occurs, so the counts must
        // agree.
        ASSERT_TRUE(frameHistogram.BuildHistogram2DWord(
            reinterpret_cast<const std::uint16_t*>(original->GetFrameBuffer(0)), static_cast<int>(original->width),
            static_cast<int>(original->height), false, 0));
        ASSERT_TRUE(prepared.Histogram.Get());
        EXPECT_EQ(prepared.Histogram->First, frameHistogram.First);
        EXPECT_EQ(prepared.Histogram->Last, frameHistogram.Last);
        EXPECT_EQ(prepared.Histogram->MaxValue, frameHistogram.MaxValue);
        EXPECT_TRUE(std::equal(frameHistogram.Table,
                               frameHistogram.Table + (frameHistogram.Last - frameHistogram.First + 1),
                               prepared.Histogram->Table));

        TRQUberImage alone;
        TRQUberImage view;
        for (TRQUberImage* v : {&alone, &view}) {
            // Both views are set up alike, so any difference found later comes from the prepared
            // work that one of them receives.
            v->resize(320, 240);
            v->SetKeepOriginalImage(true);
            v->SetFilteringEnabled(true);
            v->SetForceToGrayscale(true);
            v->SetCreateOriginalThumbnails(true);
            v->SetUseWholeSeriesForLutCreation(c.WholeSeries);
        }
        alone.SetImageSeries(series(makeImage()), 0);
        view.SetImageSeries(shownSeries, 0, prepared);
        EXPECT_EQ(view.GetWorkingImage().Get() == prepared.Working.Get(), c.Taken);
        const TImagePtr shown = view.GetWorkingImage();
        const TImagePtr expected = alone.GetWorkingImage();
        ASSERT_TRUE(shown.Get() && expected.Get());
        EXPECT_EQ(shown->width, expected->width);
        EXPECT_EQ(shown->height, expected->height);
        EXPECT_EQ(shown->orientation, expected->orientation);
        // The turn made ahead must leave the same modified state as the view's own turn, as the
        // image could otherwise look changed or unchanged depending on the route it took.
        EXPECT_EQ(shown->IsModified(), expected->IsModified());
        EXPECT_EQ(viewtest::FramePixels16(shown), viewtest::FramePixels16(expected));
        EXPECT_EQ(shown->info->GetXml(), expected->info->GetXml());
        EXPECT_EQ(LutOutputs(*view.GrayDisplay().GetGenerator().GetLut(), 4096),
                  LutOutputs(*alone.GrayDisplay().GetGenerator().GetLut(), 4096));
        ASSERT_TRUE(view.GetOriginalThumbnail().Get() && alone.GetOriginalThumbnail().Get());
        const auto thumbnailBytes = [](const TImagePtr& thumbnail) {
            const unsigned char* p = thumbnail->GetFrameBuffer(0);
            return std::vector<unsigned char>(p, p + static_cast<std::size_t>(thumbnail->width) * thumbnail->height);
        };
        EXPECT_EQ(thumbnailBytes(view.GetOriginalThumbnail()), thumbnailBytes(alone.GetOriginalThumbnail()));
        EXPECT_EQ(view.GetOriginalThumbnail()->orientation, alone.GetOriginalThumbnail()->orientation);
        QApplication::processEvents();
        EXPECT_EQ(qttest::GrabImage(&view), qttest::GrabImage(&alone));
    }
}

// A view that keeps the original makes its thumbnail when first asked for:
// from the series' image, which it leaves as it is, so that the thumbnail has
// the bytes it had when made at once, whatever the view did meanwhile.
TEST_F(TUberFixture, LateThumbnailOfAKeptOriginalHasTheBytesOfOneMadeAtOnce)
{
    const auto bytesOf = [](const TImagePtr& image) {
        const unsigned char* p = image->GetFrameBuffer(0);
        return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height *
                                                     image->bytesPerPixel);
    };
    // Made at once: a view working on the series' image itself.
    TRQUberImage atOnce;
    // The reference view. It does not keep the original and works on the series' image itself.
    atOnce.resize(320, 240);
    atOnce.SetFilteringEnabled(true);
    atOnce.SetKeepOriginalImage(false);
    atOnce.SetCreateOriginalThumbnails(true);
    atOnce.SetImageSeries(MakeRampSeries(), 0);
    ASSERT_TRUE(atOnce.GetOriginalThumbnail().Get());
    const std::vector<unsigned char> expected = bytesOf(atOnce.GetOriginalThumbnail());

    // What happens between showing the image and first asking for its thumbnail. Cleared and
    // TurnedOff end in no thumbnail and leave the loop early; the others go on to the comparisons
    // after the switch.
    enum TMeanwhile { Nothing, Filtered, Copied, Cleared, TurnedOff, WholeSeries };
    for (const TMeanwhile meanwhile : {Nothing, Filtered, Copied, Cleared, TurnedOff, WholeSeries}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        CSafePtr<CImageSeries> series = MakeRampSeries();
        const std::vector<unsigned char> seriesPixels = bytesOf(series->GetImage(0));
        TRQUberImage view;
        view.resize(320, 240);
        view.SetFilteringEnabled(true);
        view.SetKeepOriginalImage(true);
        view.SetCreateOriginalThumbnails(true);
        view.SetImageSeries(series, 0);
        TRQUberImage copy;
        switch (meanwhile) {
        case Filtered:
            ASSERT_TRUE(view.ApplyFilter(ftSharpen5x5));
            // Makes sure that the filter really changed the working copy. Otherwise this case
            // would not show that the thumbnail is drawn from the series' image.
            ASSERT_NE(bytesOf(view.GetWorkingImage()), seriesPixels);
            break;
        case Copied:
            ASSERT_TRUE(copy.CopyFrom(&view));
            // The copy is asked first, before the view has made a thumbnail. The line after it
            // demands the same object from both, so a thumbnail made late is shared, not made once
            // for each view.
            ASSERT_TRUE(copy.GetOriginalThumbnail().Get());
            EXPECT_EQ(copy.GetOriginalThumbnail().Get(), view.GetOriginalThumbnail().Get());
            break;
        case Cleared:
            // Nothing of the image stays: no thumbnail is made late either.
            view.ClearImage();
            EXPECT_FALSE(view.GetOriginalThumbnail().Get());
            continue;
        case WholeSeries:
            // The grey display is then given the series' image, which it turns.
            view.SetUseWholeSeriesForLutCreation(true);
            break;
        case TurnedOff:
            view.SetCreateOriginalThumbnails(false);
            EXPECT_FALSE(view.GetOriginalThumbnail().Get());
            continue;
        default:
            break;
        }
        const TImagePtr thumbnail = view.GetOriginalThumbnail();
        ASSERT_TRUE(thumbnail.Get());
        EXPECT_EQ(bytesOf(thumbnail), expected);
        EXPECT_EQ(thumbnail->width, atOnce.GetOriginalThumbnail()->width);
        EXPECT_EQ(thumbnail->height, atOnce.GetOriginalThumbnail()->height);
        EXPECT_EQ(view.GetOriginalThumbnail().Get(), thumbnail.Get());  // made once
        if (meanwhile != WholeSeries) {
            EXPECT_EQ(bytesOf(series->GetImage(0)), seriesPixels);
        }
    }
}

TEST_F(TUberFixture, DefaultSettingsEventStartsFromTheCurrentSettings)
{
    View.GetCustomImageInterface()->SetWindowingPriority(wpKeepContrastBrightness);
    View.GetCustomImageInterface()->SetContrast(33);
    // The two starting values differ on purpose: if the handler were not called, the comparison of
    // seenContrast with displayContrast below would fail instead of passing by accident.
    int seenContrast = -1;
    int displayContrast = -2;
    TBaseOperation seenOp = boEqualisation;
    bool seenInitializing = false;
    // The reference parameters come in holding the display's present settings and go out as the
    // handler's answer. A handler that sets one value, as this does with the contrast, thus leaves
    // the others as they are.
    View.OnGetDefaultImageSettings = [&](TImagePtr, bool initializing, TBaseOperation& op, TWindowingPriority&, int&,
                                         int& contrast, double&, double& gamma, bool&) {
        seenContrast = contrast;
        seenOp = op;
        displayContrast = View.GetCustomImageInterface()->GetContrast();
        EXPECT_DOUBLE_EQ(gamma, CurrencyToDouble(View.GetCustomImageInterface()->GetGamma()));
        seenInitializing = initializing;
        contrast = 12;
    };
    // A new image without stored settings asks for its defaults.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(MakeRampImage());
    View.SetImageSeries(series, 0);
    EXPECT_TRUE(seenInitializing);
    EXPECT_EQ(seenContrast, displayContrast);
    EXPECT_EQ(seenOp, View.GetCustomImageInterface()->GetBaseOperation());
    EXPECT_EQ(View.GetCustomImageInterface()->GetContrast(), 12);
}

TEST_F(TUberFixture, CopyFromSharesTheImageAndItsState)
{
    View.GetCustomImageInterface()->SetBaseOperation(boLogarithmic);
    View.SetMarkersVisible(true);
    View.SetPixelWidth(0.25);
    TRQUberImage copy;
    copy.resize(200, 150);
    std::pair<int, int> recreated{0, 0};
    copy.OnImageRecreated = [&](int w, int h) { recreated = {w, h}; };
    ASSERT_TRUE(copy.CopyFrom(&View));
    // The same image object is used by both views, so a change of its pixels through one of them
    // reaches the other's image too.
    EXPECT_EQ(copy.GetWorkingImage().Get(), View.GetWorkingImage().Get());
    // The event reports the size of the image, 160 x 120, and not that of the copying view, which
    // is 200 x 150.
    EXPECT_EQ(recreated, (std::pair<int, int>{160, 120}));
    EXPECT_EQ(copy.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);
    EXPECT_TRUE(copy.GetMarkersVisible());
    EXPECT_DOUBLE_EQ(copy.GetPixelWidth(), 0.25);
    EXPECT_TRUE(copy.GetKeepOriginalImage());
}

TEST_F(TUberFixture, ReloadImageSeriesTakesOnlyTheSameSeries)
{
    CSafePtr<CImageSeries> other(new CImageSeries(CGuid()));
    other->AddImage(MakeRampImage());
    // Series are matched by GUID. This one holds an equal image under another GUID, so it is
    // refused and the view keeps what it has.
    EXPECT_FALSE(View.ReloadImageSeries(other));
    EXPECT_EQ(View.GetImageSeries().Get(), Series.Get());
    // The same GUID in a new object, as after reading a series again: accepted, and the view then
    // refers to the new series and its image.
    CSafePtr<CImageSeries> newer(new CImageSeries(Series->GetGuid()));
    newer->AddImage(MakeRampImage());
    EXPECT_TRUE(View.ReloadImageSeries(newer));
    EXPECT_EQ(View.GetImageSeries().Get(), newer.Get());
    EXPECT_EQ(View.GetOriginalImage().Get(), newer->GetImage(0).Get());
}

TEST_F(TUberFixture, TemporaryImagesAreShownAsTheyAre)
{
    const CGuid guid;
    // The GUID is entered both in the image's own XML and in the series' record of that image, so
    // that the temporary image is matched whichever of the two is consulted.
    Series->GetImage(0)->info->GetOrAddChild("general")->SetAttributeChildValue("image_guid", guid.GetString());
    Series->GetImageInfo(0)->GetOrAddChild("general")->SetAttributeChildValue("image_guid", guid.GetString());
    CSafePtr<CImage> temporary = MakeRampImage(80, 60);
    Series->SetTempImage(temporary, guid);
    View.SetUseTempImages(true);
    EXPECT_FALSE(View.GetWorkingImage().Get()); // switching empties the view
    View.SetImageSeries(Series, 0);
    // The temporary image itself is shown, not a copy, although this view is set to keep
    // originals. There is accordingly no original to return.
    EXPECT_EQ(View.GetWorkingImage().Get(), temporary.Get());
    EXPECT_FALSE(View.GetOriginalImage().Get());
    // Without a temporary image of that GUID the series' image is shown.
    Series->RemoveTempImage(guid);
    // The series has to be set again for the view to notice that the temporary image is gone.
    View.SetImageSeries(Series, 0);
    EXPECT_TRUE(View.GetOriginalImage().Get());
}

TEST_F(TUberFixture, GraphicsOverlayBitmapDrawsTheGraphicsInOneColour)
{
    // Every new view gets its overlay graphics from the registered factory.
    std::vector<TFakeGraphics*> made;
    SetOverlayGraphicsFactory([&] {
        auto graphics = std::make_unique<TFakeGraphics>();
        made.push_back(graphics.get());
        return graphics;
    });
    CSafePtr<CImage> image = MakeRampImage(60, 40);
    image->info->ParseXml("<image><overlay_graphics><layer name=\"default\"><graphic>"
                          "<Attribute name=\"pen_color\">0X00000000</Attribute></graphic></layer>"
                          "</overlay_graphics></image>");
    QImage bitmap;
    const bool ok = GetGraphicsOverlayBitmap(bitmap, 128, clRed, image);
    // The factory is shared by the whole program and its lambda refers to the local vector. It is
    // taken out before the first ASSERT, because a failed ASSERT leaves the test at once and would
    // let later views call into a vector that no longer exists.
    SetOverlayGraphicsFactory(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(bitmap.size(), QSize(60, 40));
    // The background is uniform (through the display's LUT) away from the graphic.
    EXPECT_TRUE(qttest::IsUniform(bitmap, QRect(25, 25, 35, 15)));
    // Red here comes from the fake graphics' frame, whose top edge crosses this row. It shows that
    // the graphics made by the factory were painted into the bitmap.
    EXPECT_GT(qttest::CountPixels(bitmap, QRect(2, 2, 18, 1), QColor(255, 0, 0)), 10);
    // The source image's XML keeps its own colours.
    EXPECT_NE(image->info->GetXml().find("0X00000000"), std::string::npos);
    QImage none;
    // Without an image the call returns false.
    EXPECT_FALSE(GetGraphicsOverlayBitmap(none, 0, clRed, CSafePtr<CImage>()));
}

TEST_F(TUberFixture, TopLeftPixelPositionScrollsTheView)
{
    // The 160 x 120 image in a 320 x 240 view: only zooms above 200 % leave room to scroll.
    View.SetFitToView(false);
    struct TCase
    {
        int Zoom;
        int X, Y;
    };
    // At 250 % the pan is 77.5 -> 78 and 52.5 -> 53: halves away from zero.
    for (const TCase& c : {TCase{400, 30, 20}, TCase{250, 31, 21}, TCase{300, 0, 0}}) {
        // The zoom comes first, as it sets how far the view can scroll. At 400 % the view shows 80
        // x 60 image pixels and leaves 80 x 60 to scroll. At 250 % it shows 128 x 96 and leaves 32
        // x 24, so (31, 21) is just within reach.
        View.SetZoomPercentage(CurrencyFromInt(c.Zoom));
        View.SetTopLeftPixelPosition(c.X, c.Y);
        (void)qttest::GrabImage(&View);
        // Read after the view has painted once, and compared with the whole image pixels that were
        // set: the rounding of 77.5 to 78 must not come back as 32 or 30.
        const TPoint p = View.GetTopLeftPixelPosition();
        EXPECT_EQ(p.X, c.X) << c.Zoom;
        EXPECT_EQ(p.Y, c.Y) << c.Zoom;
    }
    // The bright square covers x and y below 40 and 30: scrolled past it, the corner shows the ramp.
    View.SetZoomPercentage(CurrencyFromInt(400));
    View.SetTopLeftPixelPosition(0, 0);
    const QImage start = qttest::GrabImage(&View);
    // At 400 % view point (2, 2) lies in the top-left image pixel. That is now column 45 with the
    // value 45 * 3000 / 160 = 843, against 4000 at the start.
    View.SetTopLeftPixelPosition(45, 0);
    const QImage shown = qttest::GrabImage(&View);
    EXPECT_GT(start.pixelColor(2, 2).value(), 250);
    EXPECT_LT(shown.pixelColor(2, 2).value(), 200);

    TRQUberImage empty;
    // A view without an image accepts the call and answers -1 for the position.
    empty.SetTopLeftPixelPosition(10, 10);
    EXPECT_EQ(empty.GetTopLeftPixelPosition().X, -1);
}


// Overlay graphics that record the calibration they are given.
class TCalibrationRecordingGraphics : public TRQKeptOverlayGraphics
{
public:
    // Notes the values and does nothing else, so a test can see what the view passes to its
    // graphics, how often and in which order.
    void SetCalibration(bool calibrated, double pixelWidth, double pixelHeight) override
    {
        Calls.push_back({calibrated, pixelWidth, pixelHeight});
    }
    struct TCall {
        bool Calibrated;
        double Width;
        double Height;
    };
    std::vector<TCall> Calls;
};

TEST_F(TUberFixture, GraphicNotificationsReachTheViewsEvents)
{
    TCalibrationRecordingGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    // Collects the names in the order in which the events fire, so that a notification wired to
    // the wrong event is noticed and not just a missing one.
    std::vector<std::string> fired;
    View.OnGraphicSelectionChanged = [&] { fired.push_back("selection"); };
    View.OnOverlayDialogClosed = [&] { fired.push_back("dialog"); };
    View.OnGraphicAdded = [&] { fired.push_back("added"); };
    graphics.OnSelectionChanged();
    graphics.OnDialogClosed();
    graphics.OnGraphicAdded();
    EXPECT_EQ(fired, (std::vector<std::string>{"selection", "dialog", "added"}));

    // Without handlers the notifications go nowhere and nothing breaks.
    View.OnGraphicSelectionChanged = nullptr;
    View.OnOverlayDialogClosed = nullptr;
    View.OnGraphicAdded = nullptr;
    // The graphics' own callbacks are still connected to the view at this point. It is the view
    // that has to check for a missing handler before it passes the notification on.
    graphics.OnSelectionChanged();
    graphics.OnDialogClosed();
    graphics.OnGraphicAdded();

    // Another port takes over: the former one no longer reaches the view.
    View.OnGraphicAdded = [&] { fired.push_back("added"); };
    View.SetOverlayGraphics(nullptr);
    // Detaching empties the callbacks of the former graphics. They lead into the view, so graphics
    // that live longer than the view must not keep them.
    EXPECT_FALSE(graphics.OnGraphicAdded);
    EXPECT_FALSE(graphics.OnSelectionChanged);
    EXPECT_FALSE(graphics.OnCalibrated);
}

TEST_F(TUberFixture, AcceptedCalibrationIsTakenBeforeTheEventFires)
{
    TCalibrationRecordingGraphics graphics;
    View.SetOverlayGraphics(&graphics);
    ASSERT_FALSE(View.GetCalibrated());
    // Drops whatever was passed when the graphics were attached, so that the list holds just what
    // the accepted calibration causes.
    graphics.Calls.clear();
    double seenWidth = 0, seenHeight = 0;
    bool seenCalibrated = false;
    int calls = 0;
    // The handler reads the view instead of receiving values. It therefore needs the new pixel
    // size and the calibrated flag to be in place before the event fires.
    View.OnCalibrate = [&] {
        ++calls;
        seenWidth = View.GetPixelWidth();
        seenHeight = View.GetPixelHeight();
        seenCalibrated = View.GetCalibrated();
    };
    graphics.OnCalibrated(0.125, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(seenWidth, 0.125);
    EXPECT_DOUBLE_EQ(seenHeight, 0.25);
    EXPECT_TRUE(seenCalibrated);
    // The graphics get the new pixel size back, their own flag cleared.
    ASSERT_EQ(graphics.Calls.size(), 1u);
    // The view itself is calibrated now, while the flag sent to the graphics is false: they
    // receive the size as a plain pixel size.
    EXPECT_FALSE(graphics.Calls[0].Calibrated);
    EXPECT_DOUBLE_EQ(graphics.Calls[0].Width, 0.125);
    EXPECT_DOUBLE_EQ(graphics.Calls[0].Height, 0.25);

    // Without a handler the view still takes the calibration.
    View.OnCalibrate = nullptr;
    graphics.OnCalibrated(0.5, 0.5);
    EXPECT_DOUBLE_EQ(View.GetPixelWidth(), 0.5);
    View.SetOverlayGraphics(nullptr);
}

TEST_F(TUberFixture, ImplantRequestsStartEmptyAndCarryTheHandlersAnswer)
{
    TCalibrationRecordingGraphics graphics;
    View.SetOverlayGraphics(&graphics);

    // No handler: whatever the graphics passed in comes back cleared.
    tXmlTreeNodePtr xml(new CXmlTreeNode("stale"));
    // Both values start as the opposite of what is expected, so the check shows that the view
    // cleared them and did not merely leave them alone.
    bool flip = true;
    graphics.OnGetNewImplant(xml, flip);
    EXPECT_FALSE(xml.IsValid());
    EXPECT_FALSE(flip);

    // The handler itself checks that it starts from an empty node and no mirroring. The stale node
    // passed in by the graphics must not get as far as this.
    View.OnGetNewImplant = [](tXmlTreeNodePtr& implant, bool& mirrored) {
        EXPECT_FALSE(implant.IsValid());
        EXPECT_FALSE(mirrored);
        implant = tXmlTreeNodePtr(new CXmlTreeNode("implant"));
        mirrored = true;
    };
    xml = tXmlTreeNodePtr(new CXmlTreeNode("stale"));
    flip = false;
    graphics.OnGetNewImplant(xml, flip);
    ASSERT_TRUE(xml.IsValid());
    EXPECT_EQ(xml->GetName(), "implant");
    EXPECT_TRUE(flip);

    CSafePtr<CGraphic> implant = MakeImplantGraphic();
    ASSERT_TRUE(implant.IsValid());
    bool changed = true;
    // changed goes in as true and has to come back false, since without a handler no one can have
    // edited the implant.
    graphics.OnEditImplant(implant, changed);
    EXPECT_FALSE(changed);
    CSafePtr<CGraphic> seen;
    View.OnEditImplant = [&](CSafePtr<CGraphic> graphic, bool& edited) {
        EXPECT_FALSE(edited);
        seen = graphic;
        edited = true;
    };
    graphics.OnEditImplant(implant, changed);
    EXPECT_TRUE(changed);
    // The handler was given the same graphic object, so edits it makes apply to the implant the
    // graphics hold.
    EXPECT_EQ(seen.Get(), implant.Get());
    View.SetOverlayGraphics(nullptr);
}


// The document window round a view as the zoom tools see it: the view is the
// whole client area, nothing round it.
class TViewOnlyForm : public IRQCustomImageForm
{
public:
    // Keeps a reference, so the view has to outlive the form. In the test below the view belongs
    // to the fixture and the form is a local.
    explicit TViewOnlyForm(TRQUberImage& view) : View(view) {}
    TRQImageStubInterface* GetActiveImageStubInterface() override { return View.GetImageStubInterface(); }
    TPoint GetImageClientArea() override { return TPoint{View.width(), View.height()}; }
    TRect GetImageMargins() override { return TRect{0, 0, 0, 0}; }
    int GetClientWidth() override { return View.width(); }
    int GetClientHeight() override { return View.height(); }
    // Requests to resize the window are ignored here and in the next method. A zoom step can then
    // show its effect just by zoom and scroll position, which is what the test measures.
    void SetClientWidth(int) override {}
    void SetClientHeight(int) override {}
    TRect GetFormBounds() override { return TRect{0, 0, View.width(), View.height()}; }
    TRect GetFormFrameRect() override { return TRect{0, 0, 0, 0}; }
    void Repaint() override { View.update(); }

private:
    TRQUberImage& View;
};


// With fit off, a click of the zoom tool on the view zooms about the clicked
// point: the image pixel under the click is still under it after the step
// (the 160 x 120 image at 400 % and more leaves room on every side).
TEST_F(TUberFixture, ZoomToolClickZoomsAboutTheClickedPoint)
{
    // Fit has to go off first, because a fitted view takes its zoom from its size and has no
    // scroll position to keep.
    View.SetFitToView(false);
    View.SetZoomPercentage(CurrencyFromInt(400));
    View.SetTopLeftPixelPosition(0, 0);
    (void)qttest::GrabImage(&View);
    TRQImageToolz tools;
    TViewOnlyForm form(View);
    tools.SetImageDataInterface(View.GetImageStubInterface());
    tools.SetForm(&form);
    // The tool is chosen in two places: on the view, which then lets the click through to the
    // display, and in the toolbox, which turns it into a zoom step.
    View.SetActiveTool(rqatZoom);
    tools.SetActiveTool(atZoom);
    // At 400 % from the corner, view point (240, 180) shows image pixel (60, 45).
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(240, 180));
    (void)qttest::GrabImage(&View);
    const double zoom = CurrencyToDouble(View.GetZoomPercentage()) / 100.0;
    // The size of the step is left open; the checks below use the zoom that was reached. Without
    // any step they would pass trivially, so that is ruled out first.
    ASSERT_GT(zoom, 4.0) << "the click did not zoom in";
    const TPoint topLeft = View.GetTopLeftPixelPosition();
    // The left edge plus the click's distance from it in image pixels gives the pixel under the
    // click. At 500 %, for example, 240 / 5 = 48, so the left edge should be near 12. The
    // tolerance of 1.5 allows for the position being reported in whole pixels.
    EXPECT_NEAR(topLeft.X + 240 / zoom, 60, 1.5);
    EXPECT_NEAR(topLeft.Y + 180 / zoom, 45, 1.5);
}

}  // namespace
