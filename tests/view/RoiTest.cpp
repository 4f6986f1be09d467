/*
 * Exercises the lens control and the master that owns, places, drags and saves lenses, all on a
 * simulated surface. Each test builds a view with the display below and the master above it, then
 * drives it through setters, paints or mouse events. The image encodes its own coordinates, so a
 * value read from a lens picture tells which image pixel it came from. Lens rectangles are kept in
 * image pixels and turned into control bounds by orientation, zoom and pan; the undo and XML tests
 * check the image rectangles, which do not depend on the view.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "image/Image.h"
#include "view/RQImageEx.h"
#include "view/RQRoiMaster.h"

namespace {

// A 400 x 300 16-bit image whose pixel (x, y) holds x * 100 + y.
CSafePtr<CImage> Coded()
{
    // The largest value is 399 * 100 + 299 = 40199, so no pixel overflows 16 bits.
    CSafePtr<CImage> image(new CImage(400, 300, 16, 2, 1));
    image->orientation = 7; // stored top-left: the display shows it as it is
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) p[y * 400 + x] = static_cast<std::uint16_t>(x * 100 + y);
    return image;
}

// The master is added after the display and covers the same area, so mouse events reach it first
// and both share one coordinate system. The closing paint gives the display a rendered state
// before a test calls UpdateImageData directly, without a paint of its own.
struct View
{
    View()
    {
        surface.Resize(400, 300);
        surface.AddControl(&display);
        display.SetBounds(0, 0, 400, 300);
        display.SetImage(Coded());
        surface.AddControl(&master);
        master.SetBounds(0, 0, 400, 300);
        master.SetImageData(&display);
        surface.PaintRect(TRect{0, 0, 400, 300});
    }
    // Reads the lens picture, not the screen: x and y count from the picture's own top-left
    // corner. Nothing checks them against its size, so callers must stay inside it.
    std::uint16_t LensValue(TRQRoiTool& lens, int x, int y)
    {
        const CSafePtr<CImage> image = lens.GetCurrentImage();
        return reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0))[y * image->width + x];
    }
    // Members are destroyed in reverse order: the master goes first, then the display it refers
    // to, and the surface holding both goes last.
    TRQControlSurface surface;
    TRQImageEx display;
    TRQRoiMaster master;
};

} // namespace

TEST(RoiLens, SettersKeepTheirRanges)
{
    TRQRoiTool lens;
    // Out-of-range values are moved to the nearest limit, not refused: 99 becomes 100 and 250
    // becomes 199.
    lens.SetMagnification(99);
    EXPECT_EQ(lens.GetMagnification(), 100);
    lens.SetMagnification(250);
    EXPECT_EQ(lens.GetMagnification(), 199);
    lens.SetDissolveRadiusPercentage(-1);
    EXPECT_EQ(lens.GetDissolveRadiusPercentage(), 0);
    lens.SetDissolveRadiusPercentage(101);
    EXPECT_EQ(lens.GetDissolveRadiusPercentage(), 100);
    EXPECT_EQ(lens.GetShape(), rsEllipse);
    EXPECT_EQ(lens.GetZoomPercentage(), CurrencyFromInt(100));
    EXPECT_TRUE(lens.GetFitToView());
}

TEST(RoiLens, MagnificationResamplesTheCentralRegion)
{
    View v;
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{0, 0, 100, 100});
    lens->SetRQImageData(&v.display);
    // The lens is placed by hand here; RePositionRois, which would derive the bounds from the
    // image rectangle, is not called.
    lens->SetBounds(0, 0, 100, 100);
    lens->SetMagnification(150);
    lens->UpdateImageData();
    ASSERT_TRUE(lens->GetCurrentImage().IsValid());
    EXPECT_EQ(lens->GetSourceWindow(), (TRect{0, 0, 100, 100}));
    // The value 2525 means that 25 pixels are cut off at the left and top. At 150 % the window
    // shrinks by 50 % of its size, leaving 50 of 100 pixels; dividing 100 by 1.5 would cut only
    // about 17.
    EXPECT_EQ(v.LensValue(*lens, 0, 0), 25 * 100 + 25);
    // At 100 % the lens image is the background's copy under it.
    lens->SetMagnification(100);
    lens->UpdateImageData();
    EXPECT_EQ(v.LensValue(*lens, 10, 20), 10 * 100 + 20);
}

TEST(RoiLens, MagnificationRegionStaysInsideImageWhenZoomedIn)
{
    // At 500 % the zoomed copy is 2000 x 1500 pixels, of which the view shows
    // the top-left 400 x 300; a lens reaching past the view's bottom-right
    // corner lies over copy pixels 350 .. 399 and 250 .. 299, that is over
    // image pixels 70 .. 79 and 50 .. 59.
    struct Row {
        int magnification;
        // Right and Bottom are exclusive: the first row covers columns 72 .. 76 and rows 52 .. 56,
        // the second only pixel (74, 54).
        TRect region; // image pixels the lens picture is resampled from
    };
    for (const Row& row : {Row{150, TRect{72, 52, 77, 57}}, Row{199, TRect{74, 54, 75, 55}}}) {
        View v;
        v.display.SetZoomPercentage(CurrencyFromInt(500));
        // The lens is updated directly below, so the display has to be painted at the new zoom
        // first.
        v.surface.PaintRect(TRect{0, 0, 400, 300});
        // The empty image rectangle does not matter, because SetBounds places the lens and nothing
        // repositions it afterwards.
        TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{});
        lens->SetRQImageData(&v.display);
        lens->SetBounds(350, 250, 100, 100); // partly beyond the view
        lens->SetMagnification(row.magnification);
        lens->UpdateImageData();
        // The lens would reach 450 and 350, but the window is cut at 399 and 299, which leaves 49
        // pixels each way.
        EXPECT_EQ(lens->GetSourceWindow(), (TRect{350, 250, 399, 299})) << row.magnification;
        // Only a cut at the left or top shifts the picture inside the lens; this one is cut at the
        // right and bottom.
        EXPECT_EQ(lens->GetClipOffset().X, 0);
        EXPECT_EQ(lens->GetClipOffset().Y, 0);
        const CSafePtr<CImage> image = lens->GetCurrentImage();
        ASSERT_TRUE(image.IsValid());
        ASSERT_EQ(image->width, 49u);
        ASSERT_EQ(image->height, 49u);
        // Every lens pixel comes from the window shrunk about its centre, in
        // image pixels and inside the image (at 199 % the window shrinks to
        // its centre pixel); the corners are the region's first and last.
        for (int y = 0; y < 49; ++y) {
            for (int x = 0; x < 49; ++x) {
                const int value = v.LensValue(*lens, x, y);
                // Splitting the value this way works only for rows below 100, since a larger y
                // would carry into x. The rows reached here are 50 .. 59.
                const int ix = value / 100;
                const int iy = value % 100;
                ASSERT_TRUE(ix >= row.region.Left && ix < row.region.Right && iy >= row.region.Top &&
                            iy < row.region.Bottom)
                    << row.magnification << ": lens pixel " << x << "," << y << " holds image pixel " << ix << ","
                    << iy;
            }
        }
        // At 150 % the corners hold 72 * 100 + 52 = 7252 and 76 * 100 + 56 = 7656; at 199 % both
        // hold 7454.
        EXPECT_EQ(v.LensValue(*lens, 0, 0), row.region.Left * 100 + row.region.Top) << row.magnification;
        EXPECT_EQ(v.LensValue(*lens, 48, 48), (row.region.Right - 1) * 100 + row.region.Bottom - 1)
            << row.magnification;
    }
}

TEST(RoiLens, EllipseLetsCornersThroughAndSoftEdgeBlends)
{
    View v;
    v.display.SetWindowingPriority(wpKeepWidthOffset);
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{});
    lens->SetRQImageData(&v.display);
    lens->SetBounds(100, 100, 100, 100);
    lens->SetInverted(true); // the lens's own LUT: inverted picture
    v.surface.PaintRect(TRect{0, 0, 400, 300});
    // A reference to the live buffer, so the checks after the second paint read the new pixels.
    const TRQPixelBuffer& b = v.surface.Buffer();
    // Rebuilds the screen pixel the display alone would give: its grey value repeated in three
    // channels under full alpha, so grey 0x80 becomes 0xFF808080. Using x and y directly as image
    // coordinates holds only at 100 % zoom without pan.
    const auto bg = [&](int x, int y) { return 0xFF000000u | v.display.GetGrayLut()[x * 100 + y] * 0x010101u; };
    EXPECT_EQ(b.Pixel(100, 100), bg(100, 100)); // corner: outside the ellipse
    EXPECT_EQ(b.Pixel(199, 199), bg(199, 199));
    EXPECT_NE(b.Pixel(150, 150), bg(150, 150)); // centre: the lens's own picture
    EXPECT_EQ(b.Pixel(150, 150), 0xFF000000u | lens->GetGrayLut()[150 * 100 + 150] * 0x010101u);
    lens->SetDissolve(true);
    lens->SetDissolveRadiusPercentage(50);
    v.surface.PaintRect(TRect{0, 0, 400, 300});
    // This is the leftmost point of the ellipse in its middle row, where the soft edge has faded
    // out completely. The centre, checked next, must keep the lens's full picture.
    EXPECT_EQ(b.Pixel(100, 150), bg(100, 150)); // q = 1: the picture beneath
    EXPECT_EQ(b.Pixel(150, 150), 0xFF000000u | lens->GetGrayLut()[150 * 100 + 150] * 0x010101u);
}

TEST(RoiLens, OverTheLeftEdgeDrawsFromTheEdge)
{
    View v;
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{});
    lens->SetRQImageData(&v.display);
    lens->SetRoiToolShape(rsSquare);
    lens->SetBounds(-30, 50, 80, 80);
    v.surface.PaintRect(TRect{0, 0, 400, 300});
    // The lens spans columns -30 .. 49, so 30 of its columns lie outside the view. The picture
    // starts at image column 0, and its first value is therefore 50, from row 50.
    EXPECT_EQ(lens->GetClipOffset().X, 30);
    EXPECT_EQ(v.LensValue(*lens, 0, 0), 0 * 100 + 50);
}

TEST(RoiLens, SkipUpdateReusesLastPicture)
{
    View v;
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{});
    lens->SetRQImageData(&v.display);
    lens->SetRoiToolShape(rsSquare);
    // With the background's lookup table in use, inverting the display below changes what a full
    // lens paint would show. That makes a reused picture distinguishable from a fresh one.
    lens->SetUseBackgroundLut(true);
    lens->SetBounds(10, 10, 50, 50);
    v.surface.PaintRect(TRect{0, 0, 400, 300});
    const std::uint32_t before = v.surface.Buffer().Pixel(30, 30);
    v.display.SetInverted(true);
    lens->SkipUpdate();
    // The canvas has the lens's origin and clip, so the lens can be painted alone. A surface paint
    // would redraw the inverted display as well.
    TRQCanvas canvas(v.surface.Buffer(), 10, 10, TRect{10, 10, 60, 60});
    lens->Paint(canvas);
    EXPECT_EQ(v.surface.Buffer().Pixel(30, 30), before);
    lens->Paint(canvas); // the next paint is full and follows the background's LUT
    EXPECT_EQ(v.surface.Buffer().Pixel(30, 30), 0xFF000000u | v.display.GetGrayLut()[30 * 100 + 30] * 0x010101u);
}

TEST(RoiMaster, BoundsFollowZoomAndPan)
{
    View v;
    v.master.SetZoomPercentage(200.0);
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 20, 110, 70});
    // Adding a lens stores its image rectangle; this call turns it into control bounds, here by
    // doubling every coordinate.
    v.master.RePositionRois();
    EXPECT_EQ(lens->BoundsRect(), (TRect{20, 40, 220, 140}));
    v.master.SetPanPositionX(30);
    v.master.SetPanPositionY(10);
    // Pan is subtracted after zooming: 20 - 30 = -10 and 40 - 10 = 30. The pan setters move the
    // lenses themselves, without another RePositionRois.
    EXPECT_EQ(lens->BoundsRect(), (TRect{-10, 30, 190, 130}));
    v.master.SetZoomPercentage(0.5);
    EXPECT_EQ(v.master.GetZoomPercentage(), 1.0);
}

TEST(RoiMaster, PressSelectsTopmostLensIncludingEdges)
{
    View v;
    TRQRoiTool* a = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 110, 110});
    TRQRoiTool* b = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{60, 60, 160, 160});
    v.master.RePositionRois();
    // The point equals the rectangle's Right and Bottom, which a half-open test would count as
    // outside.
    EXPECT_TRUE(v.master.HitTest(TPoint{110, 110}, a)); // right and bottom edge
    // The point (80, 80) lies in both lenses, and the one added later wins. A press at (300, 250)
    // hits neither and clears the active lens.
    v.surface.MouseDown(mbLeft, ssLeft, 80, 80);
    v.surface.MouseUp(mbLeft, 0, 80, 80);
    EXPECT_TRUE(b->GetSelected());
    EXPECT_FALSE(a->GetSelected());
    EXPECT_EQ(v.master.GetActiveRoiTool(), b);
    v.surface.MouseDown(mbLeft, ssLeft, 300, 250);
    v.surface.MouseUp(mbLeft, 0, 300, 250);
    EXPECT_EQ(v.master.GetActiveRoiTool(), nullptr);
}

TEST(RoiMaster, MovesOfOneLensMergeUntilForced)
{
    View v;
    TRQRoiTool* lens = v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 110, 110});
    v.master.RePositionRois();
    // Every drag starts at (60, 60), which stays inside the lens because its left edge only moves
    // from 10 to 35 over the five drags.
    const auto drag = [&](int dx) {
        v.surface.MouseDown(mbLeft, ssLeft, 60, 60);
        v.surface.MouseMove(ssLeft, 60 + dx, 60);
        v.surface.MouseUp(mbLeft, 0, 60 + dx, 60);
    };
    drag(5);
    drag(5);
    drag(5);
    EXPECT_EQ(v.master.GetUndoCount(), 1u);
    EXPECT_EQ(v.master.GetRoiRect(0), (TRect{25, 10, 125, 110}));
    // Ends the merging once: the next drag opens a second entry and the one after it joins that
    // entry. The first undo thus takes back both, from 35 to 25, and the second takes back the
    // first three, from 25 to 10.
    v.master.ForceNextToUndoBuffer();
    drag(5);
    drag(5);
    EXPECT_EQ(v.master.GetUndoCount(), 2u);
    TRQUndoOperationType type{};
    ASSERT_TRUE(v.master.Undo(type));
    EXPECT_EQ(type, uotMoveRoi);
    EXPECT_EQ(v.master.GetRoiRect(0), (TRect{25, 10, 125, 110}));
    ASSERT_TRUE(v.master.Undo(type));
    EXPECT_EQ(v.master.GetRoiRect(0), (TRect{10, 10, 110, 110}));
    // The original pointer is still valid after the undo, and the control's bounds have followed
    // the restored rectangle.
    EXPECT_EQ(lens->BoundsRect(), (TRect{10, 10, 110, 110}));
}

TEST(RoiMaster, MoveWithinOneImagePixelRecordsNothing)
{
    View v;
    v.master.SetZoomPercentage(400.0);
    v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 40, 40});
    v.master.RePositionRois();
    v.surface.MouseDown(mbLeft, ssLeft, 80, 80);
    // At 400 % one screen pixel is a quarter of an image pixel, so the rectangle in image pixels
    // stays the same and there is no move to undo.
    v.surface.MouseMove(ssLeft, 81, 80);
    v.surface.MouseUp(mbLeft, 0, 81, 80);
    EXPECT_EQ(v.master.GetUndoCount(), 0u);
}

TEST(RoiMaster, DeleteAllAndDeleteUndo)
{
    View v;
    // Deleting all lenses records an entry even when there are none, and undoing it succeeds with
    // nothing to bring back.
    v.master.DeleteAllRois();
    EXPECT_EQ(v.master.GetUndoCount(), 1u);
    TRQUndoOperationType type{};
    ASSERT_TRUE(v.master.Undo(type));
    EXPECT_EQ(type, uotDeleteAllRois);
    EXPECT_FALSE(v.master.HasRois());
    v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{60, 60, 90, 90});
    v.master.DeleteAllRois();
    EXPECT_FALSE(v.master.HasRois());
    ASSERT_TRUE(v.master.Undo(type));
    ASSERT_EQ(v.master.GetRoiCount(), 2u);
    EXPECT_EQ(v.master.GetRoiRect(1), (TRect{60, 60, 90, 90}));
    // Deleted lenses are only hidden while their undo entry holds them, so the undo has to show
    // them again.
    EXPECT_TRUE(v.master.GetRoi(0)->GetVisible());
    v.master.GetRoi(1)->SetSelected(true);
    EXPECT_TRUE(v.master.DeleteSelectedRoi());
    ASSERT_TRUE(v.master.Undo(type));
    EXPECT_EQ(type, uotDeleteRoi);
    EXPECT_EQ(v.master.GetRoiCount(), 2u);
    // The lens returns at its old index but without the selection it had when it was deleted.
    EXPECT_FALSE(v.master.GetRoi(1)->GetSelected());
}

TEST(RoiMaster, TrimmedDeleteEntryFreesItsLens)
{
    View v;
    // Adding a lens records nothing, so the three deletions below make three entries. With room
    // for two, the oldest goes, and with it the lens it held, which is why one control fewer
    // remains.
    v.master.SetUndoBufferMaxSize(2);
    v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    v.master.GetRoi(0)->SetSelected(true);
    const std::size_t controls = v.surface.Controls().size();
    v.master.DeleteSelectedRoi();
    EXPECT_EQ(v.surface.Controls().size(), controls); // hidden, held by the entry
    v.master.DeleteAllRois();
    v.master.DeleteAllRois(); // the delete entry is discarded
    EXPECT_EQ(v.master.GetUndoCount(), 2u);
    EXPECT_EQ(v.surface.Controls().size(), controls - 1);
}

TEST(RoiMaster, FloatingLensFollowsResizesAndDrops)
{
    View v;
    v.master.SetShowFloatingRoi(true);
    TRQRoiTool* floating = v.master.GetFloatingRoi();
    ASSERT_NE(floating, nullptr);
    // Switching it on twice must keep the existing lens and not create a second one.
    v.master.SetShowFloatingRoi(true);
    EXPECT_EQ(v.master.GetFloatingRoi(), floating);
    EXPECT_EQ(v.master.GetActiveRoiTool(), floating);
    v.surface.MouseMove(0, 200, 150);
    // The lens centres itself on the pointer: 200 pixels wide around x = 200 gives 100 .. 300.
    EXPECT_EQ(floating->BoundsRect(), (TRect{100, 50, 300, 250}));
    // Right-drag left narrows symmetrically down to the minimum (odd 65 gives 64).
    v.master.MinRoiSize = TPoint{65, 65};
    TPoint placed{-1, -1};
    v.master.OnPlacePointer = [&](TObject*, TPoint p) { placed = p; };
    v.surface.MouseDown(mbRight, ssRight, 200, 150);
    v.surface.MouseMove(ssRight, 100, 150);
    v.surface.MouseUp(mbRight, 0, 100, 150);
    EXPECT_EQ(floating->GetWidth(), 64);
    EXPECT_EQ(floating->GetLeft() + 32, 200);
    // The drag ends with the pointer at x = 100 while the lens is still centred on 200, so the
    // master asks for the pointer to be put back on the centre.
    EXPECT_EQ(placed, (TPoint{floating->GetLeft() + floating->GetWidth() / 2, floating->GetTop() + floating->GetHeight() / 2}));
    int drops = 0;
    v.master.OnRoiDrop = [&](TObject*) { ++drops; };
    v.surface.MouseDown(mbLeft, ssLeft, 200, 150);
    v.surface.MouseUp(mbLeft, 0, 200, 150);
    EXPECT_EQ(drops, 1);
    ASSERT_EQ(v.master.GetRoiCount(), 1u);
    // The drop adds a separate lens with the same bounds, and the floating one stays. Undoing the
    // drop removes only the added lens.
    EXPECT_EQ(v.master.GetRoi(0)->BoundsRect(), floating->BoundsRect());
    TRQUndoOperationType type{};
    ASSERT_TRUE(v.master.Undo(type));
    EXPECT_EQ(type, uotDropRoi);
    EXPECT_EQ(v.master.GetRoiCount(), 0u);
    EXPECT_EQ(v.master.GetDispatchTo(), nullptr);
    v.master.SetShowFloatingRoi(false);
    EXPECT_EQ(v.master.GetFloatingRoi(), nullptr);
}

TEST(RoiMaster, DispatchesToDisplayInPassThrough)
{
    View v;
    int downs = 0;
    v.display.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        // Counted so that the test also fails when the handler never runs and its coordinate
        // checks are skipped.
        ++downs;
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
    };
    v.master.SetDispatchTo(&v.display);
    v.surface.MouseDown(mbLeft, ssLeft, 30, 40);
    v.surface.MouseUp(mbLeft, 0, 30, 40);
    EXPECT_EQ(downs, 1);
}

// ---- roi_graphics ----

TEST(RoiGraphicsXml, RoundTripUnderEveryOrientationZoomAndPan)
{
    for (unsigned orientation = 0; orientation < 8; ++orientation) {
        View v;
        // Orientation, zoom and pan are set before the lenses are placed, so the mapping back has
        // to reverse all three together.
        v.master.SetViewOrientation(orientation);
        v.master.SetZoomPercentage(150.0);
        v.master.SetPanPositionX(17);
        v.master.SetPanPositionY(-9);
        v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 20, 110, 70});
        v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{200, 100, 260, 180});
        v.master.RePositionRois();
        // A lens placed from its rectangle maps back to the same rectangle.
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(v.master.UpdateRoiToolPosition(v.master.GetRoi(i)->BoundsRect()), v.master.GetRoiRect(i))
                << "orientation " << orientation;
        const std::string xml = v.master.GetXml();
        View w;
        // Adding 3 modulo 8 never gives the same orientation again, so the second view always
        // differs from the first. Equal rectangles then show that the XML holds image coordinates
        // and not screen ones.
        w.master.SetViewOrientation((orientation + 3) % 8);
        w.master.SetZoomPercentage(50.0);
        w.master.SetXml(xml);
        ASSERT_EQ(w.master.GetRoiCount(), 2u);
        EXPECT_EQ(w.master.GetRoiRect(0), (TRect{10, 20, 110, 70}));
        EXPECT_EQ(w.master.GetRoiRect(1), (TRect{200, 100, 260, 180}));
        View x;
        // A third view with default settings must write the identical text, so loading and saving
        // again changes nothing.
        x.master.SetXml(w.master.GetXml());
        EXPECT_EQ(x.master.GetXml(), w.master.GetXml());
    }
}

TEST(RoiGraphicsXml, FieldsAreReadAndWrittenBack)
{
    View v;
    v.master.SetXml(
        "<roi_graphics>"
        "<line_density_tool>L1</line_density_tool><line_density_tool>L2</line_density_tool>"
        "<area_density_tool>A1</area_density_tool>"
        "<roi_tool><Attribute name=\"roi_shape\">RSSQUARE</Attribute>"
        "<Attribute name=\"roi_dissolve\">2</Attribute>"
        "<Attribute name=\"roi_dissolve_radius_percentage\">150</Attribute>"
        "<Attribute name=\"roi_magnification\">50</Attribute>"
        "<Attribute name=\"roi_use_background_lut\">1</Attribute>"
        "<Attribute name=\"roi_topleft_x\">1</Attribute><Attribute name=\"roi_topleft_y\">2</Attribute>"
        "<Attribute name=\"roi_bottomright_x\">30</Attribute><Attribute name=\"roi_bottomright_y\">40</Attribute>"
        "</roi_tool></roi_graphics>");
    ASSERT_EQ(v.master.GetRoiCount(), 1u);
    TRQRoiTool* lens = v.master.GetRoi(0);
    EXPECT_EQ(lens->GetShape(), rsEllipse); // exact, case-sensitive
    EXPECT_TRUE(lens->GetDissolve());
    // Values from the XML are limited like those given to the setters: 150 comes down to 100, and
    // a magnification of 50 goes up to 100.
    EXPECT_EQ(lens->GetDissolveRadiusPercentage(), 100);
    EXPECT_EQ(lens->GetMagnification(), 100);
    EXPECT_TRUE(lens->GetUseBackgroundLut());
    const std::string xml = v.master.GetXml();
    EXPECT_NE(xml.find(">1</Attribute>"), std::string::npos);
    const auto roi = xml.find("<roi_tool");
    const auto area = xml.find("<area_density_tool");
    const auto l1 = xml.find("L1");
    const auto l2 = xml.find("L2");
    // The output has a fixed order, lenses, then area tools, then line tools, although the input
    // began with the line tools. Elements of one kind keep their order, L1 before L2.
    EXPECT_LT(roi, area);
    EXPECT_LT(area, l1);
    EXPECT_LT(l1, l2);
    EXPECT_NE(xml.find("<image_element"), std::string::npos);
}

TEST(RoiGraphicsXml, EmptyTextClearsLensesKeptElementsAndUndo)
{
    View v;
    v.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{1, 1, 20, 20});
    // Leaves an undo entry that holds the lens, so the load has a history to clear as well.
    v.master.DeleteAllRois();
    v.master.SetXml("");
    EXPECT_FALSE(v.master.HasRois());
    EXPECT_EQ(v.master.GetUndoCount(), 0u);
    EXPECT_EQ(v.master.GetUndoBufferMaxSize(), 100);
    EXPECT_EQ(v.master.GetXml().find("<roi_tool"), std::string::npos);
}

TEST(RoiGraphicsXml, ConversionErrorKeepsEarlierLensesAndUndoWorks)
{
    View v;
    const std::string good =
        "<roi_tool><Attribute name=\"roi_shape\">rsSquare</Attribute>"
        "<Attribute name=\"roi_dissolve\">0</Attribute><Attribute name=\"roi_dissolve_radius_percentage\">50</Attribute>"
        "<Attribute name=\"roi_magnification\">100</Attribute><Attribute name=\"roi_use_background_lut\">0</Attribute>"
        "<Attribute name=\"roi_topleft_x\">5</Attribute><Attribute name=\"roi_topleft_y\">5</Attribute>"
        "<Attribute name=\"roi_bottomright_x\">50</Attribute><Attribute name=\"roi_bottomright_y\">50</Attribute>"
        "</roi_tool>";
    std::string bad = good;
    // The first match is the value of roi_topleft_x, since the radius of 50 does not fit the
    // pattern. Replacing three characters turns >5< into >abc< and keeps the tag intact.
    bad.replace(bad.find(">5</Attribute>"), 3, ">abc<");
    const std::size_t controls = v.surface.Controls().size();
    EXPECT_THROW(v.master.SetXml("<roi_graphics>" + good + bad + good + "</roi_graphics>"), std::invalid_argument);
    // The first element is loaded before the second one throws, and the third is never reached.
    ASSERT_EQ(v.master.GetRoiCount(), 1u);
    EXPECT_EQ(v.master.GetRoi(0)->GetShape(), rsSquare);
    EXPECT_EQ(v.surface.Controls().size(), controls + 1); // no lens of the failing element
    EXPECT_EQ(v.master.GetUndoBufferMaxSize(), 100);
    // The exception must not leave undo switched off, so a deletion is recorded and taken back
    // after it.
    v.master.DeleteAllRois();
    TRQUndoOperationType type{};
    EXPECT_TRUE(v.master.Undo(type));
    EXPECT_EQ(v.master.GetRoiCount(), 1u);
}
