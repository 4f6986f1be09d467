// Painting of the slice matrix panel, checked by pixels offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "filtrix/Lut.h"

#include <cmath>
#include <vector>

#include "controls/BitmapOperations.h"
#include "image/Image.h"
#include "matrix/qt/ImageCell.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "support/qt/QtTestSupport.h"

namespace {

// A grey image whose pixel (x, y) is f(x, y).
template <class F> CSafePtr<CImage> MakeImage(int w, int h, int bits, F f)
{
    // Depths above 8 bits are stored as two bytes per pixel, so 12-bit data is written through the
    // unsigned short branch below.
    const unsigned bpp = bits > 8 ? 2 : 1;
    CSafePtr<CImage> image(new CImage(unsigned(w), unsigned(h), unsigned(bits), bpp, CImage::TypeGrey));
    // Set as a plain field, not through SetOrientation: it only declares how the rows written
    // below are to be read, with x running right and y down, and there are no pixels to turn yet.
    image->orientation = 7;
    unsigned char* data = image->GetFrameBuffer(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The result is narrowed by a cast, so f must stay within the depth: 300 in an 8-bit
            // image would be stored as 44.
            const int v = f(x, y);
            if (bpp == 1)
                data[y * w + x] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<unsigned short*>(data)[y * w + x] = static_cast<unsigned short>(v);
        }
    return image;
}

// qGray weights red, green and blue, but for a pixel whose channels are equal it returns just that
// value, so thresholds read as grey levels 0 to 255.
int Grey(const QImage& shot, int x, int y) { return qGray(shot.pixel(x, y)); }

struct PanelFixture : ::testing::Test
{
    // A QWidget can't be constructed without a QApplication. gtest builds the fixture before each
    // test body, so the panels declared there find one.
    PanelFixture() { qttest::EnsureQtApplication(); }
};


TEST_F(PanelFixture, EightBitImagePaintsThroughItsLutNotBlack)
{
    // A left-dark, right-bright 8-bit slice: the painted cell follows it.
    TZQMImageMatrixPanel panel;
    panel.resize(100, 100);
    panel.SetMatrixSize(1, 1);
    ASSERT_TRUE(panel.SetImages({MakeImage(64, 64, 8, [](int x, int) { return x < 32 ? 10 : 250; })}));
    const QImage shot = qttest::GrabImage(&panel);
    // The step at x = 32 of 64 falls in the middle of the cell. Probes at 80 and 20 keep well away
    // from it, so smoothing at the edge can't affect them.
    EXPECT_GT(Grey(shot, 80, 50), 200);
    EXPECT_LT(Grey(shot, 20, 50), 60);
}

TEST_F(PanelFixture, SixteenBitImagePaints)
{
    TZQMImageMatrixPanel panel;
    panel.resize(100, 100);
    panel.SetMatrixSize(1, 1);
    ASSERT_TRUE(panel.SetImages({MakeImage(64, 64, 12, [](int x, int) { return x < 32 ? 100 : 4000; })}));
    const QImage shot = qttest::GrabImage(&panel);
    // Only the gap is checked, as the window decides the absolute levels. Low bytes painted as
    // they are would give 160 for 4000 and 100 for 100, a gap of 60, which fails.
    EXPECT_GT(Grey(shot, 80, 50), Grey(shot, 20, 50) + 100);
}

TEST_F(PanelFixture, EmptyCellPaintsFrameOfItsImageRect)
{
    TZQMImageMatrixPanel panel;
    panel.resize(200, 100);
    panel.SetMatrixSize(2, 1);
    panel.SetCellBorderWidth(4);
    // A null pointer is accepted as an entry and still takes up cell 0, so the real image lands in
    // cell 1.
    ASSERT_TRUE(panel.SetImages({CSafePtr<CImage>(), MakeImage(50, 50, 8, [](int, int) { return 128; })}));
    const QImage shot = qttest::GrabImage(&panel);
    // Cell 0 (100 x 100, border 4, 50 x 50 default ratio): rectangle 92 x 92 at (4, 4).
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {4, 50}), Qt::white));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {50, 4}), Qt::white));
    // Black in the middle shows that the rectangle is outlined and not filled; the next probe, at
    // x = 2, lies in the 4-pixel border outside it.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {50, 50}), Qt::black));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {2, 50}), Qt::black));
}

TEST_F(PanelFixture, SelectionFrameAroundImageRect)
{
    TZQMImageMatrixPanel panel;
    panel.resize(200, 100);
    panel.SetMatrixSize(2, 1);
    panel.SetCellBorderWidth(4);
    panel.SetSelectionBorderColor(Qt::red);
    ASSERT_TRUE(panel.SetImages({MakeImage(64, 64, 8, [](int, int) { return 128; }),
                                 MakeImage(64, 64, 8, [](int, int) { return 128; })}));
    panel.SetSelected(1, true);
    const QImage shot = qttest::GrabImage(&panel);
    // Cell 1 starts at x = 100; image rect (4, 4)-(97, 97): the 4-pixel pen
    // straddles the outline from 2 to 6.
    const int redOnFrame = qttest::CountPixels(shot, QRect(100, 2, 100, 4), Qt::red, 10);
    // The strip covers the top edge of the frame. A single full row of the outline, 4 to 97,
    // already has 94 pixels, so the limit holds without counting on the exact pen coverage.
    EXPECT_GT(redOnFrame, 80);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(0, 0, 100, 100), Qt::red, 10), 0); // cell 0 not selected
    EXPECT_FALSE(qttest::SameColor(qttest::ColorAt(shot, {150, 50}), Qt::red, 10));
}

TEST_F(PanelFixture, TargetMarkerOnItsSliceOnly)
{
    TZQMImageMatrixPanel panel;
    panel.resize(200, 100);
    panel.SetMatrixSize(2, 1);
    ASSERT_TRUE(panel.SetImages({MakeImage(100, 100, 8, [](int, int) { return 0; }),
                                 MakeImage(100, 100, 8, [](int, int) { return 0; })}));
    // The third coordinate picks slice 1. Pixel (50, 50) is the middle of a 100 x 100 slice, hence
    // the marker is expected at the middle of cell 1. Both slices are all zero, so blue can only
    // come from the marker.
    panel.SetActiveLocation(TRangePoint3D({50, 50, 1}, {-1, -1, -1}, {-1, -1, -1}));
    const QImage shot = qttest::GrabImage(&panel);
    // Cell 1: circles around its centre (150, 50), nothing in cell 0.
    EXPECT_GT(qttest::CountPixels(shot, QRect(140, 40, 21, 21), Qt::blue, 60), 10);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(0, 0, 100, 100), Qt::blue, 60), 0);
}

TEST_F(PanelFixture, EachCellPaintsWithItsOwnLutUnlessCommon)
{
    // A dim slice (0 .. 100) and a bright one (0 .. 4000) of a 12-bit series.
    auto dim = MakeImage(64, 64, 12, [](int x, int) { return x < 32 ? 0 : 100; });
    auto bright = MakeImage(64, 64, 12, [](int x, int) { return x < 32 ? 0 : 4000; });
    // The common LUT is left at its default here. A second panel is used for the other mode, so
    // neither result depends on switching a panel that already holds images.
    TZQMImageMatrixPanel own;
    own.resize(200, 100);
    own.SetMatrixSize(2, 1);
    ASSERT_TRUE(own.SetImages({dim, bright}));
    const QImage a = qttest::GrabImage(&own);
    // Each slice windowed over its own pixels: both right halves bright.
    EXPECT_GT(Grey(a, 80, 50), 150);
    EXPECT_GT(Grey(a, 180, 50), 150);

    TZQMImageMatrixPanel common;
    common.resize(200, 100);
    common.SetMatrixSize(2, 1);
    common.SetCommonLutForAllImages(true);
    ASSERT_TRUE(common.SetImages({dim, bright}));
    // With a linear window over 0 to 4000, the dim slice's 100 would come out near 6 of 255, far
    // below the bright slice's right half.
    const QImage b = qttest::GrabImage(&common);
    // One LUT over the whole series: the dim slice stays dim.
    EXPECT_LT(Grey(b, 80, 50), Grey(b, 180, 50) - 100);
}

TEST_F(PanelFixture, SliceOutsideAcceptableRangeShowsNoImage)
{
    auto image = MakeImage(64, 64, 8, [](int, int) { return 250; });
    image->SetInfoXmlText("<image><image_processing><reco_slice><slice_in_acceptable_range>0"
                          "</slice_in_acceptable_range></reco_slice></image_processing></image>");
    // Precondition for the paint check: the XML must really be read as out of range, otherwise the
    // panel would have no reason to leave the image out.
    ASSERT_FALSE(ZQMSliceInAcceptableRange(image));
    TZQMImageMatrixPanel panel;
    panel.resize(100, 100);
    panel.SetMatrixSize(1, 1);
    ASSERT_TRUE(panel.SetImages({image}));
    const QImage shot = qttest::GrabImage(&panel);
    EXPECT_TRUE(qttest::IsUniform(shot, QRect(0, 0, 100, 100)));
}

TEST_F(PanelFixture, OrientedDataPaintsAsShownAndStaysStored)
{
    // The same picture held in another orientation paints the same pixels,
    // and the shared stored image keeps its data and orientation.
    auto shown = MakeImage(40, 20, 8, [](int x, int y) { return (x < 10 ? 250 : 0) + (y < 5 ? 0 : 3); });
    // These are all the orientations from 0 to 6; 7 is the one the picture already has. Its bright
    // left quarter and the step of 3 at y = 5 make it uneven in both directions, so a wrong flip
    // or turn changes the pixels.
    for (unsigned orientation : {0u, 1u, 2u, 3u, 4u, 5u, 6u})
    {
        // Cloned on every pass, because SetOrientation works on the image itself and the reference
        // picture must stay in orientation 7.
        CSafePtr<CImage> stored = shown->Clone();
        stored->SetOrientation(orientation);
        const unsigned heldOrientation = stored->orientation;
        ASSERT_EQ(heldOrientation, orientation);
        // A byte copy taken before painting. The panel is handed the shared image, so turning it
        // in place would also change it for every other holder.
        std::vector<unsigned char> before(stored->GetFrameBuffer(0), stored->GetFrameBuffer(0) + stored->frameSize);

        TZQMImageMatrixPanel a, b;
        for (TZQMImageMatrixPanel* p : {&a, &b})
        {
            p->resize(80, 40);
            p->SetMatrixSize(1, 1);
        }
        ASSERT_TRUE(a.SetImages({shown}));
        ASSERT_TRUE(b.SetImages({stored}));
        const QImage sa = qttest::GrabImage(&a);
        const QImage sb = qttest::GrabImage(&b);
        EXPECT_EQ(sa, sb) << "orientation " << orientation;
        EXPECT_EQ(stored->orientation, heldOrientation);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), stored->GetFrameBuffer(0)));
    }
}

TEST_F(PanelFixture, ClickSelectsAndReportsTheCell)
{
    TZQMImageMatrixPanel panel;
    panel.resize(200, 100);
    panel.SetMatrixSize(2, 1);
    ASSERT_TRUE(panel.SetImages({MakeImage(8, 8, 8, [](int, int) { return 1; }),
                                 MakeImage(8, 8, 8, [](int, int) { return 1; })}));
    std::vector<int> pressed;
    panel.OnCellMouseDown = [&](int index, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        pressed.push_back(index);
    };
    // Cell 0 is selected first so that the click has something to clear: a plain left click has to
    // replace the selection, not add to it.
    panel.SetSelected(0, true);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 50), QPointF(150, 50), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the callback has run when it returns and the checks can
    // follow without an event loop. Comparing the whole vector also rules out a second report.
    QApplication::sendEvent(&panel, &press);
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_TRUE(panel.GetSelected(1));
    EXPECT_FALSE(panel.GetSelected(0));
}

TEST_F(PanelFixture, MakePaintLutKeepsEightBitRange)
{
    CSafePtr<CLut> lut(new CLut);
    lut->First = 0;
    lut->Last = 255;
    // EnsureCapacity takes no argument, so First and Last must be set before it, and Table may be
    // written only after it.
    lut->EnsureCapacity();
    for (int i = 0; i < 256; ++i)
        lut->Table[i] = uint32_t(i);
    lut->MaxValue = 255;
    CSafePtr<CLut> paint = ZQMMakePaintLut(lut);
    EXPECT_EQ(paint->Table[255], 255u);
    EXPECT_EQ(paint->Table[128], 128u);

    CSafePtr<CLut> wide(new CLut);
    wide->First = 0;
    wide->Last = 1;
    wide->EnsureCapacity();
    wide->Table[0] = 0;
    wide->Table[1] = 65535;
    wide->MaxValue = 65535;
    // The top of a 16-bit output range has to arrive at 255, the top of the 8-bit grey the cells
    // are painted in.
    EXPECT_EQ(ZQMMakePaintLut(wide)->Table[1], 255u);
}

// Noise that any change of the scaling's arithmetic shows in.
int Noise(int x, int y, int salt)
{
    // The arithmetic is unsigned so that overflow wraps in a defined way. The value depends only
    // on x, y and salt, so a failing picture can be reproduced exactly.
    unsigned v = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(salt) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    // Keeps the low 12 bits, 0 to 4095, which fits a 12-bit image as it is; 8-bit callers must
    // mask further.
    return int(v & 4095);
}

// What a cell shows of its slice: the slice through the panel's LUT as 8-bit
// grey, in orientation 7, smoothly scaled into the image rectangle.
QImage ExpectedCellPicture(TZQMImageMatrixPanel& panel, int index)
{
    std::vector<CSafePtr<CLut>> luts;
    bool inverted = false;
    panel.GetLuts(luts, inverted);
    // The list is indexed by slice, not by position on the page; at() throws if the panel has no
    // LUT for that slice.
    const CSafePtr<CLut> lut = ZQMMakePaintLut(luts.at(std::size_t(index)));
    const CSafePtr<CImage> image = panel.GetCellImage(index);
    // GetCellImage gives the image the panel works with, so a clone is turned instead, leaving the
    // panel under test untouched.
    CSafePtr<CImage> upright = image->Clone();
    upright->SetOrientation(7);
    const TRect whole{0, 0, int(upright->width), int(upright->height)};
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rows = ImageWithLutRows(*upright, *lut, whole, inverted, whole, w, h);
    // This QImage only refers to the bytes in rows, which must outlive it. The stride w is passed
    // because QImage otherwise assumes rows aligned to 4 bytes: a width of 61 would be read as 64.
    const QImage grey(rows.data(), w, h, w, QImage::Format_Grayscale8);
    const TZQMRect r = panel.Model().Cell(index).Geometry.ImageRect();
    // The pixels start out uninitialised; that is fine because drawImage below covers the whole
    // rectangle with opaque grey.
    QImage picture(r.Width(), r.Height(), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), grey, grey.rect());
    painter.end();
    // QImage equality also compares the format, so the result is converted to the one the grabbed
    // picture is compared in.
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage ShownCellPicture(const QImage& shot, TZQMImageMatrixPanel& panel, int index)
{
    const TZQMCellState& cell = panel.Model().Cell(index);
    const TZQMRect r = cell.Geometry.ImageRect();
    // ImageRect is relative to its cell, so the cell's own corner is added: a rectangle at 4 in a
    // cell starting at 100 is cut out at 104.
    return shot.copy(cell.Bounds.Left + r.Left, cell.Bounds.Top + r.Top, r.Width(), r.Height());
}

TEST_F(PanelFixture, CellPictureIsTheSmoothlyScaledGreySlice)
{
    // One 150 x 150 cell; the image rectangle's width first, then slices
    // that it enlarges, reduces a little, reduces by exactly half, by just
    // over half and by a third, square and not, stored upright and turned.
    auto panelFor = [](TZQMImageMatrixPanel& panel, CSafePtr<CImage> image) {
        panel.resize(150, 150);
        panel.SetCellBorderWidth(4);
        panel.SetMatrixSize(1, 1);
        return panel.SetImages({image});
    };
    int side = 0;
    {
        TZQMImageMatrixPanel probe;
        ASSERT_TRUE(panelFor(probe, MakeImage(100, 100, 12, [](int, int) { return 0; })));
        // The slice sizes are derived from this measured width, so ratios such as exactly one half
        // stay exact if the cell geometry changes. The check below keeps 61 an enlargement.
        side = probe.Model().Cell(0).Geometry.ImageRect().Width();
        ASSERT_GT(side, 100);
    }
    struct Case
    {
        int width, height;
        unsigned orientation;
        int bits;
        bool inverted;
    };
    const Case cases[] = {
        {61, 61, 7, 12, false},
        {side + 37, side + 37, 7, 12, false},
        {2 * side, 2 * side, 7, 12, false},
        {2 * side + 1, 2 * side + 1, 7, 12, false},
        {3 * side, 3 * side, 7, 12, false},
        {2 * side, side + 20, 7, 12, false},
        {side + 20, 3 * side, 7, 12, false},
        {side + 37, side + 37, 7, 8, false},
        {2 * side + 1, 2 * side + 1, 7, 8, false},
        {side + 37, side + 37, 7, 12, true},
        {2 * side, 2 * side, 7, 12, true},
        {side + 37, side + 37, 7, 8, true},
        {3 * side, 3 * side, 7, 12, true},
        {side + 37, side + 37, 5, 12, false},
        {side + 37, side + 20, 1, 12, false},
        {2 * side + 1, 2 * side + 1, 2, 12, false},
    };
    int salt = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " orientation " << c.orientation << ", "
                                        << c.bits << " bits" << (c.inverted ? ", inverted" : ""));
        // Doubles as a bit mask, 255 for 8 bits and 4095 for 12, cutting the noise to the depth of
        // the image.
        const int top = (1 << c.bits) - 1;
        CSafePtr<CImage> image =
            MakeImage(c.width, c.height, c.bits, [&](int x, int y) { return Noise(x, y, salt) & top; });
        // The lambda captures salt by reference, but MakeImage has finished calling it by now, so
        // the increment only affects the next case.
        ++salt;
        if (c.inverted)
            image->SetInfoXmlText("<image><image_processing><image_element><Attribute name=\"image_inverted\">1"
                                  "</Attribute></image_element></image_processing></image>");
        if (c.orientation != 7)
            image->SetOrientation(c.orientation);
        TZQMImageMatrixPanel panel;
        ASSERT_TRUE(panelFor(panel, image));
        const QImage shot = qttest::GrabImage(&panel);
        std::vector<CSafePtr<CLut>> luts;
        bool inverted = false;
        panel.GetLuts(luts, inverted);
        ASSERT_EQ(inverted, c.inverted);
        const QImage expected = ExpectedCellPicture(panel, 0);
        // A flat picture would look the same under any scaling, and the exact comparison below
        // would then prove nothing.
        ASSERT_FALSE(qttest::IsUniform(expected, expected.rect()));
        EXPECT_EQ(ShownCellPicture(shot, panel, 0), expected);
    }
}

TEST_F(PanelFixture, ScrollStepsPaintWhatAFreshPanelPaints)
{
    // A 3 x 3 page over 24 noisy 12-bit slices with the common LUT, stepped
    // one slice at a time forth and back and then moved by whole pages: after
    // each move every pixel is the one a panel opened at that position
    // paints, and each cell holds its own slice.
    std::vector<CSafePtr<CImage>> volume;
    for (int z = 0; z < 24; ++z)
        volume.push_back(MakeImage(300, 300, 12, [z](int x, int y) { return Noise(x, y, z); }));
    auto setUp = [&](TZQMImageMatrixPanel& panel) {
        panel.resize(600, 600);
        panel.SetCellBorderWidth(4);
        panel.SetMatrixSize(3, 3);
        panel.SetCommonLutForAllImages(true);
        return panel.SetImages(volume);
    };
    TZQMImageMatrixPanel scrolled;
    ASSERT_TRUE(setUp(scrolled));
    // The picture is dropped on purpose: painting position 0 once gives the first step an already
    // painted page to move on from.
    qttest::GrabImage(&scrolled);
    std::vector<int> positions;
    for (int p = 1; p <= 15; ++p)
        positions.push_back(p);
    for (int p = 14; p >= 0; --p)
        positions.push_back(p);
    // Starting from 0, the jumps to 9, 0 and 15 and back to 6 replace all nine cells; the last
    // one, 6 to 7, is a single step again. Position 15 is the last full page, as 24 - 9 = 15.
    for (int p : {9, 0, 15, 6, 7})
        positions.push_back(p);
    for (int position : positions)
    {
        SCOPED_TRACE(testing::Message() << "position " << position);
        ASSERT_TRUE(scrolled.SetPosition(position));
        const QImage shot = qttest::GrabImage(&scrolled);
        TZQMImageMatrixPanel fresh;
        ASSERT_TRUE(setUp(fresh));
        ASSERT_TRUE(fresh.SetPosition(position));
        EXPECT_EQ(shot, qttest::GrabImage(&fresh));
        // First, middle and last cell, checked against an independently built picture, so an error
        // that both panels share is noticed too.
        for (int index : {position, position + 4, position + 8})
            EXPECT_EQ(ShownCellPicture(shot, scrolled, index), ExpectedCellPicture(scrolled, index))
                << "slice " << index;
    }
    // A new contrast on the common LUT, then one more step: every cell
    // paints with the new LUT.
    for (int position : {7, 8})
    {
        SCOPED_TRACE(testing::Message() << "new contrast, position " << position);
        // The loop above ended at 7, so the first pass changes only the LUT and the second scrolls
        // by one with it in place. UpdateCellLuts has to follow SetContrast to bring the change to
        // the cells.
        scrolled.SharedGenerator().SetContrast(60);
        scrolled.UpdateCellLuts(true);
        ASSERT_TRUE(scrolled.SetPosition(position));
        const QImage shot = qttest::GrabImage(&scrolled);
        TZQMImageMatrixPanel fresh;
        ASSERT_TRUE(setUp(fresh));
        fresh.SharedGenerator().SetContrast(60);
        fresh.UpdateCellLuts(true);
        ASSERT_TRUE(fresh.SetPosition(position));
        const QImage expected = qttest::GrabImage(&fresh);
        EXPECT_EQ(shot, expected);
        EXPECT_EQ(ShownCellPicture(shot, scrolled, position + 4), ExpectedCellPicture(scrolled, position + 4));
    }
}

TEST_F(PanelFixture, ScreenshotOfThreeByThreePage)
{
    // A generated 64-slice volume: a bright ball whose cross-section grows
    // and shrinks through the slices, over a soft background.
    std::vector<CSafePtr<CImage>> volume;
    for (int z = 0; z < 64; ++z)
        volume.push_back(MakeImage(128, 128, 12, [z](int x, int y) {
            // Slice distance counts double, so the ball of radius 50 around slice 32 appears in
            // slices 8 to 56.
            const double dx = x - 64, dy = y - 64, dz = (z - 32) * 2.0;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The ball falls from 3000 at its centre to just above 2000 at its rim, while the
            // background runs from 300 to 808, so the two never overlap and all values fit 12
            // bits.
            return int(r < 50 ? 3000 - r * 20 : 300 + (x + y) * 2);
        }));
    TZQMImageMatrixPanel panel;
    panel.resize(600, 600);
    panel.SetSpacing(2);
    panel.SetCellBorderWidth(4);
    panel.SetSelectionBorderColor(QColor(0, 120, 255));
    panel.SetMatrixSize(3, 3);
    panel.SetCommonLutForAllImages(true);
    ASSERT_TRUE(panel.SetImages(volume));
    ASSERT_TRUE(panel.SetPosition(27));
    // Selection goes by slice index: with 27 in the first cell, 31 is the fifth and so the centre
    // one.
    panel.SetSelected(31, true);
    panel.SetActiveLocation(TRangePoint3D({64, 64, 32}, {20, -1, 100}, {64, -1, 64}));
    EXPECT_EQ(panel.Model().FirstVisible(), 27);
    EXPECT_EQ(panel.Model().LastVisible(), 35);
    // The brightness probe at (100, 100) falls near the middle of the first cell, slice 27. There
    // dz is -10 and r about 10, giving a value of about 2800, well inside the ball.
    const QImage shot = qttest::GrabImage(&panel);
    qttest::SaveScreenshot(shot, "matrix_panel_3x3");
    // Centre cell (slice 31) is selected: its frame colour is present there.
    const QRect centre(200, 200, 200, 200);
    EXPECT_GT(qttest::CountPixels(shot, centre, QColor(0, 120, 255), 20), 100);
    // The ball is bright in the middle slices.
    EXPECT_GT(Grey(shot, 100, 100), 150);
}

}  // namespace
