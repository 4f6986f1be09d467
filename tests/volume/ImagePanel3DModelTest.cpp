// The plain geometry of the volume slice panel: cell projections with fit,
// pan and zoom, the texture matrix of a slice (against the reslicer's plane),
// the volume shapes and voxel kinds that may be uploaded, and the refused
// debug dump names.

#include <gtest/gtest.h>

#include <cmath>

#include "coretal/MessageSink.h"
#include "volume/ImagePanel3DModel.h"
#include "volume/Reslice.h"

using namespace volume3d;

namespace {

struct OrthoCase
{
    const char* name;
    TRect cell;
    bool fit;
    bool box;
    int imageWidth, imageHeight;
    int panX, panY;
    double zoom;
    double left, right, bottom, top;
};

class CellOrtho : public ::testing::TestWithParam<OrthoCase> {};

TEST_P(CellOrtho, GivesTheBoundsOfThePartTheCellShows)
{
    const OrthoCase c = GetParam();
    const TCellProjection p = CellProjection(c.cell, 600, pmOrthographic, c.fit, c.box, c.imageWidth, c.imageHeight,
                                             c.panX, c.panY, c.zoom);
    ASSERT_TRUE(p.Orthographic);
    EXPECT_NEAR(p.Left, c.left, 1e-9);
    EXPECT_NEAR(p.Right, c.right, 1e-9);
    EXPECT_NEAR(p.Bottom, c.bottom, 1e-9);
    EXPECT_NEAR(p.Top, c.top, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellOrtho,
    ::testing::Values(
        // Zoom 100, pan 0, cell as wide as the image: exactly the -1..1 square.
        OrthoCase{"plain", {10, 20, 266, 276}, false, false, 256, 256, 0, 0, 100, -1, 1, -1, 1},
        OrthoCase{"fit", {0, 0, 100, 100}, true, false, 256, 256, 50, 50, 300, -1, 1, -1, 1},
        OrthoCase{"box", {0, 0, 100, 100}, false, true, 256, 256, 50, 50, 300, -1, 1, -1, 1},
        OrthoCase{"no cube", {0, 0, 100, 100}, false, false, 0, 0, 0, 0, 100, -1, 1, -1, 1},
        OrthoCase{"zoom 0 gives no division", {0, 0, 100, 100}, false, false, 256, 256, 0, 0, 0, -1, 1, -1, 1},
        // Negative pans count as 0.
        OrthoCase{"negative pan", {0, 0, 256, 256}, false, false, 256, 256, -40, -7, 100, -1, 1, -1, 1},
        // 200 %: the cell shows a quarter; pan 256 shifts by half the image.
        OrthoCase{"zoom 200 pan", {0, 0, 256, 256}, false, false, 256, 256, 256, 0, 200, 0, 1, 0, 1},
        // Above 100 % the pan stops where the image edge meets the cell edge.
        OrthoCase{"pan limited", {0, 0, 256, 256}, false, false, 256, 256, 1000, 1000, 200, 0, 1, -1, 0},
        // Half as wide a cell at 100 %: the left half of the image.
        OrthoCase{"narrow cell", {0, 0, 128, 128}, false, false, 256, 256, 0, 0, 100, -1, 0, 0, 1},
        // A frame twice as wide as high: across by its columns, down by its rows.
        OrthoCase{"wide frame", {0, 0, 200, 100}, false, false, 200, 100, 0, 0, 100, -1, 1, -1, 1},
        OrthoCase{"wide frame top left", {0, 0, 100, 50}, false, false, 200, 100, 0, 0, 100, -1, 0, 0, 1},
        OrthoCase{"wide frame pan limited", {0, 0, 200, 100}, false, false, 200, 100, 1000, 1000, 200, 0, 1, -1, 0}),
    [](const ::testing::TestParamInfo<OrthoCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(CellProjectionViewport, UsesTheBottomLeftOriginAndPerspectiveOfTheCellShape)
{
    const TCellProjection p = CellProjection(TRect{10, 20, 110, 70}, 300, pmPerspective, true, false, 256, 256, 0, 0, 100);
    EXPECT_EQ(p.ViewportX, 10);
    EXPECT_EQ(p.ViewportY, 230);
    EXPECT_EQ(p.ViewportWidth, 100);
    EXPECT_EQ(p.ViewportHeight, 50);
    EXPECT_FALSE(p.Orthographic);
    // 45 degrees vertically, aspect 2: x scale is half the y scale.
    EXPECT_NEAR(p.Projection.At(1, 1), 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-5);
    EXPECT_NEAR(p.Projection.At(0, 0), p.Projection.At(1, 1) / 2.0, 1e-5);
}

TEST(WindowProjectionHeight, ZeroHeightCountsAsOne)
{
    const TCellProjection p = WindowProjection(200, 0, pmPerspective);
    EXPECT_EQ(p.ViewportHeight, 1);
    EXPECT_TRUE(std::isfinite(p.Projection.At(0, 0)));
}

// The texture coordinate the quad's pixel (i, j) (j from the bottom) of a
// cell W x H pixels large samples.
std::array<float, 3> PixelTexel(const TMatrix4& t, const TVolumeExtent& e, int i, int j)
{
    return Transform(t, -1.0f + (2.0f * i + 1.0f) / float(e.Width), -1.0f + (2.0f * j + 1.0f) / float(e.Height), 0);
}

TEST(SliceTexture, AnUnturnedSliceSamplesItsFrameVoxelByVoxel)
{
    struct Case
    {
        TVolumeExtent extent;
        std::array<float, 3> centre;
    };
    const Case cases[] = {{{8, 8, 8}, {4, 4, 3}}, {{64, 48, 12}, {32, 24, 5}}, {{5, 7, 3}, {2.5f, 3.5f, 1}}};
    for (const Case& c : cases) {
        const TVolumeExtent& e = c.extent;
        const TMatrix4 t = SliceTextureMatrix(VolumeSpaceCentre(c.centre, e), {0, 0, 0}, e);
        // The quad's corners are the frame's corners whatever its shape.
        const auto lowerLeft = Transform(t, -1, -1, 0);
        const auto upperRight = Transform(t, 1, 1, 0);
        const float dx = c.centre[0] - float(e.Width) / 2.0f;
        const float dy = c.centre[1] - float(e.Height) / 2.0f;
        EXPECT_NEAR(lowerLeft[0], dx / float(e.Width), 1e-5) << e.Width;
        EXPECT_NEAR(lowerLeft[1], dy / float(e.Height), 1e-5) << e.Width;
        EXPECT_NEAR(upperRight[0], 1.0f + dx / float(e.Width), 1e-5) << e.Width;
        EXPECT_NEAR(upperRight[1], 1.0f + dy / float(e.Height), 1e-5) << e.Width;
        // Frame z at its voxel's centre.
        EXPECT_NEAR(lowerLeft[2], (c.centre[2] + 0.5f) / float(e.Frames), 1e-5) << e.Width;
    }
    // A centred slice: each pixel samples its own voxel's centre.
    const TVolumeExtent e{64, 48, 12};
    const TMatrix4 t = SliceTextureMatrix(VolumeSpaceCentre({32, 24, 5}, e), {0, 0, 0}, e);
    const auto texel = PixelTexel(t, e, 10, 7);
    EXPECT_NEAR(texel[0], 10.5f / 64, 1e-6);
    EXPECT_NEAR(texel[1], 7.5f / 48, 1e-6);
}

// The point a cell pixel samples, in voxels, is the reslicer's point of the
// same pixel of the same plane, in volumes that are not cubes and at angles.
TEST(SliceTexture, EveryPixelSamplesTheReslicersPointOfThePlane)
{
    struct Case
    {
        TVolumeExtent extent;
        std::array<float, 3> centre;
        std::array<float, 3> rotation;
    };
    const Case cases[] = {{{64, 48, 12}, {32, 24, 5}, {0, 30, 0}},
                          {{64, 48, 12}, {30, 20, 7}, {0, -25, 0}},
                          {{16, 16, 16}, {8, 8, 8}, {0, 30, 0}},
                          {{40, 24, 12}, {20, 12, 6}, {0, 0, 0}}};
    for (const Case& c : cases) {
        const TVolumeExtent& e = c.extent;
        CSafePtr<CImage> volume(new CImage(unsigned(e.Width), unsigned(e.Height), 8, 1, unsigned(e.Frames),
                                           CImage::TypeGrey));
        ZQM::Slice slice;
        slice.centre = ZQM::CPoint<float>(c.centre[0], c.centre[1], c.centre[2]);
        slice.rotation = ZQM::CPoint<float>(c.rotation[0], c.rotation[1], c.rotation[2]);
        CBaseMatrix<float> origin, cornerU, cornerV, u, v;
        ASSERT_TRUE(CalculateSlicePlane(volume, slice, origin, cornerU, cornerV, u, v));
        const TMatrix4 t = SliceTextureMatrix(VolumeSpaceCentre(c.centre, e), c.rotation, e);
        const float sizes[3] = {float(e.Width), float(e.Height), float(e.Frames)};
        for (const auto& [i, j] : {std::pair{0, 0}, {e.Width - 1, 0}, {3, e.Height - 2}, {e.Width / 2, e.Height / 3}}) {
            const auto texel = PixelTexel(t, e, i, j);
            for (int axis = 0; axis < 3; ++axis) {
                const float reslicer = origin.Get(axis, -1) + float(i) * u.Get(axis, -1) + float(j) * v.Get(axis, -1);
                EXPECT_NEAR(texel[std::size_t(axis)] * sizes[axis] - 0.5f, reslicer, 1e-3)
                    << e.Width << "x" << e.Height << "x" << e.Frames << " at " << c.rotation[1] << " degrees, pixel ("
                    << i << "," << j << "), axis " << axis;
            }
        }
    }
}

TEST(SliceTexture, RotationsTurnXThenYThenZ)
{
    // The order matters once two angles are set: x then y differs from y then x.
    const TVolumeExtent e{16, 16, 16};
    const auto c = VolumeSpaceCentre({8, 8, 8}, e);
    const TMatrix4 xy = SliceTextureMatrix(c, {20, 30, 0}, e);
    const TMatrix4 frame = Multiply(Translation(-0.5f, -0.5f, 0.0f), Scaling(8.0f, 8.0f, 1.0f));
    const TMatrix4 toTexture = Multiply(Multiply(Translation(0.5f, 0.5f, 0.5f), Scaling(0.5f, 0.5f, 0.5f)),
                                        Multiply(Translation(c[0], c[1], c[2]), Scaling(0.125f, 0.125f, 0.125f)));
    const TMatrix4 expectedXY =
        Multiply(toTexture, Multiply(Multiply(Rotation(20, 1, 0, 0), Rotation(30, 0, 1, 0)), frame));
    const TMatrix4 yx = Multiply(toTexture, Multiply(Multiply(Rotation(30, 0, 1, 0), Rotation(20, 1, 0, 0)), frame));
    const auto a = Transform(xy, 1, 1, 0);
    const auto expected = Transform(expectedXY, 1, 1, 0);
    const auto b = Transform(yx, 1, 1, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[std::size_t(i)], expected[std::size_t(i)], 1e-6);
    }
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 1e-3);
    // Turned about y, the right edge tilts toward the first frame.
    const TMatrix4 turned = SliceTextureMatrix(c, {0, 30, 0}, e);
    EXPECT_LT(Transform(turned, 1, 0, 0)[2], Transform(turned, -1, 0, 0)[2]);
}

TEST(CubeView, TheOutlineUsesTheWidthAsUnit)
{
    const TVolumeExtent e{64, 48, 12};
    EXPECT_FLOAT_EQ(OutlineHalfDepth(e), 12.0f / 64.0f);
    // The middle of the volume is the origin; the last frame's centre lies
    // half a voxel inside the box's back face.
    const auto middle = OutlineCentre({31.5f, 23.5f, 5.5f}, e);
    EXPECT_NEAR(middle[0], 0.0f, 1e-6);
    EXPECT_NEAR(middle[1], 0.0f, 1e-6);
    EXPECT_NEAR(middle[2], 0.0f, 1e-6);
    EXPECT_NEAR(OutlineCentre({0, 0, 11}, e)[2], OutlineHalfDepth(e) - 1.0f / 64.0f, 1e-6);
    EXPECT_EQ(OutlineHalfDepth(TVolumeExtent{}), 1.0f);
}

TEST(VolumeUpload, AcceptsEverySideUpTo256AndTheDriversLimit)
{
    struct Case
    {
        unsigned w, h, f;
        int maxEdge;
        TVolumeExtent extent;
    };
    const Case cases[] = {{16, 16, 16, 256, {16, 16, 16}},   {256, 256, 256, 2048, {256, 256, 256}},
                          {257, 257, 257, 2048, {}},         {16, 16, 15, 256, {16, 16, 15}},
                          {64, 48, 12, 256, {64, 48, 12}},   {200, 180, 1, 256, {200, 180, 1}},
                          {300, 200, 12, 2048, {}},          {64, 257, 12, 2048, {}},
                          {0, 0, 0, 256, {}},                {16, 0, 4, 256, {}},
                          {128, 64, 12, 64, {}},             {64, 64, 12, 64, {64, 64, 12}},
                          {5, 5, 5, 256, {5, 5, 5}}};
    for (const Case& c : cases) {
        EXPECT_EQ(VolumeExtentForUpload(c.w, c.h, c.f, c.maxEdge), c.extent)
            << c.w << "x" << c.h << "x" << c.f << " up to " << c.maxEdge;
    }
}

TEST(CubeUpload, VoxelKindsBySampleTypeAndWidth)
{
    struct Case
    {
        unsigned type, bytes;
        TVoxelFormat format;
    };
    const Case cases[] = {{1, 1, TVoxelFormat::Grey8},   {1, 2, TVoxelFormat::Grey16}, {1, 4, TVoxelFormat::Grey32},
                          {1, 3, TVoxelFormat::None},    {2, 3, TVoxelFormat::Rgb8},   {3, 4, TVoxelFormat::Float32},
                          {3, 2, TVoxelFormat::None},    {3, 8, TVoxelFormat::None},   {4, 1, TVoxelFormat::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(VoxelFormatOf(c.type, c.bytes), c.format) << c.type << "/" << c.bytes;
    }
}

// Only a floating-point cube of other than 4-byte voxels is an internal
// error shown to the user; the other refusals stay silent.
TEST(VoxelFormat, AFloatCubeOfAnotherVoxelSizeIsReportedOnce)
{
    struct Case {
        unsigned type, bytes;
        TVoxelFormat format;
        bool reported;
    };
    const Case cases[] = {{3, 2, TVoxelFormat::None, true},    {3, 8, TVoxelFormat::None, true},
                          {3, 1, TVoxelFormat::None, true},    {3, 4, TVoxelFormat::Float32, false},
                          {1, 3, TVoxelFormat::None, false},   {2, 2, TVoxelFormat::None, false},
                          {1, 2, TVoxelFormat::Grey16, false}, {4, 2, TVoxelFormat::None, false}};
    for (const Case& c : cases) {
        CRecordingMessageSink sink;
        CScopedMessageSink scoped(&sink);
        EXPECT_EQ(TextureVoxelFormat(c.type, c.bytes), c.format) << c.type << "/" << c.bytes;
        const auto messages = sink.GetMessages();
        if (c.reported) {
            ASSERT_EQ(messages.size(), 1u) << c.type << "/" << c.bytes;
            EXPECT_EQ(messages[0].Text, "Internal error: Current image bit depth not supported 1");
            EXPECT_EQ(messages[0].Kind, eUserMessageKind::Information);
        } else {
            EXPECT_TRUE(messages.empty()) << c.type << "/" << c.bytes;
        }
    }
}

TEST(DebugDump, OnlyPlainFileNamesInTheFolder)
{
    EXPECT_EQ(DebugDumpPath("/cache/debug", "corners.raw"), "/cache/debug/corners.raw");
    EXPECT_EQ(DebugDumpPath("/cache/debug/", "c"), "/cache/debug/c");
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "C:x", "x..y", "."}) {
        EXPECT_EQ(DebugDumpPath("/cache/debug", bad), "") << bad;
    }
    EXPECT_EQ(DebugDumpPath("", "c"), "");
}

}  // namespace
