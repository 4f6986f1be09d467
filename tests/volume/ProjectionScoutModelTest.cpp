// The projection scout's model: view fitting per area, lamps on the arc,
// the beam opposite the active lamp, the status text, the mouse, and the
// scanline flood fill that recolours the pictures.

#include <gtest/gtest.h>

#include <cmath>

#include "volume/ProjectionScoutModel.h"

namespace {

// Builds the model in the order size, count, area. The result of SetImageCount is not looked at,
// so a refused count such as 1 would leave the model's earlier count in place without failing
// here; pass a count of 2 or more.
TProjectionScoutModel MakeModel(int area, int count, int width = 300, int height = 200)
{
    TProjectionScoutModel model;
    model.SetClientSize(width, height);
    model.SetImageCount(count);
    model.SetViewArea(area);
    return model;
}

TEST(ProjectionScoutIndex, RangeRulesAndTheEvent)
{
    // Five images make -1 to 4 the accepted indices, where -1 means that no lamp is active.
    TProjectionScoutModel model = MakeModel(1, 5);
    int fired = 0;
    model.OnActiveIndexChange = [&]() { ++fired; };
    // A refused count must leave the old one in place, because the index bounds checked next
    // depend on it.
    EXPECT_FALSE(model.SetImageCount(1));
    EXPECT_EQ(model.GetImageCount(), 5);
    // -2 and 5 are the first values outside the range on either side. A refusal must not raise the
    // event, or a listener would redraw for nothing.
    EXPECT_FALSE(model.SetActiveIndex(-2));
    EXPECT_FALSE(model.SetActiveIndex(5));
    EXPECT_EQ(fired, 0);
    // The return value tells whether the index changed: the second 4 is in range and still gives
    // false. The counter therefore ends at 2, one for 4 and one for -1.
    EXPECT_TRUE(model.SetActiveIndex(4));
    EXPECT_FALSE(model.SetActiveIndex(4));
    EXPECT_TRUE(model.SetActiveIndex(-1));
    EXPECT_EQ(fired, 2);
    // An angle of zero is refused and the default of 30 degrees stays.
    EXPECT_FALSE(model.SetProjectionAngle(0.0f));
    EXPECT_FLOAT_EQ(model.GetProjectionAngle(), 30.0f);
}

TEST(ProjectionScoutView, FitsEachAreaGroupAndFillsForTheUnknownArea)
{
    struct Case
    {
        int area, left, top, width, height;
    };
    // The client area is 300 x 200. The unknown areas 0, 13 and 99 fill it exactly; the other
    // sizes are enlarged by 1.15 (300 * 1.15 = 345, 200 * 1.15 = 230) or by 1.3 (390 and 260), and
    // their negative offsets push part of the picture out of view.
    const Case cases[] = {{0, 0, 0, 300, 200},     {13, 0, 0, 300, 200},    {99, 0, 0, 300, 200},
                          {1, -20, 0, 345, 230},   {5, -20, -27, 345, 230}, {7, -31, -28, 390, 260},
                          {12, -31, -28, 390, 260}};
    for (const Case& c : cases) {
        const TProjectionScoutModel model = MakeModel(c.area, 5);
        EXPECT_EQ(model.ViewLeft(), c.left) << c.area;
        EXPECT_EQ(model.ViewTop(), c.top) << c.area;
        EXPECT_EQ(model.ViewWidth(), c.width) << c.area;
        EXPECT_EQ(model.ViewHeight(), c.height) << c.area;
    }
    // The number in a picture's name is one below the area, so area 1 gives 0 and area 12 gives
    // 11. Areas 0 and 13, just outside that range, share one picture.
    EXPECT_EQ(ProjectionAreaPicture(0), "ID_666");
    EXPECT_EQ(ProjectionAreaPicture(1), "ID_0_LLM");
    EXPECT_EQ(ProjectionAreaPicture(12), "ID_11_URM");
    EXPECT_EQ(ProjectionAreaPicture(13), "ID_666");
}

TEST(ProjectionScoutLamps, TwoProjectionsSitAtBothEndsAndLeftSideMirrorsTheOrder)
{
    const TProjectionScoutModel right = MakeModel(4, 2);
    const double span = right.Span();
    // With two lamps there is one gap, so they take the two ends of the span, at minus and plus
    // half of it.
    EXPECT_NEAR(right.AngleOf(0), -span / 2, 1e-12);
    EXPECT_NEAR(right.AngleOf(1), span / 2, 1e-12);
    ASSERT_EQ(right.LampRects().size(), 2u);
    // Positive angles point downward: on the right side lamp 0 is the upper one.
    EXPECT_LT(right.LampRects()[0].Top, right.LampRects()[1].Top);
    // On the left side the same index order runs upward, so lamp 0 is the lower one and the
    // comparison turns round.
    const TProjectionScoutModel left = MakeModel(1, 2);
    EXPECT_GT(left.LampRects()[0].Top, left.LampRects()[1].Top);
    // Each lamp is a 14 x 14 rectangle centred on the arc.
    const TRect& lamp = left.LampRects()[0];
    const TPoint c = left.Centre();
    const double a = left.AngleOf(0);
    EXPECT_EQ(lamp.Width(), 14);
    // Adding 7, half of 14, to the left edge gives the lamp's middle. The cast cuts off the
    // fraction, and the model must do the same: rounding instead could put the lamp one pixel away
    // from this value.
    EXPECT_EQ(lamp.Left + 7, static_cast<int>(std::cos(a) * left.Radius() + c.X));
    EXPECT_EQ(lamp.Top + 7, static_cast<int>(std::sin(a) * left.Radius() + c.Y));
}

TEST(ProjectionScoutLamps, StatesChooseTheLamp)
{
    TProjectionScoutModel model = MakeModel(1, 5);
    // One state for each lamp: -1 and 0 give red, 1 and 2 both give yellow, and 3 gives green.
    model.SetProjectionStates({-1, 0, 1, 2, 3});
    const TProjectionScoutModel::TLamp expected[] = {TProjectionScoutModel::lampRed, TProjectionScoutModel::lampRed,
                                                     TProjectionScoutModel::lampYellow,
                                                     TProjectionScoutModel::lampYellow,
                                                     TProjectionScoutModel::lampGreen};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(model.LampOf(k), expected[k]) << k;
    }
    // Index 7 lies beyond the five stored states, so the lookup has to check the length of the
    // list before reading it.
    EXPECT_EQ(model.LampOf(7), TProjectionScoutModel::lampRed) << "no entry counts as 0";
}

TEST(ProjectionScoutBeam, TheBarStandsOppositeTheActiveLamp)
{
    for (int area : {1, 6}) {
        TProjectionScoutModel model = MakeModel(area, 5);
        TPoint q1, q2, lamp;
        bool hasLamp = false;
        // Without an active lamp there is no beam to draw, and Beam says so by returning false.
        EXPECT_FALSE(model.Beam(q1, q2, lamp, hasLamp));
        for (int k = 0; k < 5; ++k) {
            model.SetActiveIndex(k);
            // These are ASSERTs because the geometry below would mean nothing if Beam had not
            // filled the points.
            ASSERT_TRUE(model.Beam(q1, q2, lamp, hasLamp));
            ASSERT_TRUE(hasLamp);
            const TPoint c = model.Centre();
            // Both vectors start at the arc's centre. Dividing by 2.0 keeps the half pixel of the
            // bar's middle, which integer division would lose.
            const double bx = (q1.X + q2.X) / 2.0 - c.X, by = (q1.Y + q2.Y) / 2.0 - c.Y;
            const double lx = lamp.X - c.X, ly = lamp.Y - c.Y;
            // The bar's middle and the lamp lie on opposite sides of the centre.
            EXPECT_LT(bx * lx + by * ly, 0.0) << "area " << area << " k " << k;
            // And the bar stands across the beam.
            const double dx = q2.X - q1.X, dy = q2.Y - q1.Y;
            // The dot product divided by both lengths is the cosine of the angle between bar and
            // beam, 0 for a right angle. The tolerance of 0.05 allows about 2.9 degrees, which
            // makes room for end points held in whole pixels.
            EXPECT_NEAR((dx * lx + dy * ly) / std::hypot(dx, dy) / std::hypot(lx, ly), 0.0, 0.05);
        }
    }
}

TEST(ProjectionScoutStatus, AreaImageAndAngle)
{
    TProjectionScoutModel model = MakeModel(1, 5);
    // This translator changes the word "Image" and hands back other strings untouched, so the
    // capitals in the result prove that the word went through it.
    const auto upper = [](const std::string& s) { return s == "Image" ? std::string("IMAGE") : s; };
    std::string text;
    ASSERT_TRUE(model.StatusText(upper, text));
    EXPECT_EQ(text, "Mandibular Left Molar");
    // The text counts images from one, so index 2 reads 3/5. Five images over 30 degrees lie 7.5
    // apart, starting at -15: -15 + 2 * 7.5 = 0.0.
    model.SetActiveIndex(2);
    ASSERT_TRUE(model.StatusText(upper, text));
    EXPECT_EQ(text, "Mandibular Left Molar, IMAGE = 3/5, Angle = 0.0 \xC2\xB0");
    model.SetActiveIndex(0);
    // A null translator is allowed and leaves the English word as it is.
    ASSERT_TRUE(model.StatusText(nullptr, text));
    EXPECT_EQ(text, "Mandibular Left Molar, Image = 1/5, Angle = -15.0 \xC2\xB0");
    // An invalid area still returns true, with a message as its text, so the caller has something
    // to show.
    const TProjectionScoutModel invalid = MakeModel(0, 5);
    ASSERT_TRUE(invalid.StatusText(nullptr, text));
    EXPECT_EQ(text, "Invalid projection area");
}

TEST(ProjectionScoutMouse, PressPicksALampOrClearsAndMovesFollowTheLamps)
{
    TProjectionScoutModel model = MakeModel(4, 5);
    std::vector<int> changes;
    // The handler reads the index back from the model, so it records the right value only if the
    // model stores the new index before it raises the event.
    model.OnActiveIndexChange = [&]() { changes.push_back(model.GetActiveIndex()); };
    const TRect lamp3 = model.LampRects()[3];
    model.MousePress(lamp3.Left, lamp3.Top);
    EXPECT_EQ(model.GetActiveIndex(), 3);
    // The corner at Right, Bottom belongs to no lamp here, so the press counts as a miss and
    // clears the selection.
    model.MousePress(lamp3.Right, lamp3.Bottom);  // right and bottom edges are outside
    EXPECT_EQ(model.GetActiveIndex(), -1);
    const TRect lamp1 = model.LampRects()[1];
    // A plain move over a lamp selects it, without a press before it.
    model.MouseMove(lamp1.Left + 3, lamp1.Top + 3);
    EXPECT_EQ(model.GetActiveIndex(), 1);
    EXPECT_EQ(changes, (std::vector<int>{3, -1, 1}));
}

TEST(ProjectionScoutMouse, OverlappingLampsEndOnTheLaterOne)
{
    // Many projections on a small view overlap their lamps.
    TProjectionScoutModel model = MakeModel(4, 11, 120, 80);
    const TRect a = model.LampRects()[4];
    const TRect b = model.LampRects()[5];
    // Checks the setup itself: if lamps 4 and 5 did not overlap, the press below could not hit
    // both.
    ASSERT_TRUE(b.Contains(a.Right - 1, a.Bottom - 1) || a.Contains(b.Left, b.Top));
    std::vector<int> changes;
    model.OnActiveIndexChange = [&]() { changes.push_back(model.GetActiveIndex()); };
    // The larger left and the larger top give the upper left corner of the area that the two lamps
    // share.
    const int x = std::max(a.Left, b.Left), y = std::max(a.Top, b.Top);
    model.MousePress(x, y);
    EXPECT_EQ(model.GetActiveIndex(), changes.back());
    // One press raises an event for each lamp it runs through, so at least two are expected, and
    // the last one, for lamp 5, is the index that stays.
    EXPECT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.back(), 5);
}

TEST(FloodFill, FillsTheConnectedSurroundAroundAShape)
{
    // 8 x 6, white with a grey ring (closed) whose inside stays white.
    const std::uint32_t W = 0xFFFFFF, G = 0x808080, N = 0x1020C0;
    std::vector<std::uint32_t> pixels = {W, W, W, W, W, W, W, W,  //
                                         W, G, G, G, G, W, W, W,  //
                                         W, G, W, W, G, W, W, W,  //
                                         W, G, G, G, G, W, W, W,  //
                                         W, W, W, W, W, W, 0xFCFCFC, W,
                                         W, W, W, W, W, W, W, W};
    const int filled = FloodFillColor(pixels.data(), 8, 6, 8, 0, 0, 10, N, W);
    // Of 48 pixels the ring takes 4 + 2 + 4 = 10 and encloses 2, which leaves 36 to fill.
    EXPECT_EQ(filled, 48 - 10 - 2);
    EXPECT_EQ(pixels[2 * 8 + 2], W) << "inside the ring";
    // 0xFCFCFC is 3 away from white in each channel, a distance of 9, just inside the tolerance of
    // 10.
    EXPECT_EQ(pixels[4 * 8 + 6], N) << "within the tolerance";
    EXPECT_EQ(pixels[1 * 8 + 1], G);
    // A new colour that itself matches is refused.
    EXPECT_EQ(FloodFillColor(pixels.data(), 8, 6, 8, 2, 2, 10, 0xFEFEFE, W), 0);
    // Tolerance 0 stops at the near-white pixel.
    std::vector<std::uint32_t> two = {W, 0xFAFAFA, W};
    // The fill stops at the middle pixel and cannot reach the white one behind it, hence one
    // pixel.
    EXPECT_EQ(FloodFillColor(two.data(), 3, 1, 3, 0, 0, 0, N, W), 1);
    // The distance is the sum of the channel differences: 255 - 200, 255 - 208 and 255 - 212,
    // together 145.
    EXPECT_EQ(ColorDistance(0xFFFFFF, 0xC8D0D4), 55 + 47 + 43);
}

TEST(FloodFill, ALargeAreaNeedsNoDeepRecursion)
{
    const int w = 2000, h = 2000;
    // Widening to size_t comes before the multiplication, so the product is not formed in int.
    std::vector<std::uint32_t> pixels(std::size_t(w) * h, 0xFFFFFF);
    // A comb that makes many short runs.
    for (int y = 0; y < h - 1; y += 2) {
        // Every second row gets black pixels in every second column, and the first column shifts
        // between 0 and 1 from one such row to the next. The white pixels left there are runs of
        // length one that link the full white rows above and below.
        for (int x = (y / 2) % 2; x < w; x += 2) pixels[std::size_t(y) * w + x] = 0;
    }
    // The fill starts in the bottom row, which the loop above leaves white, and has to climb
    // through the one-pixel gaps.
    const int filled = FloodFillColor(pixels.data(), w, h, w, 1, h - 1, 0, 0x00FF00, 0xFFFFFF);
    // More than w pixels means that the fill left its first row.
    EXPECT_GT(filled, w);
}

}  // namespace
