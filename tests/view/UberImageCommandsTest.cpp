// Commands of the composed view beyond the undo merge: presets, annotations,
// the pairing of a free preset with its filter step only when that step is
// the newest entry left, and the leave notification asked for only by a
// listener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <vector>

#include "ViewTestPixels.h"
#include "coretal/Clock.h"
#include "coretal/UndoTimeStamp.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQRoiTool.h"
#include "view/qt/UberImage.h"

namespace {

// Builds the grey test image. The largest sum is 99 * 37 + 79 * 11 = 4532, which wraps to 532, so
// each value stays below 4000 and fits 12 bits. Neighbours in a row differ by 37 or jump at the
// wrap, which gives a filter such as the emboss something to change.
CSafePtr<CImage> MakeCommandImage()
{
    CSafePtr<CImage> image(new CImage(100, 80, 12, 2, 1));
    std::vector<std::uint16_t> pixels(100 * 80);
    for (unsigned y = 0; y < 80; ++y)
        for (unsigned x = 0; x < 100; ++x)
            pixels[y * 100 + x] = static_cast<std::uint16_t>((x * 37 + y * 11) % 4000);
    image->WriteFramePixels(0, pixels.data(), 100 * 80, 0);
    image->orientation = 7;
    return image;
}

// Overlay graphics whose operations are stamped on the program's clock.
class TStampedGraphics : public TRQKeptOverlayGraphics {
public:
    TRQGraphicControl* GetControl() override { return &Layer; }
    // Records one undoable operation. The newest stamp is at the back of Stamps, where Undo and
    // TimeStampOfLastOperation look for it.
    void Operate() { Stamps.push_back(UndoTimeStamp()); }
    // Takes back the newest operation. Undone counts successful calls only, so a test can tell
    // whether the view's undo reached the graphics.
    bool Undo() override
    {
        if (Stamps.empty())
            return false;
        Stamps.pop_back();
        ++Undone;
        return true;
    }
    void ClearUndo() override { Stamps.clear(); }
    bool TimeStampOfLastOperation(std::int64_t& stamp) const override
    {
        if (Stamps.empty())
            return false;
        stamp = Stamps.back();
        return true;
    }
    // The caption is written even when nothing can be undone; only the return value tells whether
    // it applies.
    bool TypeOfLastOperation(std::string& caption) const override
    {
        caption = "draw line";
        return !Stamps.empty();
    }
    void UnselectAll() override { ++Unselected; }
    void InsertImplant() override { ++Implants; }
    // Leaves both arguments untouched when nothing is selected. Values that are cleared after such
    // a call were therefore cleared by the view.
    bool GetSelectedGraphic(std::uint8_t& kind, tXmlTreeNodePtr& xml) override
    {
        if (!Selected)
            return false;
        kind = 4;
        xml = tXmlTreeNodePtr(new CXmlTreeNode("graphic", false));
        return true;
    }
    void SetFontSize(double factor) override { FontSize = factor; }
    void SetGraphicSizeFactor(double factor) override { SizeFactor = factor; }
    double FontSize = 0;
    double SizeFactor = 0;
    int Implants = 0;
    bool Selected = false;
    class TLayer : public TRQGraphicControl {
    public:
        void Paint(TRQCanvas&) override {}
    } Layer;
    std::vector<std::int64_t> Stamps;
    int Undone = 0;
    int Unselected = 0;
};

// Base classes are constructed before members, so as a base this creates the application before
// the fixture's View. Qt allows no widget without one.
struct TApplicationFirst {
    TApplicationFirst() { qttest::EnsureQtApplication(); }
};

struct TCommandFixture : ::testing::Test, TApplicationFirst {
    TCommandFixture()
    {
        View.resize(200, 160);
        View.SetKeepOriginalImage(true);
        View.show();
        View.SetOverlayGraphics(&Graphics);
    }
    // The body runs before any member is destroyed, so the view lets go of Graphics while both
    // still exist.
    ~TCommandFixture() override { View.SetOverlayGraphics(nullptr); }
    void Show(CSafePtr<CImage> image)
    {
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        series->AddImage(image);
        View.SetImageSeries(series, 0);
    }
    // Separates two operations by 1 ms. Without it they could carry equal stamps, and their order
    // in the undo would not be defined by time.
    void Tick() { Clock.Advance(std::chrono::milliseconds(1)); }
    void SendMove(int x, int y)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), View.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers before it returns and takes no ownership, so the event may live on
        // the stack and its effect can be checked at once.
        QApplication::sendEvent(&View, &move);
    }
    void SendLeave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&View, &leave);
    }

    // Declared first, so the clock exists before the graphics and the view are built and outlives
    // both.
    CManualClock Clock;
    TStampedGraphics Graphics;
    TRQUberImage View;
};


// Three steps are made at rising times: emboss, drawing, free preset. They come back newest first,
// and the emboss takes two entries at once because its preset and its filter step are adjacent by
// then.
TEST_F(TCommandFixture, FreePresetTakesItsFilterStepAlongOnlyWhenItIsNext)
{
    Show(MakeCommandImage());
    const auto original = viewtest::FramePixels16(View.GetWorkingImage());
    Tick();
    ASSERT_TRUE(View.ApplyFilter(ftEmboss));
    ASSERT_TRUE(View.HasFilters());
    Tick();
    Graphics.Operate();
    Tick();
    // A preset of the user's own after the drawing.
    ASSERT_TRUE(View.SetFreeLUTPresets(boLogarithmic, wpKeepContrastBrightness, 30, 20, 0, 1.0, 0.0, false, false));
    ASSERT_EQ(View.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);

    // Its undo leaves the drawing and the emboss alone.
    ASSERT_TRUE(View.Undo());
    EXPECT_NE(View.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);
    EXPECT_EQ(Graphics.Undone, 0);
    EXPECT_TRUE(View.HasFilters());
    // Then the drawing, leaving no graphic selected.
    const int unselected = Graphics.Unselected;
    ASSERT_TRUE(View.Undo());
    EXPECT_EQ(Graphics.Undone, 1);
    EXPECT_EQ(Graphics.Unselected, unselected + 1);
    EXPECT_TRUE(View.HasFilters());
    // Then the emboss preset together with the emboss.
    ASSERT_TRUE(View.Undo());
    EXPECT_FALSE(View.HasFilters());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), original);
    // Three undos used up everything. Had the last one left the filter step or its preset behind,
    // a fourth would still succeed.
    EXPECT_FALSE(View.Undo());
}

TEST_F(TCommandFixture, PresetsNeedAShownGreyImage)
{
    EXPECT_FALSE(View.SetLUTPresets(1));
    EXPECT_FALSE(View.SetFreeLUTPresets(boLinear, wpKeepContrastBrightness, 50, 50, 0, 1.0, 0.0, false, false));
    Show(MakeCommandImage());
    ASSERT_TRUE(View.SetLUTPresets(1));
    EXPECT_EQ(View.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);
    EXPECT_TRUE(View.AddFilter(ftMedian));

    // Shown after the grey image on purpose: the same view that has just accepted a preset and a
    // filter must refuse them for a colour image.
    CSafePtr<CImage> colour(new CImage(40, 20, 8, 3, 1, 2));
    colour->orientation = 7;
    Show(colour);
    ASSERT_FALSE(View.IsShowingGrayscale());
    EXPECT_FALSE(View.SetLUTPresets(0));
    EXPECT_FALSE(View.SetQAWindowing());
    EXPECT_FALSE(View.AddFilter(ftMedian));
}

TEST_F(TCommandFixture, AnnotationsAreGraphicsOrRois)
{
    Show(MakeCommandImage());
    EXPECT_FALSE(View.HasAnnotations());
    View.SetRoisVisible(true);
    // The region list takes ownership; the returned pointer is only borrowed and is valid as long
    // as the region stays in the list.
    TRQRoiTool* lens = View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    EXPECT_TRUE(View.HasAnnotations());
    lens->SetSelected(true);
    // Compared with the count so far, since setting up the view and showing an image may already
    // have unselected graphics.
    const int unselected = Graphics.Unselected;
    View.UnselectAllGraphicsItems();
    EXPECT_EQ(Graphics.Unselected, unselected + 1);
    EXPECT_FALSE(lens->GetSelected());
}

TEST_F(TCommandFixture, APressOnAGraphicUnselectsTheRegionsOfInterest)
{
    Show(MakeCommandImage());
    View.SetRoisVisible(true);
    TRQRoiTool* lens = View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    lens->SetSelected(true);
    // The overlay reports that a left press left a graphic current.
    ASSERT_TRUE(static_cast<bool>(Graphics.OnGraphicMouseDown));
    // The graphic handed over is null, so the view's handler must do its work without looking at
    // it.
    Graphics.OnGraphicMouseDown(CSafePtr<CGraphic>());
    EXPECT_FALSE(lens->GetSelected());
    EXPECT_EQ(View.RoiMaster().GetRoiCount(), 1u);  // unselected, not removed
}

TEST_F(TCommandFixture, LeaveIsHandledOnlyAfterAListenerAskedForIt)
{
    Show(MakeCommandImage());
    // Without a listener no notification is asked for.
    SendMove(20, 20);
    int leaves = 0;
    View.OnMouseLeave = [&] { ++leaves; };
    SendLeave();
    EXPECT_EQ(leaves, 0);
    // A move with the listener set asks for one notification.
    SendMove(30, 30);
    SendLeave();
    EXPECT_EQ(leaves, 1);
    // The first leave used up the request. A second one without a move in between is not passed
    // on.
    SendLeave();
    EXPECT_EQ(leaves, 1);
    SendMove(40, 30);
    SendLeave();
    EXPECT_EQ(leaves, 2);
}

TEST_F(TCommandFixture, ImplantPlacementAndSelectedGraphic)
{
    Show(MakeCommandImage());
    // Hidden first, so that the check after the dialog call proves the call itself made implants
    // visible.
    View.SetImplantsVisible(false);
    View.SetRoisVisible(true);
    TRQRoiTool* lens = View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    lens->SetSelected(true);
    View.ShowImplantDialog();
    EXPECT_TRUE(View.GetImplantsVisible());
    EXPECT_EQ(Graphics.Implants, 1);
    EXPECT_FALSE(lens->GetSelected());

    // Both outputs start with leftovers, 9 and a node, so the checks show that a failed query
    // resets them to 0 and null.
    std::uint8_t kind = 9;
    tXmlTreeNodePtr xml(new CXmlTreeNode("stale", false));
    EXPECT_FALSE(View.GetSelectedGraphicInfo(kind, xml));
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(xml.Get());
    Graphics.Selected = true;
    ASSERT_TRUE(View.GetSelectedGraphicInfo(kind, xml));
    EXPECT_EQ(kind, 4);
    ASSERT_TRUE(xml.Get());
    EXPECT_EQ(xml->GetName(), "graphic");
}

TEST_F(TCommandFixture, DeletingWithThePointToolRestoresTheDefaultCursor)
{
    Show(MakeCommandImage());
    // The top layer carries the view's cursor.
    TRQGraphicControl* top = View.Surface().Controls().back();
    View.SetImageCursor(crHandPoint);
    // Makes sure the hand cursor really arrived; otherwise finding the default cursor after the
    // deletion would prove nothing.
    EXPECT_EQ(top->GetCursor(), crHandPoint);
    View.DeleteSelectedItem();
    EXPECT_EQ(top->GetCursor(), crDefault);
}

TEST_F(TCommandFixture, GraphicsGetTheTextSizeOfTheImage)
{
    Show(MakeCommandImage());
    EXPECT_DOUBLE_EQ(Graphics.FontSize, 0.5);
    EXPECT_DOUBLE_EQ(Graphics.SizeFactor, 0.5);
    // The window stays at 200 x 160, so the new factor comes from the image size. It is not simply
    // proportional: the width grows 17.4 times, the factor from 0.5 to 2.0. No pixels are written
    // because only the size matters.
    Show(CSafePtr<CImage>(new CImage(1740, 1080, 12, 2, 1)));
    EXPECT_DOUBLE_EQ(Graphics.FontSize, 2.0);
}

}  // namespace
