/*
 * Checks how an image's pixels, sides and orientation number change together when it is turned,
 * flipped, cloned with a turn, or read row by row. Expected computes the reference pixels for an
 * orientation on its own, without calling the image class, InOrientation loads them into an image,
 * and FirstBytes reads the result back for comparison. The tests of whole-image copies and
 * in-place flips fill their buffers with byte patterns instead, and compare one way of turning
 * with another, usually a clone followed by SetOrientation. Recorders passed to CloneTurned and
 * FlipRowsTo show which rows were handed over, and in what order.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "ImageTestUtil.h"

#include <functional>
#include <string>
#include <vector>

namespace orientation_test {

using namespace imagetest;

namespace {

// The reference pixels of orientation o, per the orientation's definition:
// transpose when bit 4 is set, then mirror horizontally (bit 1), then
// vertically (bit 2). Reference: W x H pixels with value y * W + x + 1.
std::vector<unsigned char> Expected(unsigned o, unsigned W, unsigned H, unsigned& outW, unsigned& outH)
{
    // For 3 x 2 the reference is 1 2 3 / 4 5 6. Values are single bytes, so they stay distinct
    // only while W * H is at most 256.
    std::vector<unsigned char> ref(W * H);
    for (unsigned i = 0; i < W * H; ++i) ref[i] = static_cast<unsigned char>(i + 1);
    unsigned w = W, h = H;
    std::vector<unsigned char> cur = ref;
    // The transpose has to come first, because afterwards a horizontal mirror acts on what were
    // columns. Orientation 5 of the 3 x 2 reference goes from 1 2 3 / 4 5 6 to 1 4 / 2 5 / 3 6,
    // and bit 1 then gives 4 1 / 5 2 / 6 3.
    if (o & 4) {
        // The transposed rows are h pixels long, so pixel (x, y) lands at x * h + y. A second
        // buffer is needed because cur is still being read.
        std::vector<unsigned char> t(W * H);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) t[x * h + y] = cur[y * w + x];
        // The mirrors below index with the sides after the transpose, so w and h must change
        // places before they run.
        std::swap(w, h);
        cur = t;
    }
    // Stopping at w / 2 swaps each pair once; going over the full width would swap the pairs back.
    // With an odd width the middle column stays where it is.
    if (o & 1)
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w / 2; ++x) std::swap(cur[y * w + x], cur[y * w + w - 1 - x]);
    if (o & 2)
        for (unsigned y = 0; y < h / 2; ++y)
            for (unsigned x = 0; x < w; ++x) std::swap(cur[y * w + x], cur[(h - 1 - y) * w + x]);
    outW = w;
    outH = h;
    return cur;
}

// A 3 x 2 image holding the pixels of orientation o.
CSafePtr<CImage> InOrientation(unsigned o, unsigned bpp)
{
    unsigned w = 0, h = 0;
    const auto pixels = Expected(o, 3, 2, w, h);
    CSafePtr<CImage> image(new CImage(w, h, 8, bpp, CImage::TypeGrey));
    unsigned char* p = image->GetFrameBuffer(0);
    // Byte b of a pixel is its value plus 50 * b, modulo 256. With values 1 to 6 and up to 12
    // bytes a pixel, no two bytes of the image are equal, so a byte that lands in the wrong place
    // shows.
    for (unsigned i = 0; i < w * h; ++i)
        for (unsigned b = 0; b < bpp; ++b) p[i * bpp + b] = static_cast<unsigned char>(pixels[i] + 50 * b);
    // The field is assigned directly because the pixels are already laid out for o; SetOrientation
    // would move them.
    image->orientation = o;
    return image;
}

// Takes byte 0 of each pixel of frame 0 in buffer order, which makes the result comparable with
// Expected at any pixel size. The remaining bytes of a pixel need a check of their own.
std::vector<unsigned char> FirstBytes(CImage& image)
{
    std::vector<unsigned char> out;
    for (unsigned i = 0; i < image.width * image.height; ++i) out.push_back(image.GetFrameBuffer(0)[i * image.bytesPerPixel]);
    return out;
}

} // namespace

// Every entry of the step table leads from its column's orientation to its
// row's, for every supported pixel size and one the table does not list.
class OrientationTable : public ::testing::TestWithParam<unsigned> {};

// Runs all 64 pairs of orientations for one pixel size, starting from a fresh image each time so
// that no pair depends on the result of an earlier one.
TEST_P(OrientationTable, EveryStepReachesItsTarget)
{
    const unsigned bpp = GetParam();
    for (unsigned from = 0; from < 8; ++from) {
        for (unsigned to = 0; to < 8; ++to) {
            auto image = InOrientation(from, bpp);
            // Cleared so that the flag checked below can come only from SetOrientation, which must
            // leave it clear when from equals to.
            image->SetModified(false);
            image->SetOrientation(to);
            unsigned w = 0, h = 0;
            const auto expected = Expected(to, 3, 2, w, h);
            EXPECT_EQ(image->orientation, to);
            EXPECT_EQ(image->width, w) << from << "->" << to;
            EXPECT_EQ(image->height, h) << from << "->" << to;
            EXPECT_EQ(FirstBytes(*image), expected) << from << "->" << to << " bpp " << bpp;
            EXPECT_EQ(image->IsModified(), from != to);
            // Every byte of a pixel moves with it.
            const unsigned char* p = image->GetFrameBuffer(0);
            // FirstBytes sees one byte per pixel, so this catches a step that moves the first byte
            // correctly but leaves the others behind or reorders them.
            for (unsigned i = 0; i < w * h; ++i)
                for (unsigned b = 1; b < bpp; ++b)
                    EXPECT_EQ(p[i * bpp + b], static_cast<unsigned char>(p[i * bpp] + 50 * b));
        }
    }
}

// The instantiation covers the whole suite, so the parameterized test defined below also runs once
// for each of these sizes.
INSTANTIATE_TEST_SUITE_P(PixelSizes, OrientationTable, ::testing::Values(1u, 2u, 3u, 4u, 6u, 12u));

// A copy turned while it is made is the clone turned afterwards: every
// frame's bytes, sides, orientation, modified state and XML, for every pair
// of orientations (the vertical flips made in one pass, the rest by the
// clone's own turn) and a target the table does not list; the original
// stays as it was.
TEST_P(OrientationTable, CloneTurnedEqualsTheCloneTurnedAfterwards)
{
    const unsigned bpp = GetParam();
    const auto frameBytes = [](CImage& image) {
        std::vector<std::vector<unsigned char>> all;
        for (unsigned f = 0; f < image.frameCount; ++f) {
            const unsigned char* p = image.GetFrameBuffer(f);
            all.emplace_back(p, p + image.frameSize);
        }
        return all;
    };
    for (unsigned from = 0; from < 8; ++from) {
        // The target 8 lies outside the range 0 to 7. SetOrientation ignores it, so CloneTurned(8)
        // has to equal a plain clone.
        for (unsigned to = 0; to < 9; ++to) {
            SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
            CSafePtr<CImage> image(new CImage(3, 2, 8, bpp, 2, CImage::TypeGrey));
            for (unsigned f = 0; f < 2; ++f) {
                unsigned char* p = image->GetFrameBuffer(f);
                // A frame has at most 3 * 2 * 12 = 72 bytes, and multiples of 7 do not repeat
                // modulo 256 within that length, so the bytes of a frame are all different. Frame
                // 0 starts 1, 8, 15 and frame 1 starts 32, 39, 46, so mixed-up frames show too.
                for (std::size_t i = 0; i < image->frameSize; ++i) p[i] = static_cast<unsigned char>(i * 7 + f * 31 + 1);
            }
            image->orientation = from;
            // Gives the XML something recognizable, so the comparison below fails if the turned
            // copy drops the image information.
            image->info->GetOrAddChild("general")->SetAttributeChildValue("mark", "kept");
            image->SetModified(true);
            const auto before = frameBytes(*image);

            CSafePtr<CImage> expected = image->Clone();
            expected->SetOrientation(to);
            CSafePtr<CImage> turned = image->CloneTurned(to);
            // Must be called on the untouched original, which is why the expected image is turned
            // as a separate clone.
            ASSERT_TRUE(turned.Get());
            EXPECT_NE(turned.Get(), image.Get());
            EXPECT_EQ(turned->width, expected->width);
            EXPECT_EQ(turned->height, expected->height);
            EXPECT_EQ(turned->frameCount, expected->frameCount);
            EXPECT_EQ(turned->orientation, expected->orientation);
            EXPECT_EQ(turned->IsModified(), expected->IsModified());
            EXPECT_EQ(turned->info->GetXml(), expected->info->GetXml());
            EXPECT_EQ(frameBytes(*turned), frameBytes(*expected));
            EXPECT_EQ(frameBytes(*image), before);
            EXPECT_EQ(image->orientation, from);
        }
    }
}

// A copy flipped while it is made hands each row of its first frame to the
// row copier, top row of the copy first, with the rows that follow; what it
// copies is what the copy holds (the same bytes as without a copier). The
// other frames, and the copies the clone turns afterwards, do not use it.
TEST(Orientation, CloneTurnedHandsTheFirstFrameRowsToTheRowCopier)
{
    struct TCall {
        const unsigned char* From;
        unsigned char* To;
        std::size_t Bytes;
        unsigned Row;
        const unsigned char* NextFrom;
        unsigned char* NextTo;
    };
    // Copies the bytes as well as recording the call, because the copier is what fills the row of
    // the copy. A recorder that only took notes would make the comparison with the plain copy
    // fail.
    struct TRecorder : CImage::CRowCopier {
        std::vector<TCall> Calls;
        void CopyRow(const unsigned char* from, unsigned char* to, std::size_t bytes, unsigned row,
                     const unsigned char* nextFrom, unsigned char* nextTo) override
        {
            Calls.push_back({from, to, bytes, row, nextFrom, nextTo});
            for (std::size_t k = 0; k < bytes; ++k)
                to[k] = from[k];
        }
    };
    for (unsigned from = 0; from < 8; ++from) {
        for (unsigned to = 0; to < 9; ++to) {
            SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
            CSafePtr<CImage> image(new CImage(3, 4, 16, 2, 2, CImage::TypeGrey));
            for (unsigned f = 0; f < 2; ++f) {
                unsigned char* p = image->GetFrameBuffer(f);
                // A frame has 24 bytes, and the two frames share no value: frame 0 holds 3, 8, 13
                // and so on, frame 1 holds 20, 25, 30 and so on.
                for (std::size_t i = 0; i < image->frameSize; ++i)
                    p[i] = static_cast<unsigned char>(i * 5 + f * 17 + 3);
            }
            image->orientation = from;
            TRecorder recorder;
            CSafePtr<CImage> plain = image->CloneTurned(to);
            CSafePtr<CImage> turned = image->CloneTurned(to, &recorder);
            ASSERT_TRUE(plain.Get() && turned.Get());
            for (unsigned f = 0; f < 2; ++f)
                EXPECT_EQ(
                    std::vector<unsigned char>(turned->GetFrameBuffer(f),
                                               turned->GetFrameBuffer(f) + turned->frameSize),
                    std::vector<unsigned char>(plain->GetFrameBuffer(f), plain->GetFrameBuffer(f) + plain->frameSize));
            EXPECT_EQ(turned->orientation, plain->orientation);
            // Two orientations differ by a vertical flip alone when their exclusive or is 2: 5 to
            // 7 qualifies, while 5 to 4 gives 1 and 5 to 6 gives 3. In the other cases the copier
            // must not be called at all.
            if (to > 7 || (from ^ to) != 2u) {
                EXPECT_TRUE(recorder.Calls.empty());
                continue;
            }
            const std::size_t row = 3 * 2;
            const unsigned char* source = image->GetFrameBuffer(0);
            unsigned char* copy = turned->GetFrameBuffer(0);
            // Asserted rather than expected, because the loop below indexes the four recorded
            // calls.
            ASSERT_EQ(recorder.Calls.size(), 4u);
            for (unsigned j = 0; j < 4; ++j) {
                const TCall& call = recorder.Calls[j];
                EXPECT_EQ(call.Row, j);
                EXPECT_EQ(call.Bytes, row);
                // Rows are 6 bytes, so call 0 reads at offset 18 and writes at offset 0, naming
                // offsets 12 and 6 as the next pair. Call 3 is the last and names null for both.
                EXPECT_EQ(call.From, source + row * (3 - j));
                EXPECT_EQ(call.To, copy + row * j);
                EXPECT_EQ(call.NextFrom, j == 3 ? nullptr : source + row * (2 - j));
                EXPECT_EQ(call.NextTo, j == 3 ? nullptr : copy + row * (j + 1));
            }
        }
    }
}

// An orientation is three bits, so 8 is out of range and must change neither the number nor the
// modified flag.
TEST(Orientation, TargetAboveSevenIsIgnored)
{
    auto image = InOrientation(5, 1);
    image->SetModified(false);
    image->SetOrientation(8);
    EXPECT_EQ(image->orientation, 5u);
    EXPECT_FALSE(image->IsModified());
}

// Flips and half turns toggle the mirror bits: 5 becomes 4, 7 or 6. A transpose toggles bit 4 and
// also exchanges bits 1 and 2, since rows become columns, so 5 (4 + 1) becomes 2. The pixels are
// checked against the new number, so a wrong number with correct pixels also fails.
TEST(Orientation, TransformRulesForBits)
{
    struct Case { std::function<void(CImage&)> op; unsigned from, to; bool swapsSize; };
    const Case cases[] = {
        {[](CImage& i) { i.FlipHorizontal(); }, 5, 4, false},
        {[](CImage& i) { i.FlipVertical(); }, 5, 7, false},
        {[](CImage& i) { i.Rotate180(); }, 5, 6, false},
        {[](CImage& i) { i.Transpose(); }, 5, 2, true},
        {[](CImage& i) { i.Rotate90Clockwise(); }, 5, 3, true},
        {[](CImage& i) { i.Rotate90CounterClockwise(); }, 5, 0, true},
        {[](CImage& i) { i.AntiTranspose(); }, 0, 7, true},
    };
    for (const Case& c : cases) {
        auto image = InOrientation(c.from, 1);
        const unsigned w = image->width;
        c.op(*image);
        EXPECT_EQ(image->orientation, c.to);
        // The sides are 3 and 2, never equal, so the new height matches the old width exactly when
        // the sides were exchanged.
        EXPECT_EQ(image->height == w, c.swapsSize);
        unsigned ew = 0, eh = 0;
        EXPECT_EQ(FirstBytes(*image), Expected(c.to, 3, 2, ew, eh)) << c.from << "->" << c.to;
    }
}

TEST(Orientation, ClockwiseTurnOfThreeByTwo)
{
    auto image = MakeCounting(3, 2, 1); // rows 1 2 3 / 4 5 6
    image->Rotate90Clockwise();
    ASSERT_EQ(image->width, 2u);
    ASSERT_EQ(image->height, 3u);
    // The left column read from the bottom up, 4 1, becomes the top row, followed by 5 2 and 6 3.
    EXPECT_EQ(FirstBytes(*image), (std::vector<unsigned char>{4, 1, 5, 2, 6, 3}));
    for (int i = 0; i < 3; ++i) image->Rotate90Clockwise();
    EXPECT_EQ(FirstBytes(*image), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    // Four quarter turns must restore the number as well as the pixels. MakeCounting sets no
    // orientation, so this also expects a new image to start at 5.
    EXPECT_EQ(image->orientation, 5u);
}

// With one column or one row no pixel has a partner to swap with, yet the orientation must still
// change, from 5 to 4 or to 7, and the image must count as modified.
TEST(Orientation, FlipsOfSingleRowsOrColumnsOnlyToggleBits)
{
    auto column = MakeCounting(1, 3, 1);
    column->SetModified(false);
    column->FlipHorizontal();
    EXPECT_EQ(FirstBytes(*column), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(column->orientation, 4u);
    EXPECT_TRUE(column->IsModified());
    auto row = MakeCounting(3, 1, 1);
    row->FlipVertical();
    EXPECT_EQ(FirstBytes(*row), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(row->orientation, 7u);
}

TEST(Orientation, ReverseFrames)
{
    auto image = MakeCounting(2, 1, 1, CImage::TypeGrey, 3);
    // Taken as a copy before the reversal, since the frames are about to change places. Frame 2
    // holds 81 82 and frame 0 holds 1 2, so a reversal that does nothing would be noticed.
    const auto last = FrameBytes(*image, 2);
    image->ReverseFrames();
    EXPECT_EQ(FrameBytes(*image, 0), last);
    auto single = MakeCounting(2, 1, 1);
    single->SetModified(false);
    const auto before = FrameBytes(*single);
    single->ReverseFrames();
    EXPECT_EQ(FrameBytes(*single), before);
    // A single frame keeps its bytes, but the call still marks the image as modified.
    EXPECT_TRUE(single->IsModified());
}

// Whatever orientation the image is stored in, the rows come out as orientation 7 has them, here 6
// 3 / 5 2 / 4 1, and the stored pixels stay untouched.
TEST(Orientation, ReadOrientedRowGivesOrientationSevenRows)
{
    for (unsigned o = 0; o < 8; ++o) {
        for (unsigned bpp : {1u, 3u, 5u}) {
            auto image = InOrientation(o, bpp);
            const auto before = FrameBytes(*image);
            unsigned w = 0, h = 0;
            const auto seven = Expected(7, 3, 2, w, h);
            for (unsigned r = 0; r < h; ++r) {
                std::vector<unsigned char> row(w * bpp);
                // The call is given the buffer size in bytes but returns a count of pixels, so
                // with 3 bytes a pixel a 6-byte row returns 2.
                ASSERT_EQ(image->ReadOrientedRow(0, r, row.data(), static_cast<unsigned>(row.size())), w);
                for (unsigned k = 0; k < w; ++k) EXPECT_EQ(row[k * bpp], seven[r * w + k]) << "o " << o << " row " << r;
            }
            EXPECT_EQ(FrameBytes(*image), before);
        }
    }
}

TEST(Orientation, ReadOrientedRowShortBufferAndClampedRow)
{
    auto image = InOrientation(5, 1);
    unsigned w = 0, h = 0;
    const auto seven = Expected(7, 3, 2, w, h);
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 3u);
    unsigned char row[3] = {};
    // Row 1 in orientation 7 is 5 2. With room for one pixel the call returns 1 and delivers the
    // 5.
    EXPECT_EQ(image->ReadOrientedRow(0, 1, row, 1), 1u);
    EXPECT_EQ(row[0], seven[2]);
    // The image has one frame and three rows, so frame 4 and row 9 are clamped to the last of
    // each, giving 4 1. The spare third byte does not raise the returned count above the width of
    // 2.
    EXPECT_EQ(image->ReadOrientedRow(4, 9, row, 3), 2u); // last frame, last row, whole row
    EXPECT_EQ(row[0], seven[4]);
    EXPECT_EQ(row[1], seven[5]);
    // A reversed copy of a short buffer gives the first held pixels, reversed.
    auto zero = InOrientation(0, 1);
    // The stored rows are 1 2 3 / 4 5 6, and the full oriented row 0 is the right column read
    // upwards, 6 3. With room for one pixel the stored column is cut first and then reversed, so
    // the result is 3, not 6.
    EXPECT_EQ(zero->ReadOrientedRow(0, 0, row, 1), 1u);
    EXPECT_EQ(row[0], zero->GetFrameBuffer(0)[2]);
}

// Turning to a and then to b must leave the same bytes as turning straight to b, so the route
// taken through the orientations leaves no trace in the pixels.
TEST(Orientation, TwoStepsEqualOne)
{
    for (unsigned a = 0; a < 8; ++a) {
        for (unsigned b = 0; b < 8; ++b) {
            auto twice = InOrientation(5, 2);
            twice->SetOrientation(a);
            twice->SetOrientation(b);
            auto once = InOrientation(5, 2);
            once->SetOrientation(b);
            EXPECT_EQ(FrameBytes(*twice), FrameBytes(*once)) << a << " then " << b;
        }
    }
}

// Rows flipped in place while looked at: the image afterwards is the image
// turned by SetOrientation (every frame's bytes, orientation, modified
// state); each row of the first frame is looked at once, holding what that
// row held before, for even and odd heights. Other turns change nothing and
// look at nothing.
TEST(Orientation, FlipRowsToIsTheVerticalFlipShowingEachRowOnce)
{
    struct TRecorder : CImage::CRowVisitor {
        std::vector<std::pair<unsigned, std::vector<unsigned char>>> Rows;
        std::vector<const unsigned char*> Seen, Next;
        void VisitRow(const unsigned char* row, std::size_t bytes, unsigned index, const unsigned char* next) override
        {
            // The bytes are copied during the visit because the flip works in place, and the same
            // memory may hold another row's pixels by the time the test checks them.
            Rows.emplace_back(index, std::vector<unsigned char>(row, row + bytes));
            Seen.push_back(row);
            Next.push_back(next);
        }
    };
    // Rows of a few bytes, and rows long enough to be swapped eight bytes
    // at a time with some left over.
    for (const auto& [width, height] : {std::pair{3u, 4u}, {3u, 5u}, {3u, 1u}, {37u, 6u}, {37u, 3u}}) {
        // Rows are 6 bytes for width 3, and 74 bytes for width 37, which is nine groups of eight
        // and 2 left over. The odd heights have a middle row that stays in place but must still be
        // visited.
        for (unsigned from = 0; from < 8; ++from) {
            for (unsigned to = 0; to < 9; ++to) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(from) +
                             "->" + std::to_string(to));
                CSafePtr<CImage> image(new CImage(width, height, 16, 2, 2, CImage::TypeGrey));
                for (unsigned f = 0; f < 2; ++f) {
                    unsigned char* p = image->GetFrameBuffer(f);
                    for (std::size_t i = 0; i < image->frameSize; ++i)
                        p[i] = static_cast<unsigned char>(i * 5 + f * 17 + 3);
                }
                image->orientation = from;
                image->SetModified(false);
                // The flip overwrites the frame, so the original bytes have to be saved first,
                // both for the row checks and to show that a refused turn changed nothing.
                const std::vector<unsigned char> before(image->GetFrameBuffer(0),
                                                        image->GetFrameBuffer(0) + image->frameSize);
                CSafePtr<CImage> expected = image->Clone();
                // Both images start with a clear flag, so comparing their flags afterwards
                // compares the effect of the two operations.
                expected->SetModified(false);
                expected->SetOrientation(to);
                TRecorder recorder;
                const bool flipped = image->FlipRowsTo(to, recorder);
                // The result depends on the orientations and not on the height: an image one row
                // high still reports a flip, although no pixel moves.
                EXPECT_EQ(flipped, to <= 7 && (from ^ to) == 2u);
                if (!flipped) {
                    EXPECT_TRUE(recorder.Rows.empty());
                    EXPECT_EQ(image->orientation, from);
                    EXPECT_FALSE(image->IsModified());
                    EXPECT_EQ(std::vector<unsigned char>(image->GetFrameBuffer(0),
                                                         image->GetFrameBuffer(0) + image->frameSize),
                              before);
                    continue;
                }
                EXPECT_EQ(image->orientation, expected->orientation);
                EXPECT_EQ(image->IsModified(), expected->IsModified());
                for (unsigned f = 0; f < 2; ++f)
                    EXPECT_EQ(std::vector<unsigned char>(image->GetFrameBuffer(f),
                                                         image->GetFrameBuffer(f) + image->frameSize),
                              std::vector<unsigned char>(expected->GetFrameBuffer(f),
                                                         expected->GetFrameBuffer(f) + expected->frameSize));
                const std::size_t row = std::size_t{width} * 2;
                // Row j holds what row height - 1 - j held, byte for byte.
                for (unsigned j = 0; j < height; ++j)
                    EXPECT_EQ(std::vector<unsigned char>(image->GetFrameBuffer(0) + row * j,
                                                         image->GetFrameBuffer(0) + row * (j + 1)),
                              std::vector<unsigned char>(before.begin() + row * (height - 1 - j),
                                                         before.begin() + row * (height - j)))
                        << "row " << j;
                ASSERT_EQ(recorder.Rows.size(), height);
                // The order of visits is left open. As many visits as rows, all indices in range
                // and none repeated, together prove that each row was seen exactly once.
                std::vector<bool> seen(height, false);
                for (const auto& [index, bytes] : recorder.Rows) {
                    ASSERT_LT(index, height);
                    EXPECT_FALSE(seen[index]) << "row " << index << " twice";
                    seen[index] = true;
                    // The index names the row's place before the flip, so the bytes seen must
                    // match the saved row of that index.
                    EXPECT_EQ(bytes, std::vector<unsigned char>(before.begin() + row * index,
                                                                before.begin() + row * (index + 1)));
                }
                // Each names the row looked at after it.
                for (std::size_t k = 0; k < recorder.Seen.size(); ++k)
                    EXPECT_EQ(recorder.Next[k], k + 1 < recorder.Seen.size() ? recorder.Seen[k + 1] : nullptr) << k;
            }
        }
    }
}

}  // namespace orientation_test
