/*
 * Checks the overlay that lies over an image with corner texts, icons, a target marker, a red
 * cross and an area selection. The setters change its state, and Draw turns that state into a list
 * of primitives, measuring texts through the measurer it is given. Most tests read that list with
 * a measurer of fixed sizes, so positions can be worked out by hand; the later ones use real Qt
 * fonts and compare painted pixels. Mouse input goes in through ButtonDown, MouseMove and
 * ButtonUp, whose return value tells whether the control below gets it too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "view/ImageInfoOverlay.h"

namespace {

// Every character is 6 pixels wide; the text height is fixed.
class TFixedMeasurer : public IRQTextMeasurer
{
public:
    // The font is ignored, so positions do not depend on the system: "abc" is 18 wide under every
    // font.
    explicit TFixedMeasurer(int height) : Height(height) {}
    int TextWidth(const TRQFont&, const std::string& text) const override { return 6 * static_cast<int>(text.size()); }
    int TextHeight(const TRQFont&, const std::string&) const override { return Height; }
    int Height;
};

// Keeps the order of drawing, which the tests rely on when they tell shadows from texts by their
// index.
std::vector<TRQOverlayPrimitive> OfKind(const std::vector<TRQOverlayPrimitive>& all, TRQOverlayPrimitive::TKind kind)
{
    std::vector<TRQOverlayPrimitive> out;
    for (const auto& p : all)
        if (p.Kind == kind)
            out.push_back(p);
    return out;
}

TRQIconList Icons(int count, int size)
{
    TRQIconList list;
    list.Width = list.Height = size;
    list.Icons.assign(static_cast<std::size_t>(count), std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), 0xFF00FF00));
    return list;
}

} // namespace

TEST(ImageInfoOverlay, TopLeftLinesAndShadowsFollowTheLineStep)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 200;
    overlay.Height = 150;
    overlay.SetTopLeftText("first\r\nsecond");
    const auto texts = OfKind(overlay.Draw(TFixedMeasurer(16), 0, 0), TRQOverlayPrimitive::pkText);
    // Two lines give four texts, since each one is drawn once as shadow and once in its own
    // colour.
    ASSERT_EQ(texts.size(), 4u);
    // Shadow pass first, in the shadow colour, one pixel down and right.
    EXPECT_EQ(texts[0].Coords.Top, 3);
    EXPECT_EQ(texts[0].Coords.Left, 3);
    EXPECT_EQ(texts[0].TextColor, clBlack);
    // One line step is 16 for the text, 2 for the gap and 1 for the shadow, 19 in all. The shadows
    // stand at 3 and 3 + 19 = 22, the texts at 2 and 21.
    EXPECT_EQ(texts[1].Coords.Top, 22);
    EXPECT_EQ(texts[2].Coords.Top, 2);
    EXPECT_EQ(texts[2].Coords.Left, 2);
    EXPECT_EQ(texts[2].TextColor, clWhite);
    EXPECT_EQ(texts[3].Coords.Top, 21);
    EXPECT_EQ(texts[3].Text, "second");
}

TEST(ImageInfoOverlay, NegativeShadowOffsetDropsTheShadowAndRightTextTouchesTheMargin)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 200;
    // A negative offset is held at 0, and with no offset the shadow pass is left out, so a single
    // text remains.
    overlay.SetShadowOffset(-3);
    EXPECT_EQ(overlay.GetShadowOffset(), 0);
    overlay.SetTopRightText("abc");
    const auto texts = OfKind(overlay.Draw(TFixedMeasurer(16), 0, 0), TRQOverlayPrimitive::pkText);
    ASSERT_EQ(texts.size(), 1u);
    // Three characters of 6 pixels are 18 wide. Without a shadow nothing else has to fit between
    // the text and the margin.
    EXPECT_EQ(texts[0].Coords.Left + 18, 200 - overlay.GetMarginRight());
}

TEST(ImageInfoOverlay, BottomLeftPlaceWithAnIcon)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 300;
    overlay.Height = 200;
    overlay.SetBottomLeftText("a\nb\nc");
    overlay.SetBottomLeftImages(Icons(1, 16));
    const auto drawing = overlay.Draw(TFixedMeasurer(16), 0, 0);
    const auto icons = OfKind(drawing, TRQOverlayPrimitive::pkIcon);
    ASSERT_EQ(icons.size(), 1u);
    // The icon stands on the bottom margin: 200 - 2 - 16 = 182.
    EXPECT_EQ(icons[0].Coords.Top, 200 - 2 - 16);
    EXPECT_EQ(icons[0].Coords.Left, 2);
    const auto texts = OfKind(drawing, TRQOverlayPrimitive::pkText);
    const int step = 16 + 2 + 1;
    // Text pass: the three lines after their three shadows.
    EXPECT_EQ(texts[3].Coords.Top, 200 - 2 + 2 - 3 * step - 18);
}

TEST(ImageInfoOverlay, DrawingAtAnOffsetMovesEverythingButTheSelection)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 100;
    overlay.Height = 100;
    overlay.SetShowBigRedCross(true);
    overlay.SetTopLeftText("x");
    const auto drawing = overlay.Draw(TFixedMeasurer(10), 40, 30);
    const auto lines = OfKind(drawing, TRQOverlayPrimitive::pkLine);
    ASSERT_EQ(lines.size(), 2u);
    // The diagonal runs over the overlay's size of 100 x 100, moved by the offset: from 40, 30 to
    // 140, 130.
    EXPECT_EQ(lines[0].Coords, (TRect{40, 30, 140, 130}));
    EXPECT_EQ(lines[0].PenColor, clRed);
    EXPECT_EQ(lines[0].PenWidth, 3);
    // The last text is the one in its own colour, at the margin of 2 plus the offset of 40.
    EXPECT_EQ(OfKind(drawing, TRQOverlayPrimitive::pkText).back().Coords.Left, 42);
    overlay.SetTextVisible(false);
    // Hiding the texts hides the red cross as well, so nothing at all is drawn.
    EXPECT_TRUE(overlay.Draw(TFixedMeasurer(10), 40, 30).empty());
}

TEST(ImageInfoOverlay, TargetMarkerIgnoresTheSamePointWithAnotherLine)
{
    TRQImageInfoOverlay overlay;
    int invalidations = 0;
    overlay.OnInvalidate = [&] { ++invalidations; };
    overlay.SetTargetMarkerVisible(true);
    overlay.SetTargetMarkerPosition(TRangePoint3D({10, 20, 0}, {0, 0, 50}, {5, 0, 60}));
    // One invalidation for making the marker visible and one for its new position.
    EXPECT_EQ(invalidations, 2);
    // The same x and y count as the same marker. The other depth and the other line are ignored,
    // nothing is drawn again, and the first line stays in force.
    overlay.SetTargetMarkerPosition(TRangePoint3D({10, 20, 7}, {1, 1, 1}, {1, 1, 1}));
    EXPECT_EQ(invalidations, 2);
    EXPECT_EQ(overlay.GetTargetMarkerPosition().RangeX[2], 50);
    const auto drawing = overlay.Draw(TFixedMeasurer(10), 0, 0);
    const auto frames = OfKind(drawing, TRQOverlayPrimitive::pkRect);
    ASSERT_EQ(frames.size(), 3u);
    // Right and bottom lie one past the last pixel: the inner frame reaches 1 pixel around 10, 20,
    // so it goes from 9 to 12, and the last one reaches 5, from 5 to 16.
    EXPECT_EQ(frames[0].Coords, (TRect{9, 19, 12, 22}));
    EXPECT_EQ(frames[2].Coords, (TRect{5, 15, 16, 26}));
    const auto lines = OfKind(drawing, TRQOverlayPrimitive::pkLine);
    ASSERT_EQ(lines.size(), 1u);
    // The line takes the first and the last entry of both ranges: it starts at x 0, y 5 and ends
    // at x 50, y 60.
    EXPECT_EQ(lines[0].Coords, (TRect{0, 5, 50, 60}));
}

TEST(ImageInfoOverlay, ForceVisibilityByHeightShrinksOnlyWhenNeeded)
{
    TRQImageInfoOverlay overlay;
    overlay.Height = 60;
    int invalidations = 0;
    overlay.OnInvalidate = [&] { ++invalidations; };
    // There are no texts yet, so the font height is not fitted, but the call still invalidates
    // once.
    overlay.ForceVisibilityByHeight(5);
    EXPECT_EQ(overlay.GetCornerInfoFont().Height, -13);
    EXPECT_EQ(invalidations, 1);
    overlay.SetTopLeftText("1\n2\n3");
    overlay.SetBottomRightText("4\n5");
    // (60 - 2 - 2 - 1 - 4 * 2) / 5 = 9
    overlay.ForceVisibilityByHeight(5);
    // The space left is 47, and the division by 5 drops the remainder, so the lines cannot grow
    // past the height.
    EXPECT_EQ(overlay.GetCornerInfoFont().Height, 9);
    overlay.ForceVisibilityByHeight(11);
    EXPECT_EQ(overlay.GetCornerInfoFont().Height, 9);
}

TEST(ImageInfoOverlay, AreaSelectionWithTheLeftButtonOnly)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 100;
    overlay.Height = 80;
    // Input can be passed on only when there is a control below to take it.
    overlay.HasDispatchTarget = true;
    std::vector<std::pair<TPoint, TPoint>> areas;
    overlay.OnAreaSelected = [&](void*, TPoint a, TPoint b) { areas.emplace_back(a, b); };
    // Outside selection mode the input passes on.
    EXPECT_TRUE(overlay.ButtonDown(mbLeft, 0, 5, 5));
    EXPECT_TRUE(overlay.MouseMove(0, 6, 6));
    overlay.SetSelectingArea(true);
    // In selection mode the right button is kept from the control below, yet it starts no
    // selection.
    EXPECT_FALSE(overlay.ButtonDown(mbRight, 0, 5, 5));
    EXPECT_FALSE(overlay.MouseMove(0, 50, 50));
    EXPECT_FALSE(overlay.ButtonUp(mbRight, 0, 50, 50));
    EXPECT_TRUE(areas.empty());
    // The start is pulled into the overlay, so x = -4 becomes 0.
    EXPECT_FALSE(overlay.ButtonDown(mbLeft, 0, -4, 10));
    EXPECT_TRUE(overlay.IsSelecting());
    overlay.MouseMove(0, 300, 20);
    // The end is held at the width, 100 itself included, although the mouse went to 300.
    EXPECT_EQ(overlay.GetSelectionEnd(), (TPoint{100, 20}));
    const auto rects = OfKind(overlay.Draw(TFixedMeasurer(10), 0, 0), TRQOverlayPrimitive::pkRect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].PenStyle, TRQPenStyle::psDot);
    // The release point counts as the end and is held to the overlay too: y = 200 becomes 80.
    overlay.ButtonUp(mbLeft, 0, 90, 200);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].first, (TPoint{0, 10}));
    EXPECT_EQ(areas[0].second, (TPoint{90, 80}));
    EXPECT_FALSE(overlay.IsSelecting());
    // After the release the start goes back to -1, -1, so that an old selection cannot be taken
    // for a running one.
    EXPECT_EQ(overlay.GetSelectionStart(), (TPoint{-1, -1}));
}

TEST(ImageInfoOverlay, OwnerCanKeepInputFromTheControlBelow)
{
    TRQImageInfoOverlay overlay;
    // The owner decides through the reference argument: here everything but the right button may
    // go on.
    overlay.OnButtonDown = [](void*, TMouseButton button, TShiftState, int, int, bool& dispatch) {
        dispatch = button != mbRight;
    };
    // The owner's consent alone is not enough: it agrees to the left button, but without a control
    // below the answer is still false.
    EXPECT_FALSE(overlay.ButtonDown(mbLeft, 0, 1, 1)); // no control below
    overlay.HasDispatchTarget = true;
    EXPECT_TRUE(overlay.ButtonDown(mbLeft, 0, 1, 1));
    EXPECT_FALSE(overlay.ButtonDown(mbRight, 0, 1, 1));
}

TEST(ImageInfoOverlay, DrawInfoReportsTopLeftTextsAndIcons)
{
    TRQImageInfoOverlay overlay;
    overlay.Width = 200;
    overlay.Height = 200;
    overlay.SetTopLeftText("a\nb\nc");
    overlay.SetTopRightText("right");
    overlay.SetTopLeftImages(Icons(2, 12));
    std::vector<std::string> texts;
    std::vector<TPoint> textPositions, iconPositions;
    TRQIconList icons;
    overlay.GetOverlayDrawInfo(TFixedMeasurer(16), texts, textPositions, iconPositions, icons);
    // The text at the top right is left out; the report covers the top left corner alone.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(textPositions.size(), 3u);
    // The texts start below the icon row, which is 12 high with a gap of 2, so at 2 + 14 = 16.
    EXPECT_EQ(textPositions[0], (TPoint{2, 2 + 14}));
    ASSERT_EQ(iconPositions.size(), 2u);
    // Icons stand side by side, each one 12 + 2 = 14 pixels further to the right.
    EXPECT_EQ(iconPositions[1], (TPoint{2 + 14, 2}));
    EXPECT_EQ(icons.Count(), 2);
}

TEST(ImageInfoOverlay, TextsSplitAndJoinByLines)
{
    TRQImageInfoOverlay overlay;
    // Both kinds of line end split the text, and it is joined again with "\r\n" throughout.
    overlay.SetCenterText("one\ntwo\r\nthree");
    EXPECT_EQ(overlay.GetLines(opCenter).size(), 3u);
    EXPECT_EQ(overlay.GetCenterText(), "one\r\ntwo\r\nthree");
    overlay.AddLineTopLeft("x");
    overlay.Clear();
    EXPECT_TRUE(overlay.GetTopLeftText().empty());
    EXPECT_TRUE(overlay.GetCenterText().empty());
    // Points are held to the overlay's area: -5 becomes 0, and 500 becomes 100, the height of an
    // overlay whose size was not set.
    EXPECT_EQ(overlay.ForcePointToClientArea(TPoint{-5, 500}), (TPoint{0, 100}));
}

#include "support/qt/QtTestSupport.h"
#include "view/qt/InfoOverlayLayer.h"

TEST(ImageInfoOverlay, MeasuredLineHeightsDriveTheLayout)
{
    qttest::EnsureQtApplication();
    // Whatever font the system falls back to, the rows follow its height.
    TRQQtTextMeasurer measurer;
    TRQImageInfoOverlay overlay;
    overlay.Width = 300;
    overlay.Height = 200;
    overlay.SetTopLeftText("one\ntwo\nthree");
    // The height of the system's font is measured first and used in the expected positions, so the
    // test holds for whatever font is installed.
    const int th = measurer.TextHeight(overlay.GetCornerInfoFont(), "X");
    ASSERT_GT(th, 0);
    std::vector<std::string> texts;
    std::vector<TPoint> positions, icons;
    TRQIconList list;
    overlay.GetOverlayDrawInfo(measurer, texts, positions, icons, list);
    ASSERT_EQ(positions.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(positions[static_cast<std::size_t>(i)].Y, 2 + i * (th + 2 + 1));
    // Right-aligned lines end at the margin, shadow included.
    overlay.SetTopRightText("right");
    // The white text is picked out, since the shadow pass delivers the same text one pixel further
    // to the right.
    for (const auto& p : overlay.Draw(measurer, 0, 0))
        if (p.Kind == TRQOverlayPrimitive::pkText && p.Place == opTopRight && p.TextColor == clWhite) {
            // The added 1 is the room for the shadow: text and shadow together end at the margin,
            // 300 - 2.
            EXPECT_EQ(p.Coords.Left + measurer.TextWidth(p.Font, "right") + 1, 300 - 2);
        }
    // Shrinking the corner font to the available height.
    overlay.Height = 20;
    overlay.ForceVisibilityByHeight(4);
    // Font heights can be negative, as the default of the corner font is, so the size is compared
    // without its sign.
    EXPECT_LE(std::abs(overlay.GetCornerInfoFont().Height), 4);
}

#include <QFontMetrics>

namespace {

// The measurer keeps the widths and heights it measured: asked again, in any
// order, it gives what the font's metrics give, per name, size and weight
// (the colour does not count).
TEST(ImageInfoOverlay, KeptMeasuresEqualTheFontsMetrics)
{
    qttest::EnsureQtApplication();
    TRQQtTextMeasurer measurer;
    TRQFont plain;
    plain.Bold = false;
    plain.Height = -11;
    TRQFont bold = plain;
    bold.Bold = true;
    TRQFont large = plain;
    large.Height = 24;
    TRQFont coloured = plain;
    coloured.Color = clBlack;
    // The last font differs from the first in its colour alone, so both must measure alike.
    const TRQFont fonts[] = {plain, bold, large, coloured};
    const std::string texts[] = {"", "W", "2024-01-01", "Intraoral image, 640 x 480", "iii"};
    // By the second round every font and text has been measured before, with others in between, so
    // a width kept under the wrong font or text would show.
    for (int round = 0; round < 2; ++round) {
        for (const TRQFont& font : fonts) {
            // Metrics made afresh from the font give the expected values without going through
            // what the measurer keeps.
            const QFontMetrics metrics(TRQQtTextMeasurer::ToQFont(font));
            EXPECT_EQ(measurer.TextHeight(font, "X"), metrics.height());
            for (const std::string& text : texts) {
                SCOPED_TRACE(text);
                EXPECT_EQ(measurer.TextWidth(font, text), metrics.horizontalAdvance(QString::fromStdString(text)));
            }
        }
    }
    // Different sizes measure differently: the kept widths are per font.
    EXPECT_LT(measurer.TextWidth(plain, "Intraoral image"), measurer.TextWidth(large, "Intraoral image"));
}

} // namespace

#include <QImage>
#include <QPainter>

namespace {

// The layer painted into a control surface's buffer: what the overlay shows
// lands there as a painter on the same pixels, moved to the control's place
// and clipped to the canvas, draws it; an overlay that shows nothing leaves
// every pixel as it was.
TEST(ImageInfoOverlay, LayerPaintsWhatTheOverlayDrawsAndNothingElse)
{
    qttest::EnsureQtApplication();
    // Draws tells whether a pixel may change. Hidden texts suppress the cross too, so the second
    // case must leave the buffer as it was.
    struct TCase {
        const char* Name;
        bool Text;
        bool Cross;
        bool Visible;
        bool Draws;
    };
    const TCase cases[] = {
        {"nothing to show", false, false, true, false},
        {"texts hidden", true, true, false, false},
        {"a corner text", true, false, true, true},
        {"a red cross alone", false, true, true, true},
        {"text and cross", true, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRQInfoOverlayLayer layer;
        // The layer lies inside the 140 x 110 buffer with a border around it, so painting at a
        // wrong place would be seen.
        layer.SetBounds(7, 5, 120, 90);
        TRQImageInfoOverlay& info = layer.Overlay();
        if (c.Text)
            info.SetTopLeftText("Slot 4\n2024-05-06");
        info.SetShowBigRedCross(c.Cross);
        info.SetTextVisible(c.Visible);
        TRQPixelBuffer painted(140, 110);
        painted.Fill(0xFF406080u);
        TRQPixelBuffer expected = painted;
        const TRQPixelBuffer before = painted;
        // A clip that cuts the control's room, in buffer coordinates.
        const TRect clip{10, 8, 100, 80};
        // The clip cuts into the layer on all four sides: in the layer's own coordinates it runs
        // from 3, 3 to 93, 75.
        TRQCanvas canvas(painted, layer.GetLeft(), layer.GetTop(), clip);
        layer.Paint(canvas);
        {
            // The image uses the buffer's memory directly and makes no copy, so what the painter
            // draws lands in the expected buffer.
            QImage image(reinterpret_cast<uchar*>(expected.Bits()), expected.Width(), expected.Height(),
                         expected.Width() * 4, QImage::Format_RGB32);
            // The painter lives in a block of its own, so it has finished before the pixels are
            // compared, and it is destroyed before the image it paints on.
            QPainter painter(&image);
            const TRect inControl = canvas.ClipRect();
            // Moved before the clip is set, because Qt reads a clip rectangle in the coordinates
            // in force at that moment and this one is relative to the control.
            painter.translate(layer.GetLeft(), layer.GetTop());
            painter.setClipRect(QRect(inControl.Left, inControl.Top, inControl.Width(), inControl.Height()));
            layer.DrawTo(painter, 0, 0);
        }
        int changed = 0;
        int differing = 0;
        for (int y = 0; y < painted.Height(); ++y)
            for (int x = 0; x < painted.Width(); ++x) {
                // Each comparison adds 0 or 1, so the sums are numbers of pixels. They run over
                // the whole buffer, including what lies outside the clip.
                changed += painted.Pixel(x, y) != before.Pixel(x, y);
                differing += painted.Pixel(x, y) != expected.Pixel(x, y);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(changed > 0, c.Draws) << changed << " pixels changed";
    }
}

} // namespace
