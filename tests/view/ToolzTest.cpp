#include <gtest/gtest.h>

#include "image/Image.h"
#include "view/RQImageCustomIFImpl.h"
#include "view/RQImageEx.h"
#include "view/RQImageToolz.h"

namespace {

// A document form as the mouse tools see it; the surface's window gives it
// as a parent object.
class TFakeForm : public TObject, public IRQCustomImageForm, public IRQSurfaceWindow
{
public:
    TRQImageStubInterface* Image = nullptr;
    int ClientW = 400, ClientH = 300;
    int Repaints = 0;
    TRQImageStubInterface* GetActiveImageStubInterface() override { return Image; }
    TPoint GetImageClientArea() override { return TPoint{ClientW, ClientH}; }
    TRect GetImageMargins() override { return TRect{}; }
    int GetClientWidth() override { return ClientW; }
    int GetClientHeight() override { return ClientH; }
    void SetClientWidth(int w) override { ClientW = w; }
    void SetClientHeight(int h) override { ClientH = h; }
    TRect GetFormBounds() override { return TRect{0, 0, ClientW + 8, ClientH + 30}; }
    TRect GetFormFrameRect() override { return TRect{4, 26, 4, 4}; }
    void Repaint() override { ++Repaints; }
    void InvalidateWindowRect(const TRect&) override {}
    void RepaintWindowNow() override {}
    void SetWindowCursor(TCursor) override {}
    void GrabWindowMouse(bool) override {}
    std::vector<TObject*> ParentObjects() const override { return {const_cast<TFakeForm*>(this)}; }
};

struct Rig
{
    explicit Rig(int w = 200, int h = 100)
    {
        surface.SetWindow(&form);
        surface.Resize(400, 300);
        surface.AddControl(&d);
        d.SetBounds(0, 0, 400, 300);
        CSafePtr<CImage> image(new CImage(w, h, 16, 2, 1));
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
        for (int i = 0; i < w * h; ++i) p[i] = static_cast<std::uint16_t>((i % w) * 10);
        d.SetImage(image);
        form.Image = d.GetImageStubInterface();
        tools.SetImageDataInterface(d.GetImageStubInterface());
    }
    ~Rig() { tools.SetImageDataInterface(nullptr); }
    TFakeForm form;
    TRQControlSurface surface;
    TRQImageEx d;
    TRQImageToolz tools;
};

} // namespace

TEST(MouseTools, AttachFindsFormAndSetsCursor)
{
    Rig r;
    EXPECT_EQ(r.tools.GetForm(), &r.form);
    r.tools.SetActiveTool(atPan);
    EXPECT_EQ(r.d.GetCursor(), crSizeAll);
    r.tools.SetActiveTool(atCB);
    EXPECT_EQ(r.d.GetCursor(), 6668);
    r.tools.SetImageDataInterface(nullptr);
    EXPECT_FALSE(static_cast<bool>(r.d.MouseDownHook));
}

TEST(MouseTools, ZoomStepsFromAndBetweenSteps)
{
    Rig r;
    struct Case { Currency start; bool in; Currency expected; };
    const Case cases[] = {
        {CurrencyFromInt(100), true, CurrencyFromInt(130)},
        {CurrencyFromInt(100), false, 769200},
        {CurrencyFromInt(150), true, CurrencyFromInt(169)},
        {CurrencyFromInt(150), false, CurrencyFromInt(130)},
    };
    for (const Case& k : cases) {
        r.d.SetZoomPercentage(k.start);
        r.tools.Zoom(-1, -1, k.in);
        EXPECT_EQ(r.d.GetZoomPercentage(), k.expected) << k.start << " " << k.in;
    }
}

TEST(MouseTools, ZoomOutStopsAtSixteenPixelShortSide)
{
    Rig r(1000, 20);
    r.d.SetZoomPercentage(CurrencyFromInt(100));
    r.tools.Zoom(-1, -1, false);
    EXPECT_EQ(r.d.GetZoomPercentage(), CurrencyFromInt(80));
}

TEST(MouseTools, ZoomRateOfOneOrLessIsRefused)
{
    TRQImageToolz t;
    EXPECT_FALSE(t.SetZoomRate(CurrencyFromInt(1)));
    EXPECT_FALSE(t.SetZoomRate(5000));
    EXPECT_EQ(t.GetZoomRate(), 13000);
    EXPECT_TRUE(t.SetZoomRate(15000));
}

TEST(MouseTools, WheelZoomsOnlyWhenEnabled)
{
    Rig r;
    r.d.SetZoomPercentage(CurrencyFromInt(100));
    r.tools.EnableMouseWheelZoom = false;
    r.surface.MouseWheel(0, 120, 10, 10);
    EXPECT_EQ(r.d.GetZoomPercentage(), CurrencyFromInt(100));
    r.tools.EnableMouseWheelZoom = true;
    r.surface.MouseWheel(0, 120, 10, 10);
    EXPECT_EQ(r.d.GetZoomPercentage(), CurrencyFromInt(130));
    r.surface.MouseWheel(0, -120, 10, 10);
    EXPECT_EQ(r.d.GetZoomPercentage(), CurrencyFromInt(100));
}

TEST(MouseTools, FittedZoomResizesFormAndHitsLimit)
{
    Rig r(200, 100);
    r.d.SetFitToView(true);
    r.form.ClientW = 200;
    r.form.ClientH = 100;
    r.d.SetBounds(0, 0, 200, 100);
    r.tools.Zoom(-1, -1, true);
    EXPECT_EQ(r.form.ClientW, 260);
    EXPECT_EQ(r.form.ClientH, 130);
    // At the screen's largest track size a zoom in changes nothing and says so.
    int hits = 0;
    r.tools.OnZoomLimitHit = [&](TObject* sender) {
        ++hits;
        EXPECT_EQ(sender, static_cast<TObject*>(&r.form));
    };
    for (int i = 0; i < 40; ++i) {
        r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
        r.tools.Zoom(-1, -1, true);
    }
    EXPECT_GE(hits, 1);
    const int w = r.form.ClientW;
    hits = 0;
    r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
    r.tools.Zoom(-1, -1, false);
    EXPECT_EQ(hits, 0);
    EXPECT_LT(r.form.ClientW, w);
}

TEST(MouseTools, ColorPickCentresAndSpansWindow)
{
    Rig r;
    r.d.SetZoomPercentage(CurrencyFromInt(100));
    r.d.SetPseudoColorWindowOffset(0);
    r.d.SetPseudoColorWindowWidth(101);
    r.tools.SetActiveTool(atColorPick);
    r.surface.PaintRect(TRect{0, 0, 400, 300}); // the shown state: pan limited to the image
    // Column 100 holds the value 1000.
    r.surface.MouseDown(mbLeft, ssLeft, 100, 10);
    r.surface.MouseUp(mbLeft, 0, 100, 10);
    EXPECT_EQ(r.d.GetPseudoColorWindowOffset(), 950);
    r.d.SetPseudoColorWindowOffset(900);
    r.surface.MouseDown(mbRight, ssRight, 80, 10); // value 800
    r.surface.MouseUp(mbRight, 0, 80, 10);
    EXPECT_EQ(r.d.GetPseudoColorWindowOffset(), 800);
    EXPECT_EQ(r.d.GetPseudoColorWindowWidth(), 100);
}

TEST(MouseTools, ContrastBrightnessDragIsOneUndoStep)
{
    Rig r;
    r.d.SetContrast(10);
    r.d.SetBrightness(40);
    r.d.SetUndoBufferMaxSize(0);
    r.d.SetUndoBufferMaxSize(100);
    r.d.LazyOnUndoEventLaunch = true;
    int undoEvents = 0;
    r.d.OnUndoEventGenerated = [&](TObject*) { ++undoEvents; };
    // The sensitivity is the program's one value: given back when the test ends.
    struct Restore {
        double Value;
        ~Restore() { TRQImageToolz::MouseSensitivity = Value; }
    } restore{TRQImageToolz::MouseSensitivity};
    r.tools.MouseSensitivity = 0.5;
    r.tools.SetActiveTool(atCB);
    r.surface.MouseDown(mbLeft, ssLeft, 100, 100);
    r.surface.MouseUp(mbLeft, 0, 100, 100);
    EXPECT_EQ(undoEvents, 0); // no movement, no lazy event
    r.surface.MouseDown(mbLeft, ssLeft, 100, 100);
    r.surface.MouseMove(ssLeft, 90, 95);
    r.surface.MouseMove(ssLeft, 80, 90);
    r.surface.MouseUp(mbLeft, 0, 80, 90);
    EXPECT_EQ(r.d.GetContrast(), 15);
    EXPECT_EQ(r.d.GetBrightness(), 30); // dragged left: darker
    EXPECT_EQ(r.d.GetGenerator().AutoWindowWidthPercent, 85);
    EXPECT_EQ(undoEvents, 1);
    EXPECT_EQ(r.d.GetUndoCount(), 1u);
    TRQUndoOperationType type{};
    ASSERT_TRUE(r.d.Undo(type));
    EXPECT_EQ(type, uotCB);
    EXPECT_EQ(r.d.GetContrast(), 10);
    EXPECT_EQ(r.d.GetBrightness(), 40);
}

TEST(MouseTools, PanFollowsMouse)
{
    Rig r(1000, 800);
    r.d.SetZoomPercentage(CurrencyFromInt(100));
    r.d.SetPanPosX(100);
    r.d.SetPanPosY(100);
    r.tools.SetActiveTool(atPan);
    r.surface.MouseDown(mbLeft, ssLeft, 200, 200);
    r.surface.MouseMove(ssLeft, 180, 150);
    EXPECT_EQ(r.d.GetPanPosX(), 120);
    EXPECT_EQ(r.d.GetPanPosY(), 150);
    r.surface.MouseUp(mbLeft, 0, 180, 150);
}

TEST(MouseTools, ZoomWithoutImageSizeEndsAtOnce)
{
    Rig r;
    TRQImageCustomIFImpl empty(nullptr); // a target that answers 0 for every size
    r.form.Image = &empty;
    r.tools.SetImageDataInterface(r.d.GetImageStubInterface());
    const Currency before = r.d.GetZoomPercentage();
    r.tools.Zoom(-1, -1, true);
    r.tools.Zoom(-1, -1, false);
    EXPECT_EQ(r.d.GetZoomPercentage(), before);
}

TEST(MouseTools, CursorChangeIsReported)
{
    Rig r;
    std::vector<TCursor> reported;
    r.tools.OnActiveCursorChange = [&](TObject*, TCursor c) { reported.push_back(c); };
    r.tools.SetActiveTool(atZoomIn);
    r.tools.SetActiveTool(atZoomIn);
    r.tools.SetActiveTool(atNone);
    EXPECT_EQ(reported, (std::vector<TCursor>{6669, crDefault}));
}

// With fit off, a click of the zoom tool zooms about the clicked point: the
// image pixel under the click is the one in the middle of the view after the
// step (as far as the image reaches), whichever part of the image was shown.
TEST(MouseTools, ZoomClickCentresTheClickedPixel)
{
    struct Case {
        int panX, panY;   // shown part before the click
        int clickX, clickY;
        bool zoomIn;
    };
    const Case cases[] = {
        {0, 0, 300, 200, true},
        {100, 50, 80, 250, true},
        {200, 150, 350, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panX << "," << c.panY << " click " << c.clickX << "," << c.clickY);
        Rig r(1000, 800);
        r.d.SetFitToView(false);
        r.d.SetZoomPercentage(CurrencyFromInt(100));
        r.d.SetPanPosX(c.panX);
        r.d.SetPanPosY(c.panY);
        r.tools.SetActiveTool(atZoom);
        // The image pixel under the click.
        const double px = c.clickX + c.panX;
        const double py = c.clickY + c.panY;
        r.surface.MouseDown(c.zoomIn ? mbLeft : mbRight, c.zoomIn ? ssLeft : ssRight, c.clickX, c.clickY);
        r.surface.MouseUp(c.zoomIn ? mbLeft : mbRight, 0, c.clickX, c.clickY);
        const double zoom = CurrencyToDouble(r.d.GetZoomPercentage()) / 100.0;
        ASSERT_NE(zoom, 1.0) << "the click did not zoom";
        // The pixel now in the middle of the 400 x 300 view.
        const double cx = (r.d.GetPanPosX() + 200) / zoom;
        const double cy = (r.d.GetPanPosY() + 150) / zoom;
        EXPECT_NEAR(cx, px, 2.0 / zoom + 1);
        EXPECT_NEAR(cy, py, 2.0 / zoom + 1);
    }
}
