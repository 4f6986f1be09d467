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

TEST(MouseTools, FittedZoomResizesFormThenZoomsInsideIt)
{
    Rig r(200, 100);
    // The screen's largest window shows this small image above the
    // display's usual largest zoom.
    r.d.SetMaxZoomPercentage(CurrencyFromInt(5000));
    r.d.SetFitToView(true);
    r.form.ClientW = 200;
    r.form.ClientH = 100;
    r.d.SetBounds(0, 0, 200, 100);
    r.tools.Zoom(-1, -1, true);
    EXPECT_EQ(r.form.ClientW, 260);
    EXPECT_EQ(r.form.ClientH, 130);
    int hits = 0;
    r.tools.OnZoomLimitHit = [&](TObject*) { ++hits; };
    // A zoom out of a fitted image shrinks its window again.
    r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
    r.tools.Zoom(-1, -1, false);
    EXPECT_LT(r.form.ClientW, 260);
    EXPECT_TRUE(r.d.GetFitToView());
    // Zoom clicks grow the window up to the screen's largest track size;
    // the click that cannot grow it zooms the image inside it: fit to view
    // goes off, the window keeps its size and the zoom goes a step up.
    int clicks = 0;
    int widthBefore = 0, heightBefore = 0;
    Currency zoomBefore = 0;
    for (; clicks < 40 && r.d.GetFitToView(); ++clicks) {
        r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
        widthBefore = r.form.ClientW;
        heightBefore = r.form.ClientH;
        zoomBefore = r.d.GetZoomPercentage();
        r.tools.Zoom(-1, -1, true);
    }
    ASSERT_FALSE(r.d.GetFitToView()) << "40 clicks kept growing the window";
    EXPECT_GT(clicks, 2);
    EXPECT_EQ(r.form.ClientW, widthBefore);
    EXPECT_EQ(r.form.ClientH, heightBefore);
    EXPECT_GT(r.d.GetZoomPercentage(), zoomBefore);
    EXPECT_EQ(hits, 0) << "the zoom said it cannot zoom in";
    // The next click zooms on inside the window.
    const Currency inside = r.d.GetZoomPercentage();
    r.tools.Zoom(-1, -1, true);
    EXPECT_GT(r.d.GetZoomPercentage(), inside);
    EXPECT_EQ(r.form.ClientW, widthBefore);
}

// A small picture that the screen's largest window shows above the
// display's largest zoom (500 %) cannot be zoomed in further: the click that
// cannot grow its window leaves it fitted, as it was, and says so.
TEST(MouseTools, APictureFittedBeyondTheLargestZoomStaysFittedAndSaysSo)
{
    Rig r(200, 100);
    r.d.SetFitToView(true);
    r.form.ClientW = 200;
    r.form.ClientH = 100;
    int hits = 0;
    r.tools.OnZoomLimitHit = [&](TObject* sender) {
        ++hits;
        EXPECT_EQ(sender, static_cast<TObject*>(&r.form));
    };
    int widthBefore = 0;
    Currency zoomBefore = 0;
    for (int i = 0; i < 40 && hits == 0; ++i) {
        r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
        widthBefore = r.form.ClientW;
        zoomBefore = r.d.GetZoomPercentage();
        r.tools.Zoom(-1, -1, true);
    }
    ASSERT_EQ(hits, 1);
    EXPECT_GT(zoomBefore, CurrencyFromInt(500));
    EXPECT_TRUE(r.d.GetFitToView());
    EXPECT_EQ(r.form.ClientW, widthBefore);
    EXPECT_EQ(r.d.GetZoomPercentage(), zoomBefore);
}

// With fit on, zoom clicks grow the window up to the edges of the area that
// holds it and no further; the click that cannot grow it zooms the image
// inside it (fit to view off, the window's size kept), about the clicked
// point. Zooming out of a fitted image shrinks the window again.
TEST(MouseTools, FittedZoomStaysInsideTheArea)
{
    struct Case {
        int imageW, imageH;
        int areaW, areaH;
    };
    const Case cases[] = {
        {200, 100, 700, 500},  // the width reaches the right edge first
        {100, 200, 700, 500},  // the height reaches the bottom edge first
        {300, 200, 650, 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageW << "x" << c.imageH << " in " << c.areaW << "x" << c.areaH);
        Rig r(c.imageW, c.imageH);
        r.d.SetFitToView(true);
        r.form.ClientW = c.imageW;
        r.form.ClientH = c.imageH;
        r.d.SetBounds(0, 0, c.imageW, c.imageH);
        r.tools.OnQueryParentClientArea = [&](TObject*, TPoint& area) { area = TPoint{c.areaW, c.areaH}; };
        int hits = 0;
        r.tools.OnZoomLimitHit = [&](TObject*) { ++hits; };
        int clicks = 0;
        TRect before{};
        Currency zoomBefore = 0;
        for (; clicks < 40 && r.d.GetFitToView(); ++clicks) {
            r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
            before = r.form.GetFormBounds();
            zoomBefore = r.d.GetZoomPercentage();
            r.tools.Zoom(r.form.ClientW / 2, r.form.ClientH / 2, true);
            const TRect bounds = r.form.GetFormBounds();
            EXPECT_LE(bounds.Right, c.areaW) << "click " << clicks;
            EXPECT_LE(bounds.Bottom, c.areaH) << "click " << clicks;
        }
        ASSERT_FALSE(r.d.GetFitToView()) << "no click zoomed inside the window";
        EXPECT_EQ(hits, 0) << "a click said that the image cannot be zoomed in";
        const TRect full = r.form.GetFormBounds();
        EXPECT_TRUE(full.Right == c.areaW || full.Bottom == c.areaH)
            << "the window stopped at " << full.Right << "x" << full.Bottom << " before the area's edges";
        EXPECT_EQ(full.Right, before.Right) << "the last click changed the window";
        EXPECT_EQ(full.Bottom, before.Bottom) << "the last click changed the window";
        EXPECT_GT(r.d.GetZoomPercentage(), zoomBefore) << "the last click did not zoom inside the window";
        // Fitted again, a zoom out shrinks the window.
        r.d.SetFitToView(true);
        r.d.SetBounds(0, 0, r.form.ClientW, r.form.ClientH);
        r.tools.Zoom(-1, -1, false);
        EXPECT_LT(r.form.ClientW, full.Right - 8);
    }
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

// Where the middle of the control pixel (x, y) lies in the image (image
// pixels, with their fractions), and where an image point shows in the
// control: from the display's pan and the image's size at the present zoom.
struct TImagePoint {
    double x, y;
};
TImagePoint ImagePointAt(TRQImage& d, int x, int y, int imageW, int imageH)
{
    return {(d.GetPanPosX() + x + 0.5) * imageW / d.GetMinimizedImageWidth(),
            (d.GetPanPosY() + y + 0.5) * imageH / d.GetMinimizedImageHeight()};
}
TImagePoint ControlPointOf(TRQImage& d, TImagePoint p, int imageW, int imageH)
{
    return {p.x * d.GetMinimizedImageWidth() / imageW - d.GetPanPosX(),
            p.y * d.GetMinimizedImageHeight() / imageH - d.GetPanPosY()};
}

// With fit off, a click of the zoom tool zooms about the clicked point: the
// image pixel under the click stays under it at every step, in and out, from
// a zoom between steps too (the view's edges do not stop any of these steps).
TEST(MouseTools, ZoomClicksKeepTheClickedPixelUnderThePointer)
{
    struct Case {
        Currency zoom;   // before the first click
        int panX, panY;  // shown part before the first click
        int clickX, clickY;
        const char* steps;  // i: left click (in), o: right click (out)
    };
    const Case cases[] = {
        {660000, 0, 0, 350, 250, "iiii"},  // 66 %, as the window fitted before
        {CurrencyFromInt(100), 500, 400, 300, 200, "iiooo"},
        {CurrencyFromInt(130), 300, 200, 20, 15, "iio"},
        {CurrencyFromInt(100), 700, 600, 397, 298, "ioi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " pan " << c.panX << "," << c.panY << " click " << c.clickX
                                        << "," << c.clickY);
        Rig r(1600, 1200);
        r.d.SetFitToView(false);
        r.d.SetZoomPercentage(c.zoom);
        r.d.SetPanPosX(c.panX);
        r.d.SetPanPosY(c.panY);
        r.surface.PaintRect(TRect{0, 0, 400, 300});
        ASSERT_EQ(r.d.GetPanPosX(), c.panX);
        ASSERT_EQ(r.d.GetPanPosY(), c.panY);
        r.tools.SetActiveTool(atZoom);
        for (const char* step = c.steps; *step; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << (step - c.steps) << " " << *step);
            int px = 0;
            int py = 0;
            ASSERT_TRUE(r.d.GetPixelPositionInOriginalImage(c.clickX, c.clickY, px, py));
            const TImagePoint clicked = ImagePointAt(r.d, c.clickX, c.clickY, 1600, 1200);
            const Currency before = r.d.GetZoomPercentage();
            const bool in = *step == 'i';
            r.surface.MouseDown(in ? mbLeft : mbRight, in ? ssLeft : ssRight, c.clickX, c.clickY);
            r.surface.MouseUp(in ? mbLeft : mbRight, 0, c.clickX, c.clickY);
            r.surface.PaintRect(TRect{0, 0, 400, 300}); // the shown state: pan limited to the image
            ASSERT_NE(r.d.GetZoomPercentage(), before) << "the click did not zoom";
            // The clicked place is still under the pointer's pixel, within one
            // screen pixel; and so is the image pixel read there.
            const TImagePoint shown = ControlPointOf(r.d, clicked, 1600, 1200);
            EXPECT_NEAR(shown.x, c.clickX + 0.5, 1.0) << "zoom " << r.d.GetZoomPercentage();
            EXPECT_NEAR(shown.y, c.clickY + 0.5, 1.0) << "zoom " << r.d.GetZoomPercentage();
            int qx = 0;
            int qy = 0;
            ASSERT_TRUE(r.d.GetPixelPositionInOriginalImage(c.clickX, c.clickY, qx, qy));
            const double zoom = CurrencyToDouble(r.d.GetZoomPercentage()) / 100.0;
            EXPECT_LE(std::abs(qx - px), 1.0 / zoom + 1) << "pixel " << px << " is now " << qx;
            EXPECT_LE(std::abs(qy - py), 1.0 / zoom + 1) << "pixel " << py << " is now " << qy;
        }
        // A zoom without a click (the zoom box, the wheel) keeps the middle of
        // the view where it is, as before.
        int mx = 0;
        int my = 0;
        ASSERT_TRUE(r.d.GetPixelPositionInOriginalImage(200, 150, mx, my));
        const double zoom = CurrencyToDouble(r.d.GetZoomPercentage()) / 100.0;
        r.d.SetZoomPercentage(CurrencyFromInt(110));
        r.surface.PaintRect(TRect{0, 0, 400, 300});
        int nx = 0;
        int ny = 0;
        ASSERT_TRUE(r.d.GetPixelPositionInOriginalImage(200, 150, nx, ny));
        EXPECT_NEAR(nx, mx, 1.0 / zoom + 2);
        EXPECT_NEAR(ny, my, 1.0 / zoom + 2);
    }
}
