// The plain geometry of the volume slice panel: cell projections with fit,
// pan and zoom, the texture matrix of a slice, the cube shapes and voxel
// kinds that may be uploaded, and the refused debug dump names.

#include <gtest/gtest.h>

#include <cmath>

#include "volume/ImagePanel3DModel.h"

using namespace volume3d;

namespace {

struct OrthoCase
{
    const char* name;
    TRect cell;
    bool fit;
    bool box;
    int cubeWidth;
    int panX, panY;
    double zoom;
    double left, right, bottom, top;
};

class CellOrtho : public ::testing::TestWithParam<OrthoCase> {};

TEST_P(CellOrtho, GivesTheBoundsOfThePartTheCellShows)
{
    const OrthoCase c = GetParam();
    const TCellProjection p = CellProjection(c.cell, 600, pmOrthographic, c.fit, c.box, c.cubeWidth, c.panX, c.panY,
                                             c.zoom);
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
        OrthoCase{"plain", {10, 20, 266, 276}, false, false, 256, 0, 0, 100, -1, 1, -1, 1},
        OrthoCase{"fit", {0, 0, 100, 100}, true, false, 256, 50, 50, 300, -1, 1, -1, 1},
        OrthoCase{"box", {0, 0, 100, 100}, false, true, 256, 50, 50, 300, -1, 1, -1, 1},
        OrthoCase{"no cube", {0, 0, 100, 100}, false, false, 0, 0, 0, 100, -1, 1, -1, 1},
        OrthoCase{"zoom 0 gives no division", {0, 0, 100, 100}, false, false, 256, 0, 0, 0, -1, 1, -1, 1},
        // Negative pans count as 0.
        OrthoCase{"negative pan", {0, 0, 256, 256}, false, false, 256, -40, -7, 100, -1, 1, -1, 1},
        // 200 %: the cell shows a quarter; pan 256 shifts by half the image.
        OrthoCase{"zoom 200 pan", {0, 0, 256, 256}, false, false, 256, 256, 0, 200, 0, 1, 0, 1},
        // Above 100 % the pan stops where the image edge meets the cell edge.
        OrthoCase{"pan limited", {0, 0, 256, 256}, false, false, 256, 1000, 1000, 200, 0, 1, -1, 0},
        // Half as wide a cell at 100 %: the left half of the image.
        OrthoCase{"narrow cell", {0, 0, 128, 128}, false, false, 256, 0, 0, 100, -1, 0, 0, 1}),
    [](const ::testing::TestParamInfo<OrthoCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(CellProjectionViewport, UsesTheBottomLeftOriginAndPerspectiveOfTheCellShape)
{
    const TCellProjection p = CellProjection(TRect{10, 20, 110, 70}, 300, pmPerspective, true, false, 256, 0, 0, 100);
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

TEST(SliceTexture, TheQuadCornersMapOntoTheCubeThroughTheSliceCentre)
{
    // Slice 3 of an 8-voxel cube at (4, 4, 3), not turned: the quad covers
    // the frame, z at voxel 3's centre, x and y half a voxel in.
    const auto c = CubeSpaceCentre({4, 4, 3}, 8);
    const TMatrix4 t = SliceTextureMatrix(c, {0, 0, 0});
    const auto lowerLeft = Transform(t, -1, -1, 0);
    const auto upperRight = Transform(t, 1, 1, 0);
    EXPECT_NEAR(lowerLeft[0], 0.5f / 8, 1e-6);
    EXPECT_NEAR(upperRight[1], 1.0f + 0.5f / 8, 1e-6);
    EXPECT_NEAR(lowerLeft[2], 3.5f / 8, 1e-6);
}

TEST(SliceTexture, TurningAboutYTiltsTheRightEdgeTowardTheFirstFrame)
{
    // Rotation x, then y, then z; with only y turned, the right edge of the
    // quad (x = 1) goes to z = -sin(a) in cube space.
    const TMatrix4 t = SliceTextureMatrix({0, 0, 0}, {0, 30, 0});
    const auto right = Transform(t, 1, 0, 0);
    EXPECT_NEAR(right[0], 0.5 + 0.5 * std::cos(M_PI / 6), 1e-6);
    EXPECT_NEAR(right[2], 0.5 - 0.5 * std::sin(M_PI / 6), 1e-6);
    // The order matters once two angles are set: x then y differs from y then x.
    const TMatrix4 xy = SliceTextureMatrix({0, 0, 0}, {20, 30, 0});
    const TMatrix4 yx = Multiply(Multiply(Translation(0.5f, 0.5f, 0.5f), Scaling(0.5f, 0.5f, 0.5f)),
                                 Multiply(Rotation(30, 0, 1, 0), Rotation(20, 1, 0, 0)));
    const auto a = Transform(xy, 1, 1, 0);
    const auto b = Transform(yx, 1, 1, 0);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 1e-3);
}

TEST(CubeUpload, AcceptsOnlyCubesUpTo256)
{
    struct Case
    {
        unsigned w, h, f;
        int n;
    };
    const Case cases[] = {{16, 16, 16, 16}, {256, 256, 256, 256}, {257, 257, 257, 0}, {16, 16, 15, 0},
                          {16, 15, 16, 0},  {0, 0, 0, 0},         {5, 5, 5, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(CubeEdgeForUpload(c.w, c.h, c.f), c.n) << c.w << "x" << c.h << "x" << c.f;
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
