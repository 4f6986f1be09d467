/*
 * Checks the pixel and widget helpers by building small images in memory whose pixel values follow
 * a known rule, running one helper on them and comparing sizes and bytes with values worked out
 * from that rule. The BitmapOperations tests need no Qt application, since they work on byte
 * vectors, rectangles and image objects, whereas the Qt-based tests first ensure that an
 * application exists. The lookup tests share one row convention: returned rows run top to bottom,
 * but a reduced picture picks its source rows counting from the bottom. The last test drives a
 * live widget with mouse events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "controls/BitmapOperations.h"
#include "controls/qt/BitmapHelpers.h"
#include "controls/qt/RQMovableWinControl.h"
#include "filtrix/Lut.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Maps each 8-bit value to itself, so a test that uses it sees source pixels unchanged in the
// output. First and Last are set before EnsureCapacity, and Table is filled only after it; entries
// are indexed from First, which is 0 here.
CSafePtr<CLut> IdentityLut8()
{
    CSafePtr<CLut> lut(new CLut());
    lut->First = 0;
    lut->Last = 255;
    lut->EnsureCapacity();
    for (int i = 0; i < 256; ++i) lut->Table[i] = static_cast<std::uint32_t>(i);
    lut->ClampValue = 255;
    return lut;
}

} // namespace

TEST(BitmapOperations, GreyBitmapInfoBlock)
{
    int size = 0;
    const std::vector<std::uint8_t> b = CreateGrayscaleBitmapInfo(size, 300, 200);
    // 40 header bytes plus 256 palette entries of 4 bytes give 1064.
    EXPECT_EQ(size, 1064);
    ASSERT_EQ(b.size(), 1064u);
    EXPECT_EQ(b[0], 40);
    // The width is little-endian: 300 is stored as 44 and 1, and 44 + 1 * 256 = 300.
    EXPECT_EQ(b[4] | (b[5] << 8), 300);
    EXPECT_EQ(b[8] | (b[9] << 8), 200);
    EXPECT_EQ(b[14], 8);
    EXPECT_EQ(b[32] | (b[33] << 8), 256);
    // Palette entry 77 starts at byte 40 + 4 * 77 = 348. Its colour bytes repeat the index, which
    // makes the entry grey, and its fourth byte stays 0.
    EXPECT_EQ(b[40 + 4 * 77], 77);
    EXPECT_EQ(b[42 + 4 * 77], 77);
    EXPECT_EQ(b[43 + 4 * 77], 0);
}

TEST(BitmapOperations, PixelAverage)
{
    double mean = -1;
    EXPECT_FALSE(GetImagePixelAverage(mean, CSafePtr<CImage>()));
    // A failed call must leave the caller's value as it was, hence the start value of -1, which no
    // average of unsigned pixels can give.
    EXPECT_EQ(mean, -1);
    CSafePtr<CImage> image(new CImage(4, 2, 16, 2, 1));
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint16_t>(i < 4 ? 100 : 300);
    ASSERT_TRUE(GetImagePixelAverage(mean, image));
    // Four pixels of 100 and four of 300: (400 + 1200) / 8 = 200.
    EXPECT_DOUBLE_EQ(mean, 200.0);
}

// With the aspect kept, the smaller scale wins and the picture is centred in the spare direction.
// 400x200 in 300x300 scales by 0.75 to 300x150, leaving 75 above and below, so it spans 75 to 225.
// Without it, the whole 300x300 area is filled.
TEST(BitmapOperations, LutTargetKeepsAspect)
{
    EXPECT_EQ(ImageWithLutTarget(0, 0, 400, 200, 300, 300, true), (TRect{0, 75, 300, 225}));
    EXPECT_EQ(ImageWithLutTarget(10, 10, 200, 400, 300, 300, true), (TRect{85, 10, 235, 310}));
    EXPECT_EQ(ImageWithLutTarget(5, 6, 40, 20, 40, 20, true), (TRect{5, 6, 45, 26}));
    EXPECT_EQ(ImageWithLutTarget(0, 0, 400, 200, 300, 300, false), (TRect{0, 0, 300, 300}));
}

TEST(BitmapOperations, LutRowsClipTheSourceAndReduce)
{
    // Each pixel holds y * 10 + x, so an output byte names its own source: 24 is row 2, column 4.
    CSafePtr<CImage> image(new CImage(8, 4, 8, 1, 1));
    unsigned char* p = image->GetFrameBuffer(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) p[y * 8 + x] = static_cast<unsigned char>(y * 10 + x);
    CSafePtr<CLut> lut = IdentityLut8();
    int w = 0, h = 0;
    // A source rectangle reaching beyond the image is clipped to it.
    std::vector<std::uint8_t> rows = ImageWithLutRows(*image, *lut, TRect{4, 2, 20, 20}, false, TRect{0, 0, 4, 2}, w, h);
    // The rectangle from (4,2) to (20,20) is cut to the 8x4 image, leaving columns 4 to 7 of rows
    // 2 and 3. Fatal checks come first because the reads below index by this size.
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(rows[0], 24);
    EXPECT_EQ(rows[7], 37);
    rows = ImageWithLutRows(*image, *lut, TRect{0, 0, 8, 4}, true, TRect{0, 0, 4, 2}, w, h);
    ASSERT_EQ(w, 4);
    EXPECT_EQ(rows[0], 255 - 10); // reduced: bottom row from source row 3 - 2 = 1
    rows = ImageWithLutRows(*image, *lut, TRect{50, 50, 60, 60}, false, TRect{0, 0, 4, 2}, w, h);
    EXPECT_TRUE(rows.empty());
}

// Every output byte against the lookup rule applied to the source pixel the
// row and column rules name, for whole and partial sources, unreduced and
// reduced, 8- and 16-bit, plain and inverted; the 16-bit source holds values
// below, inside and above the LUT's range, and is large enough for the
// whole-image run to take the library's table path.
TEST(BitmapOperations, LutRowsMatchTheLookupRuleForEveryPixel)
{
    // Values above the low byte are put in the table and the clamp value on purpose: only the low
    // byte may reach the output. Source value 1324, for instance, belongs to slot 324, which holds
    // 324 * 7 + 40 = 2308 with the high bits added, so its low byte is 4.
    CSafePtr<CLut> lut16(new CLut());
    lut16->First = 1000;
    lut16->Last = 30000;
    lut16->EnsureCapacity();
    for (int i = 0; i <= lut16->Last - lut16->First; ++i)
        lut16->Table[i] = static_cast<std::uint32_t>(i * 7 + (i >> 3)) | 0x30000u;
    lut16->ClampValue = 0x12AB;
    CSafePtr<CLut> lut8(new CLut());
    lut8->First = 20;
    lut8->Last = 200;
    lut8->EnsureCapacity();
    for (int i = 0; i <= lut8->Last - lut8->First; ++i) lut8->Table[i] = static_cast<std::uint32_t>(255 - i);
    lut8->ClampValue = 0x77;

    struct Case {
        int bits;
        TRect source;
        TRect target;
        bool invert;
    };
    const Case cases[] = {
        {16, TRect{0, 0, 200, 100}, TRect{0, 0, 200, 100}, false}, // whole image, one run
        {16, TRect{0, 0, 200, 100}, TRect{0, 0, 400, 300}, true},  // enlarged: stored size
        {16, TRect{3, 5, 150, 90}, TRect{0, 0, 147, 85}, false},   // part of the rows
        {16, TRect{0, 10, 200, 60}, TRect{0, 0, 200, 50}, true},   // whole rows, a band
        {16, TRect{0, 0, 200, 100}, TRect{0, 0, 70, 33}, false},   // reduced
        {8, TRect{0, 0, 200, 100}, TRect{0, 0, 200, 100}, true},
        {8, TRect{7, 1, 80, 99}, TRect{0, 0, 73, 98}, false},
        {8, TRect{0, 0, 200, 100}, TRect{0, 0, 50, 90}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit source " << c.source.Left << "," << c.source.Top << " target "
                                        << c.target.Width() << "x" << c.target.Height() << " invert " << c.invert);
        const int iw = 200, ih = 100;
        CSafePtr<CImage> image(new CImage(iw, ih, c.bits, c.bits / 8, 1));
        unsigned char* bytes = image->GetFrameBuffer(0);
        auto pixel = [&](int x, int y) -> unsigned {
            const std::size_t at = static_cast<std::size_t>(y) * iw + x;
            return c.bits == 8 ? bytes[at] : reinterpret_cast<const std::uint16_t*>(bytes)[at];
        };
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) {
                // Neighbouring pixels differ by 331 across and 977 down before wrapping, so
                // reading one column or row off usually gives another value. In the 16-bit image
                // the first four pixels (0, 331, 662, 993) fall below the LUT's start of 1000.
                const unsigned v = static_cast<unsigned>(x * 331 + y * 977) % (c.bits == 8 ? 256u : 65536u);
                if (c.bits == 8)
                    bytes[y * iw + x] = static_cast<unsigned char>(v);
                else
                    reinterpret_cast<std::uint16_t*>(bytes)[y * iw + x] = static_cast<std::uint16_t>(v);
            }
        const CLut& lut = c.bits == 8 ? *lut8 : *lut16;
        int w = 0, h = 0;
        const std::vector<std::uint8_t> rows = ImageWithLutRows(*image, lut, c.source, c.invert, c.target, w, h);
        const int sw = c.source.Width(), sh = c.source.Height();
        const double fx = static_cast<double>(c.target.Width()) / sw, fy = static_cast<double>(c.target.Height()) / sh;
        // The horizontal scale alone decides between reducing and keeping the source size; an
        // enlarged target still yields rows at source size.
        const bool reduce = fx < 1;
        ASSERT_EQ(w, reduce ? c.target.Width() : sw);
        ASSERT_EQ(h, reduce ? c.target.Height() : sh);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(w) * h);
        int wrong = 0;
        for (int i = 0; i < h; ++i) {
            // Rows are counted from the bottom edge of the source. For 100 rows reduced to 33, the
            // topmost output row has i = 32, and 32 / 0.33 truncates to 96, so it comes from
            // source row 99 - 96 = 3, not row 0.
            const int sy = c.source.Bottom - 1 - (reduce ? static_cast<int>(i / fy) : i);
            for (int x = 0; x < w; ++x) {
                const int sx = c.source.Left + (reduce ? static_cast<int>(x / fx) : x);
                // Inversion comes after the lookup and the cut to one byte, so it flips the
                // displayed grey and not the source value.
                const std::uint8_t expected =
                    static_cast<std::uint8_t>(lut.GetValue(static_cast<std::uint16_t>(pixel(sx, sy)))) ^
                    (c.invert ? 0xFF : 0x00);
                // The count rises only on a mismatch, through the short-circuit; the first three
                // are reported by position and the rest only counted, which keeps a broken run
                // readable.
                if (rows[static_cast<std::size_t>(h - 1 - i) * w + x] != expected && ++wrong <= 3)
                    ADD_FAILURE() << "row " << h - 1 - i << " column " << x;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Into a buffer that holds other bytes, larger or smaller: the same rows.
        for (const std::size_t held : {rows.size() + 999, rows.size() / 3}) {
            std::vector<std::uint8_t> reused(held, 0x5A);
            int rw = -1, rh = -1;
            ASSERT_TRUE(ImageWithLutRowsInto(*image, lut, c.source, c.invert, c.target, reused, rw, rh));
            EXPECT_EQ(rw, w);
            EXPECT_EQ(rh, h);
            // Vector equality covers length as well as content, so a larger buffer must shrink, a
            // smaller one must grow, and no 0x5A filler may survive in the wrong place.
            EXPECT_EQ(reused, rows);
        }
    }
}

// The size outputs are reset to 0 even though the call returns false, while the five held bytes
// stay untouched.
TEST(BitmapOperations, LutRowsIntoLeavesTheBufferForAnEmptyResult)
{
    CSafePtr<CImage> image(new CImage(8, 4, 8, 1, 1));
    std::vector<std::uint8_t> held(5, 7);
    int w = -1, h = -1;
    EXPECT_FALSE(ImageWithLutRowsInto(*image, *IdentityLut8(), TRect{50, 50, 60, 60}, false, TRect{0, 0, 4, 2}, held, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(held, std::vector<std::uint8_t>(5, 7));
}

TEST(BitmapHelpers, DrawImageWithLutDrawsUprightAndClipped)
{
    qttest::EnsureQtApplication();
    CSafePtr<CImage> image(new CImage(8, 4, 8, 1, 1));
    unsigned char* p = image->GetFrameBuffer(0);
    for (int i = 0; i < 32; ++i) p[i] = static_cast<unsigned char>(i < 8 ? 200 : 10);
    QImage target(16, 8, QImage::Format_RGB32);
    // Red has a qGray value of 87, so a spot left undrawn matches neither 200 nor 10 below.
    target.fill(Qt::red);
    {
        // The inner block ends the painter before the target's pixels are read.
        QPainter painter(&target);
        const QRect source(0, 0, 100, 100); // beyond the image: clipped
        DrawImageWithLut(&painter, 0, 0, &source, false, false, IdentityLut8(), image, 8, 16);
    }
    EXPECT_EQ(qGray(target.pixel(3, 0)), 200); // top row of the image on top
    EXPECT_EQ(qGray(target.pixel(3, 7)), 10);
}

TEST(BitmapHelpers, GreyPaletteBitmapToImageAndReorient)
{
    qttest::EnsureQtApplication();
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(qRgb(40, 40, 40));
    bitmap.setPixel(0, 0, qRgb(200, 200, 200));
    // Converts the bitmap in place: the 32-bit pixels become indices into a 256-entry table, which
    // is why the conversion below yields one byte per pixel.
    SetGrayscalePalette(bitmap);
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bitmap.colorTable().size(), 256);
    CSafePtr<CImage> image;
    ASSERT_TRUE(BitmapToImage(bitmap, image));
    EXPECT_EQ(image->bytesPerPixel, 1u);
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 200);
    QImage colour(2, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(10, 20, 30));
    colour.setPixel(1, 0, qRgb(1, 2, 3));
    ASSERT_TRUE(BitmapToImage(colour, image));
    EXPECT_EQ(image->bytesPerPixel, 3u);
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 30); // blue first
    EXPECT_TRUE(ReorientBitmap(QImage(), 7).isNull());
    const QImage same = ReorientBitmap(colour, 7);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(same.pixel(0, 0) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
    const QImage mirrored = ReorientBitmap(colour, 6); // horizontally mirrored
    ASSERT_EQ(mirrored.width(), 2);
    EXPECT_EQ(mirrored.pixel(1, 0) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
}

TEST(BitmapHelpers, RotateAndTextBitmapSizes)
{
    qttest::EnsureQtApplication();
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::white);
    QImage rotated;
    RotateBitmap(source, rotated, 90);
    // A quarter turn swaps the sides: 40x20 becomes 20x40.
    EXPECT_EQ(rotated.width(), 20);
    EXPECT_EQ(rotated.height(), 40);
    const QImage text = CreateTextBitmap("one two three four five six seven eight nine ten", 700, 100,
                                         QImage::Format_RGB32);
    EXPECT_EQ(text.width(), 700);
    EXPECT_GT(text.height(), 20);
    // The size checks would also pass for a blank bitmap, so some text pixels must be found too.
    EXPECT_GT(qttest::CountPixels(text, text.rect(), Qt::white, 60), 10);
}

TEST(MovableWinControl, ZonesCommandsAndDrag)
{
    // The arguments are a point, then the control's width and height. Corners take precedence over
    // edges. The left edge zone still includes x = 3, while x = 5 already belongs to the interior,
    // which moves the control instead of resizing it.
    EXPECT_EQ(TRQMovableWinControl::PickCommand(99, 50, 100, 100), 0xF002);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(50, 2, 100, 100), 0xF003);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(0, 0, 100, 100), 0xF004);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(99, 0, 100, 100), 0xF005);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(50, 97, 100, 100), 0xF006);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(1, 99, 100, 100), 0xF007);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(99, 99, 100, 100), 0xF008);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(3, 50, 100, 100), 0xF001);
    EXPECT_EQ(TRQMovableWinControl::PickCommand(5, 50, 100, 100), 0xF012);
    EXPECT_EQ(TRQMovableWinControl::CursorAt(50, 50, 100, 100), crDefault);
    EXPECT_EQ(TRQMovableWinControl::CursorAt(0, 0, 100, 100), crSizeNWSE);
    EXPECT_EQ(TRQMovableWinControl::CursorAt(99, 0, 100, 100), crSizeNESW);

    qttest::EnsureQtApplication();
    struct Counting : TRQMovableWinControl
    {
        using TRQMovableWinControl::TRQMovableWinControl;
        int Ends = 0;
        void MoveEnd() override { ++Ends; }
    };
    QWidget parent;
    parent.resize(400, 300);
    // Declared after its parent, the child is destroyed first and detaches itself, so the parent
    // never tries to delete an object on the stack.
    Counting c(&parent);
    c.setGeometry(50, 50, 100, 80);
    parent.show();
    QApplication::processEvents();
    c.SetEnableMovability(true);
    // (50, 40) is the middle of the 100x80 control, away from the edge zones, so the drag moves
    // it.
    QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    // A move event has no triggering button, so the held left button is passed in the buttons
    // state instead.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 50), c.mapToGlobal(QPointF(70, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    // The pointer travelled (20, 10) from the press, so the corner goes from (50, 50) to (70, 60).
    // The release must not add a second shift, and the end of the move is signalled exactly once.
    EXPECT_EQ(c.geometry().topLeft(), QPoint(70, 60));
    EXPECT_EQ(c.Ends, 1);
}
