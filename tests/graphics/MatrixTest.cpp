/*
 * Checks the two matrix families and the image to screen transformation, mainly where input is out
 * of range, of the wrong shape or cannot be inverted. For tArray and tMatrix a bad index lands in
 * a spare element and a misfit operation changes nothing; CBaseMatrix answers a bad Get with NaN
 * but throws from GetRow. The transformation tests compare results with hand-computed points, then
 * bit for bit with freshly computed ones, so that reuse of earlier results can never show in the
 * numbers.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "graphics/BaseMatrix.h"
#include "graphics/CoordTransformation.h"
#include "graphics/Matrix.h"

namespace {

tMatrix<double> Make(unsigned r, unsigned c, std::initializer_list<double> values)
{
    tMatrix<double> m(r, c);
    unsigned i = 0;
    for (double v : values) {
        // Values are laid out row by row: with c = 3, the value at i = 4 goes to row 1, column 1.
        // The column count must not be zero when there are values, because it is the divisor.
        m[i / c][i % c] = v;
        ++i;
    }
    return m;
}

void ExpectMatrix(const tMatrix<double>& m, unsigned r, unsigned c, std::initializer_list<double> values,
                  double tol = 1e-12)
{
    // ASSERT leaves only this helper, not the calling test, which goes on with its next step. It
    // protects the loop from comparing elements of a matrix with another shape.
    ASSERT_EQ(r, m.GetRows());
    ASSERT_EQ(c, m.GetCols());
    unsigned i = 0;
    for (double v : values) {
        EXPECT_NEAR(v, m.At(i / c, i % c), tol) << "element " << i;
        ++i;
    }
}

} // namespace

TEST(tArray, SpareElementTakesBadIndices)
{
    tArray<double> a(3);
    a[0] = 1;
    a[2] = 3;
    a[3] = 99;
    // The index wraps to the largest unsigned value and lands in the same spare as a[3], so it
    // overwrites the 99. The real elements 0 and 2 stay as they were.
    a[static_cast<unsigned>(-1)] = 77;
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(3, a[2]);
    EXPECT_EQ(77, a[3]); // the spare
    double outside[2] = {5, 6};
    {
        // The third argument false makes this a view of a local array that it does not own; a
        // destructor freeing it would release stack memory.
        tArray<double> view(2, outside, false);
        view[1] = 8;
    }
    EXPECT_EQ(8, outside[1]); // not freed, written through
    tArray<long> empty;
    EXPECT_EQ(0u, empty.GetCount());
    EXPECT_EQ(nullptr, empty.GetData());
}

TEST(tMatrix, TransposeMultiplyFill)
{
    tMatrix<double> m = Make(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(m.Transpose());
    ExpectMatrix(m, 3, 2, {1, 4, 2, 5, 3, 6});

    tMatrix<double> a = Make(2, 2, {1, 2, 3, 4});
    // The argument is the right factor and the result replaces a, shape included: 1 * 5 + 2 * 6 =
    // 17 and 3 * 5 + 4 * 6 = 39.
    a.Multiply(Make(2, 1, {5, 6}));
    ExpectMatrix(a, 2, 1, {17, 39});
    tMatrix<double> b = Make(2, 3, {1, 2, 3, 4, 5, 6});
    b.Multiply(Make(2, 2, {1, 0, 0, 1})); // 2x3 times 2x2: no change
    ExpectMatrix(b, 2, 3, {1, 2, 3, 4, 5, 6});

    tMatrix<double> f(2, 3);
    // The first value goes on the diagonal, the second everywhere else, also when the matrix is
    // not square.
    f.Fill(7, 1);
    ExpectMatrix(f, 2, 3, {7, 1, 1, 1, 7, 1});

    tMatrix<double> four(4, 4);
    four.SetIdentity();
    four[5][0] = 42; // past the rows: the row reference's spare
    EXPECT_EQ(42, four[5][0]);
    ExpectMatrix(four, 4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    tMatrix<double> copy;
    copy = b;
    ExpectMatrix(copy, 2, 3, {1, 2, 3, 4, 5, 6});
    // One zero dimension makes both zero, so an empty matrix has a single form, 0 by 0.
    tMatrix<double> empty(0, 3);
    EXPECT_EQ(0u, empty.GetRows());
    EXPECT_EQ(0u, empty.GetCols());
}

TEST(tMatrix, Inversion)
{
    // The determinant is 4 * 6 - 7 * 2 = 10, which gives 6/10, -7/10, -2/10 and 4/10.
    tMatrix<double> m = Make(2, 2, {4, 7, 2, 6});
    EXPECT_TRUE(m.Invert(1e-20));
    ExpectMatrix(m, 2, 2, {0.6, -0.7, -0.2, 0.4});

    // The first pivot is zero, so this inverts only if rows are exchanged.
    tMatrix<double> swap = Make(2, 2, {0, 1, 1, 0});
    EXPECT_TRUE(swap.Invert(1e-20));
    ExpectMatrix(swap, 2, 2, {0, 1, 1, 0});

    tMatrix<double> zeroRow = Make(2, 2, {1, 2, 0, 0});
    // A failed Invert must leave the matrix as it was. Inverse has no result flag: on failure it
    // returns an identity of the same shape, as with the 2 by 3 matrix below, so a caller who has
    // to know must use Invert.
    EXPECT_FALSE(zeroRow.Invert(1e-20));
    ExpectMatrix(zeroRow, 2, 2, {1, 2, 0, 0});
    ExpectMatrix(zeroRow.Inverse(1e-20), 2, 2, {1, 0, 0, 1});

    tMatrix<double> singular = Make(2, 2, {1, 2, 2, 4});
    EXPECT_TRUE(singular.Invert(1e-20));

    tMatrix<double> wide = Make(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(wide.Invert(1e-20));
    ExpectMatrix(wide.Inverse(1e-20), 2, 3, {1, 0, 0, 0, 1, 0});

    tMatrix<double> three = Make(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    tMatrix<double> inv = three.Inverse(1e-20);
    ExpectMatrix(three, 3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}); // unchanged
    inv.Multiply(three);
    ExpectMatrix(inv, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(tCoordTransformation, MapsUnderScaleTurnMirrorAndPan)
{
    tCoordTransformation t;
    CGPoint out;
    // A new transformation works as the identity before any setter is called. The way back always
    // gives z = 0 here, even for z = 5, since the screen has no depth.
    t.Transform(CGPoint(3, 4, 5), out);
    EXPECT_EQ(3, out.x);
    EXPECT_EQ(4, out.y);
    EXPECT_EQ(5, out.z);
    t.InverseTransform(CGPoint(3, 4, 5), out);
    EXPECT_EQ(3, out.x);
    EXPECT_EQ(4, out.y);
    EXPECT_EQ(0, out.z);

    t.SetScale(2, 2, 1);
    t.SetTranslation(CGPoint(10, 0, 0), CGPoint(100, 50, 0));
    EXPECT_EQ(0, t.GetKind());
    // The image offset is added before scaling and the screen offset after it: (0 + 10) * 2 + 100
    // = 120. Swapping that order would give another point.
    t.Transform(CGPoint(0, 0, 0), out);
    EXPECT_EQ(120, out.x);
    EXPECT_EQ(50, out.y);
    t.InverseTransform(CGPoint(120, 50, 0), out);
    EXPECT_NEAR(0, out.x, 1e-12);
    EXPECT_NEAR(0, out.y, 1e-12);

    tCoordTransformation r;
    r.SetRotation(std::numbers::pi / 2, 0);
    EXPECT_EQ(1, r.GetKind());
    r.Transform(CGPoint(1, 0, 0), out);
    // The cosine of the rounded pi / 2 is about 6e-17 rather than 0, so an exact comparison would
    // fail.
    EXPECT_NEAR(0, out.x, 1e-16);
    EXPECT_DOUBLE_EQ(-1, out.y);

    tCoordTransformation flip;
    flip.SetRotation(0, std::numbers::pi);
    EXPECT_EQ(2, flip.GetKind());
    flip.Transform(CGPoint(1, 2, 0), out);
    EXPECT_NEAR(1, out.x, 1e-15);
    EXPECT_NEAR(-2, out.y, 1e-15);

    // every orientation the views use, with zoom and centring: round trip
    for (double deg : {0.0, 90.0, 180.0, 270.0, -90.0})
        for (double mirror : {0.0, 180.0}) {
            tCoordTransformation v;
            v.SetScale(1.5, 1.5, 1);
            v.SetRotation(deg * std::numbers::pi / 180, mirror * std::numbers::pi / 180);
            v.SetTranslation(CGPoint(-7, 3, 0), CGPoint(320, 240, 0));
            CGPoint screen, back;
            v.Transform(CGPoint(12.25, -4.5, 0), screen);
            v.InverseTransform(screen, back);
            EXPECT_NEAR(12.25, back.x, 1e-9) << deg << " " << mirror;
            EXPECT_NEAR(-4.5, back.y, 1e-9) << deg << " " << mirror;
            // Rotation and mirroring keep lengths, so the distance from the screen centre must be
            // the scale times the distance of the shifted image point: 1.5 * hypot(5.25, -1.5),
            // about 8.19, in every orientation.
            EXPECT_NEAR(1.5 * std::hypot(12.25 - 7, -4.5 + 3), std::hypot(screen.x - 320, screen.y - 240), 1e-9);
        }

    // a scale kept through later setters
    tCoordTransformation keep;
    keep.SetScale(3, 3, 1);
    keep.SetRotation(0, 0);
    keep.SetTranslation(CGPoint(), CGPoint(1, 1, 0));
    keep.Transform(CGPoint(2, 2, 0), out);
    // (2 + 0) * 3 + 1 = 7: neither later setter may drop the scale.
    EXPECT_EQ(7, out.x);

    tCoordTransformation zero;
    // A zero scale cannot be inverted; the inverse then equals the forward matrix. EXPECT_EQ also
    // rules out NaN here, as NaN is unequal to itself.
    zero.SetScale(0, 0, 1);
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_EQ(zero.GetForward().At(i, j), zero.GetInverse().At(i, j));
}

// A setter given the values the matrices were computed from keeps them; any
// other value (down to the sign of a zero, which turns the sines) and the
// first setter of a new transformation compute them: the matrices, bit for
// bit, and the kind are always those of one computation of the values set.
TEST(tCoordTransformation, SettingTheSameValuesKeepsWhatTheyCompute)
{
    // Returns the number of differences, so 0 means the two agree. The bits are compared because
    // == would take 0 and -0 for the same value.
    const auto sameBits = [](const tCoordTransformation& a, const tCoordTransformation& b) {
        int differing = a.GetKind() != b.GetKind() ? 1 : 0;
        for (unsigned i = 0; i < 4; ++i)
            for (unsigned j = 0; j < 4; ++j) {
                differing += std::bit_cast<std::uint64_t>(a.GetForward().At(i, j)) !=
                             std::bit_cast<std::uint64_t>(b.GetForward().At(i, j));
                differing += std::bit_cast<std::uint64_t>(a.GetInverse().At(i, j)) !=
                             std::bit_cast<std::uint64_t>(b.GetInverse().At(i, j));
            }
        return differing;
    };
    const double quarter = std::numbers::pi / 2;
    {
        // The first setter computes, even with the values a new one holds.
        tCoordTransformation set;
        set.SetRotation(0, 0);
        tCoordTransformation computed;
        computed.Recompute();
        EXPECT_EQ(sameBits(set, computed), 0);
    }
    {
        // -0 is another angle.
        tCoordTransformation set;
        set.SetRotation(0, 0);
        // 0.0 == -0.0 holds, so a setter that compared with == would keep the old matrices, while
        // the sine of -0.0 is -0.0 and changes sign bits.
        set.SetRotation(-0.0, 0);
        tCoordTransformation fresh;
        fresh.SetRotation(-0.0, 0);
        EXPECT_EQ(sameBits(set, fresh), 0);
    }
    {
        // Repeated, changed and changed back, as a view's zoom and pan set
        // them: what one computation of the last values gives.
        tCoordTransformation set;
        set.SetScale(1.5, 1.5, 1);
        set.SetRotation(quarter, std::numbers::pi);
        set.SetTranslation(CGPoint(-7, 3, 0), CGPoint(320, 240, 0));
        set.SetScale(1.5, 1.5, 1);
        set.SetRotation(quarter, std::numbers::pi);
        set.SetTranslation(CGPoint(-7, 3, 0), CGPoint(320, 240, 0));
        // Only the sign of the screen z changes here. The later setters must carry that -0.0
        // along, which is why fresh is given it too.
        set.SetTranslation(CGPoint(-7, 3, 0), CGPoint(320, 240, -0.0));
        set.SetScale(2, 1.5, 1);
        set.SetRotation(-quarter, 0);
        set.SetScale(1.5, 1.5, 1);
        set.SetRotation(quarter, std::numbers::pi);
        tCoordTransformation fresh;
        fresh.SetScale(1.5, 1.5, 1);
        fresh.SetRotation(quarter, std::numbers::pi);
        fresh.SetTranslation(CGPoint(-7, 3, 0), CGPoint(320, 240, -0.0));
        EXPECT_EQ(sameBits(set, fresh), 0);
        CGPoint a, b;
        set.Transform(CGPoint(12.25, -4.5, 0), a);
        fresh.Transform(CGPoint(12.25, -4.5, 0), b);
        // Comparing the bytes of the points also tells 0 from -0, which comparing the coordinates
        // would not.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
}

// Transformations computed one after another from the same values, from
// others in between and from the first ones again give, bit for bit, what
// each gives computed alone on a thread of its own (where nothing was
// computed before).
TEST(tCoordTransformation, EachComputationGivesWhatItsValuesGiveAlone)
{
    struct TValues {
        double Sx, Sy, Z, X;
        CGPoint Image, Screen;
    };
    const double quarter = std::numbers::pi / 2;
    // One value changed at a time, after the same values and before them.
    const TValues base{1.5, 1.5, quarter, std::numbers::pi, CGPoint(-7, 3, 0), CGPoint(320, 240, 0)};
    // The order is base, base, then each changed set followed by base again, and the all-zero set
    // last. The changed sets therefore sit at the even indices 2 to 20, and the last loop relies
    // on that.
    std::vector<TValues> cases{base, base};
    for (int field = 0; field < 10; ++field) {
        TValues changed = base;
        switch (field) {
        case 0: changed.Sx = 2; break;
        case 1: changed.Sy = 2; break;
        case 2: changed.Z = -quarter; break;
        case 3: changed.X = 0; break;
        case 4: changed.Image.x = -6; break;
        case 5: changed.Image.y = 4; break;
        case 6: changed.Image.z = 1; break;
        case 7: changed.Screen.x = 321; break;
        case 8: changed.Screen.y = 241; break;
        default: changed.Screen.z = 1; break;
        }
        cases.push_back(changed);
        cases.push_back(base);
    }
    cases.push_back({0, 0, 0, 0, CGPoint(), CGPoint()});
    const auto make = [](const TValues& v) {
        tCoordTransformation t;
        t.SetScale(v.Sx, v.Sy, 1);
        t.SetRotation(v.Z, v.X);
        t.SetTranslation(v.Image, v.Screen);
        return t;
    };
    const auto bits = [](const tCoordTransformation& t) {
        // The braces make one element holding the kind, not a count of elements; 32 matrix entries
        // follow it.
        std::vector<std::uint64_t> out{t.GetKind()};
        for (unsigned i = 0; i < 4; ++i)
            for (unsigned j = 0; j < 4; ++j) {
                out.push_back(std::bit_cast<std::uint64_t>(t.GetForward().At(i, j)));
                out.push_back(std::bit_cast<std::uint64_t>(t.GetInverse().At(i, j)));
            }
        return out;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const std::vector<std::uint64_t> here = bits(make(cases[i]));
        std::vector<std::uint64_t> alone;
        // The join comes at once, so alone is complete before it is compared and no two threads
        // touch it at the same time.
        std::thread([&] { alone = bits(make(cases[i])); }).join();
        EXPECT_EQ(here, alone);
    }
    // Each changed value gives other matrices: the cases above test
    // something.
    for (std::size_t i = 2; i + 1 < cases.size(); i += 2) {
        SCOPED_TRACE(testing::Message() << "change " << i / 2);
        EXPECT_NE(bits(make(cases[i])), bits(make(base)));
    }
}

TEST(CBaseMatrix, ForgivingAndGuardedAccess)
{
    const double v[] = {1, 2, 3, 4, 5, 6};
    CBaseMatrix<double> m(v, 2, 3);
    // Column 3 of row 0 would be storage position 3, a valid element of row 1; it must not wrap
    // round to it.
    EXPECT_TRUE(std::isnan(m.Get(0, 3)));
    EXPECT_TRUE(std::isnan(m.Get(2, 0)));
    // A column of -1 turns the first argument into a position in row order, checked against the
    // element count: 4 gives the value 5, while 6 is past the end.
    EXPECT_EQ(5, m.Get(4, -1)); // storage position
    EXPECT_TRUE(std::isnan(m.Get(6, -1)));
    EXPECT_TRUE(std::isnan(CBaseMatrix<double>().Get(0, 0)));
    CBaseMatrix<double> two(v, 2, 2);
    EXPECT_TRUE(std::isnan(two.Get(5, -1)));
    EXPECT_TRUE(std::isnan(two.Get(0, 2)));
    m.Set(5, 5, 9);
    m.Set(1, 2, 60);
    EXPECT_EQ(60, m.Get(1, 2));
    EXPECT_EQ(60, m.GetRow(1)[2]);

    try {
        m.GetRow(2);
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test,
        // so the catch below does not swallow it.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("Matrix Indexing Error - GetRow", e.what());
    }
    try {
        (void)m.GetRow(0)[3];
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("Matrix Row Indexing Error - []", e.what());
    }
    CBaseMatrix<float> empty;
    EXPECT_THROW(empty.GetRow(0), std::exception);
    CBaseMatrix<float> negative(-2, 3);
    EXPECT_EQ(0, negative.GetRows());
    EXPECT_EQ(0, negative.GetCols());
}

TEST(CBaseMatrix, ArithmeticAndAssignment)
{
    const double r3[] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const double col[] = {1, 2, 3};
    CBaseMatrix<double> rot(r3, 3, 3);
    // A single dimension makes a column, here 3 by 1. The first row gives 0 * 1 - 1 * 2 + 0 * 3 =
    // -2.
    CBaseMatrix<double> product = rot * CBaseMatrix<double>(col, 3);
    ASSERT_EQ(3, product.GetRows());
    ASSERT_EQ(1, product.GetCols());
    EXPECT_EQ(-2, product.Get(0, 0));
    EXPECT_EQ(1, product.Get(1, 0));
    EXPECT_EQ(3, product.Get(2, 0));

    const double v6[] = {1, 2, 3, 4, 5, 6};
    CBaseMatrix<double> a23(v6, 2, 3), a22(v6, 2, 2);
    CBaseMatrix<double> unchanged = a23;
    // 2 by 3 times 2 by 2 does not fit, so the left side keeps both shape and values, with no
    // exception.
    unchanged *= a22;
    EXPECT_EQ(2, unchanged.GetRows());
    EXPECT_EQ(3, unchanged.GetCols());
    EXPECT_EQ(6, unchanged.Get(1, 2));
    CBaseMatrix<double> sum = a22 + a23; // shape mismatch: a copy of a22
    EXPECT_EQ(2, sum.GetCols());
    EXPECT_EQ(4, sum.Get(1, 1));
    CBaseMatrix<double> diff = a22 - a22;
    EXPECT_EQ(0, diff.Get(1, 1));
    a22 *= 2.0;
    EXPECT_EQ(8, a22.Get(1, 1));

    CBaseMatrix<double> row(col, 1, 3);
    CBaseMatrix<double> column(v6, 3, 1);
    // Both hold three elements, so the values are taken over in storage order while the target
    // keeps its own shape of 1 by 3.
    row = column;
    EXPECT_EQ(1, row.GetRows());
    EXPECT_EQ(3, row.GetCols());
    EXPECT_EQ(3, row.Get(0, 2));

    const double nine[] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    CBaseMatrix<double> big(nine, 3, 3);
    // A smaller source is copied by row and column into the top left corner, so the 4 lands at (1,
    // 1) and the remaining nines stay. Copying by storage position would have put it at (1, 0).
    big = CBaseMatrix<double>(v6, 2, 2);
    EXPECT_EQ(1, big.Get(0, 0));
    EXPECT_EQ(4, big.Get(1, 1));
    EXPECT_EQ(9, big.Get(2, 2));
    EXPECT_EQ(9, big.Get(0, 2));

    CBaseMatrix<double> target;
    // An empty target takes the shape of its source. An empty source, further down, leaves the
    // target untouched.
    target = a23;
    EXPECT_EQ(2, target.GetRows());
    EXPECT_EQ(6, target.Get(1, 2));
    target = CBaseMatrix<double>();
    EXPECT_EQ(6, target.Get(1, 2));
}

TEST(CBaseMatrix, PointConversions)
{
    CBaseMatrix<double> column = PointToMatrix(CGPoint(1, 2, 3));
    EXPECT_EQ(3, column.GetRows());
    EXPECT_EQ(1, column.GetCols());
    EXPECT_EQ(2, column.Get(1, 0));

    const double r[] = {4, 5, 6};
    CGPoint p;
    p = CBaseMatrix<double>(r, 1, 3);
    EXPECT_EQ(4, p.x);
    EXPECT_EQ(6, p.z);

    // Non-zero values go in first to show that a failed assignment does not keep them: x is 0 once
    // the exception has been thrown.
    p = CGPoint(7, 7, 7);
    try {
        p = CBaseMatrix<double>(r, 2);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ("CPoint: Matrix size mismatch in assignment operator.", e.what());
    }
    EXPECT_EQ(0, p.x);
    EXPECT_THROW(p = CBaseMatrix<double>(3, 3), std::exception);

    // rotating a point about a centre: subtract, rotate, add back
    CGPoint centre(10, 10), point(12, 10);
    double a = std::numbers::pi / 2;
    const double rot[] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
    CGPoint turned;
    // (12, 10) - (10, 10) = (2, 0), which a quarter turn makes (0, 2); adding the centre back
    // gives (10, 12). The parentheses keep the centre out of the rotation.
    turned = CBaseMatrix<double>(rot, 3, 3) * (PointToMatrix(point) - PointToMatrix(centre)) + PointToMatrix(centre);
    EXPECT_NEAR(10, turned.x, 1e-12);
    EXPECT_NEAR(12, turned.y, 1e-12);
}
