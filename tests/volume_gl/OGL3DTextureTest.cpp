// The volume texture under a real OpenGL context: uploads of cubes of each
// voxel kind read back voxel by voxel, slices drawn at 0 and 30 degrees
// compared with the values the plane passes through, the cell projection
// with pan and zoom, and clearing one cell only.

#include <gtest/gtest.h>

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

#include <cmath>
#include <cstring>
#include <functional>

#include "GlTestContext.h"
#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "volume/Reslice.h"
#include "volume/qt/OGL3DTexture.h"

namespace {

using Pattern = std::function<double(int x, int y, int z)>;

// A stack of `frames` frames of width x height voxels: 1 grey, 3 float;
// bytes 1, 2 or 4.
CSafePtr<CImage> MakeStack(int width, int height, int frames, unsigned type, unsigned bytes, const Pattern& value)
{
    const unsigned bits = type == CImage::TypeFloat ? 32 : bytes * 8;
    CSafePtr<CImage> cube(new CImage(unsigned(width), unsigned(height), bits, bytes, unsigned(frames), type));
    for (int z = 0; z < frames; ++z) {
        unsigned char* frame = cube->GetFrameBuffer(unsigned(z));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double v = value(x, y, z);
                unsigned char* p = frame + (std::size_t(y) * width + x) * bytes;
                if (type == CImage::TypeFloat) {
                    const float f = float(v);
                    std::memcpy(p, &f, 4);
                } else if (bytes == 1) {
                    *p = static_cast<unsigned char>(v);
                } else if (bytes == 2) {
                    const auto w = static_cast<std::uint16_t>(v);
                    std::memcpy(p, &w, 2);
                } else {
                    const auto w = static_cast<std::uint32_t>(v);
                    std::memcpy(p, &w, 4);
                }
            }
        }
    }
    return cube;
}

// A cube of n frames of n x n voxels (or `frames` frames).
CSafePtr<CImage> MakeCube(int n, unsigned type, unsigned bytes, const Pattern& value, int frames = -1)
{
    return MakeStack(n, n, frames < 0 ? n : frames, type, bytes, value);
}

// Reads the texture back and counts the voxels that differ from `pattern`
// (a failure is added for the first few); checks the internal format too.
int WrongVoxels(GlTestContext& gl, COGL3DTexture& texture, const volume3d::TVolumeExtent& e, unsigned type,
                unsigned bytes, const Pattern& pattern)
{
    auto* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(gl.Context());
    if (!f) {
        ADD_FAILURE() << "no 3.3 core functions";
        return -1;
    }
    f->glBindTexture(GL_TEXTURE_3D, texture.GetTextureId());
    GLint width = 0, height = 0, depth = 0, internal = 0;
    f->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &width);
    f->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &height);
    f->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    f->glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ((volume3d::TVolumeExtent{width, height, depth}), e);
    const GLint expectedInternal = type == CImage::TypeFloat ? GL_R32F : bytes == 1 ? GL_R8 : GL_R16;
    EXPECT_EQ(internal, expectedInternal);
    if (width != e.Width || height != e.Height || depth != e.Frames) {
        return -1;
    }
    std::vector<float> back(std::size_t(e.Width) * e.Height * e.Frames, -1.0f);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f->glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_FLOAT, back.data());
    const double scale = type == CImage::TypeFloat ? 1.0 : bytes == 1 ? 255.0 : 65535.0;
    int wrong = 0;
    for (int z = 0; z < e.Frames; ++z) {
        for (int y = 0; y < e.Height; ++y) {
            for (int x = 0; x < e.Width; ++x) {
                const double got = back[(std::size_t(z) * e.Height + y) * e.Width + x] * scale;
                if (std::abs(got - pattern(x, y, z)) > 0.5 && ++wrong < 5) {
                    ADD_FAILURE() << "voxel (" << x << "," << y << "," << z << "): " << got << " instead of "
                                  << pattern(x, y, z);
                }
            }
        }
    }
    return wrong;
}

struct UploadCase {
    int n;
    unsigned type;
    unsigned bytes;
};

class TextureUpload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(TextureUpload, KeepsEveryVoxelOfTheXPlus10YPlus100ZPattern)
{
    const UploadCase c = GetParam();
    GlTestContext gl;
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(64, 64, 16));
    // Bytes keep the pattern modulo 256; wider voxels keep it whole.
    const Pattern pattern = [&](int x, int y, int z) {
        const int v = x + 10 * y + 100 * z;
        return c.bytes == 1 ? double(v % 256) : double(v);
    };
    ASSERT_TRUE(texture.SetCube(MakeCube(c.n, c.type, c.bytes, pattern)));
    EXPECT_EQ(texture.GetVolumeSize(), c.n);

    EXPECT_EQ(WrongVoxels(gl, texture, {c.n, c.n, c.n}, c.type, c.bytes, pattern), 0);
}

INSTANTIATE_TEST_SUITE_P(Cubes, TextureUpload,
                         ::testing::Values(UploadCase{16, CImage::TypeGrey, 1}, UploadCase{16, CImage::TypeGrey, 2},
                                           UploadCase{16, CImage::TypeFloat, 4}, UploadCase{64, CImage::TypeGrey, 1},
                                           UploadCase{64, CImage::TypeGrey, 2}, UploadCase{64, CImage::TypeFloat, 4}));

// One texture given cube after cube: one of the size and voxels of the one
// before is written into its storage, and each holds only its own voxels,
// whatever came before it (other values, other voxel bytes, another extent,
// a refused cube).
TEST(TextureUpload, EachCubeOfASequenceHoldsItsOwnVoxels)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(64, 64, 16));
    const Pattern a = [](int x, int y, int z) { return double(x + 10 * y + 100 * z); };
    const Pattern b = [](int x, int y, int z) { return double(60000 - x * 7 - y * 300 - z * 11); };
    const Pattern small = [](int x, int y, int z) { return double((x * 3 + y * 5 + z * 7) % 256); };

    ASSERT_TRUE(texture.SetCube(MakeCube(16, CImage::TypeGrey, 2, a)));
    const unsigned first = texture.GetTextureId();
    EXPECT_EQ(WrongVoxels(gl, texture, {16, 16, 16}, CImage::TypeGrey, 2, a), 0);
    ASSERT_TRUE(texture.SetCube(MakeCube(16, CImage::TypeGrey, 2, b)));
    EXPECT_EQ(texture.GetTextureId(), first);
    EXPECT_EQ(WrongVoxels(gl, texture, {16, 16, 16}, CImage::TypeGrey, 2, b), 0);
    // Other voxel bytes, then another extent: storage of their own.
    ASSERT_TRUE(texture.SetCube(MakeCube(16, CImage::TypeGrey, 1, small)));
    EXPECT_EQ(WrongVoxels(gl, texture, {16, 16, 16}, CImage::TypeGrey, 1, small), 0);
    ASSERT_TRUE(texture.SetCube(MakeStack(12, 16, 9, CImage::TypeGrey, 1, small)));
    EXPECT_EQ(WrongVoxels(gl, texture, {12, 16, 9}, CImage::TypeGrey, 1, small), 0);
    // After a refused cube, the next of the old size still holds its own.
    EXPECT_FALSE(texture.SetCube(MakeCube(257, CImage::TypeGrey, 1, small, 2)));
    EXPECT_EQ(texture.GetVolumeSize(), 0);
    const Pattern other = [](int x, int y, int z) { return double((200 - x * 11 - y * 2 - z) & 255); };
    ASSERT_TRUE(texture.SetCube(MakeStack(12, 16, 9, CImage::TypeGrey, 1, other)));
    EXPECT_EQ(WrongVoxels(gl, texture, {12, 16, 9}, CImage::TypeGrey, 1, other), 0);
}

TEST(TextureUploadRefusal, StacksOfAnyShapeUpTo256AndNothingElse)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(64, 64, 16));
    const Pattern zero = [](int, int, int) { return 0.0; };
    // A stack of frames wider than it is deep is a volume like any other.
    EXPECT_TRUE(texture.SetCube(MakeCube(16, CImage::TypeGrey, 1, zero, 15)));
    EXPECT_EQ(texture.GetVolumeExtent(), (volume3d::TVolumeExtent{16, 16, 15}));
    // A side above 256 is refused.
    EXPECT_FALSE(texture.SetCube(MakeCube(257, CImage::TypeGrey, 1, zero, 2)));
    EXPECT_EQ(texture.GetVolumeSize(), 0);
    EXPECT_FALSE(texture.SetCube(CSafePtr<CImage>()));
    // Edges that are no multiple of 4 upload as they are.
    EXPECT_TRUE(texture.SetCube(MakeCube(5, CImage::TypeGrey, 1, zero)));
    EXPECT_EQ(texture.GetVolumeSize(), 5);
    // A floating-point cube of 2-byte voxels is refused with the internal
    // error shown once.
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    // (The image itself keeps floats at 4 bytes; the field says otherwise.)
    CSafePtr<CImage> halfFloats(new CImage(8, 8, 32, 4, 8, CImage::TypeFloat));
    halfFloats->bytesPerPixel = 2;
    EXPECT_FALSE(texture.SetCube(halfFloats));
    EXPECT_EQ(texture.GetVolumeSize(), 0);
    const auto messages = sink.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Internal error: Current image bit depth not supported 1");
}

TEST(TextureContext, WithoutACurrentContextNothingIsInitialised)
{
    qttest::EnsureQtApplication();
    COGL3DTexture texture;
    if (QOpenGLContext::currentContext()) {
        QOpenGLContext::currentContext()->doneCurrent();
    }
    EXPECT_FALSE(texture.InitializeContext(10, 10, 16));
    EXPECT_FALSE(texture.IsInitialized());
}

// The value a slice drawn into a whole n x n orthographic cell shows at
// column j and row i (from the bottom): the plane through the slice centre
// (n/2, n/2, k) turned by `degrees` about y, pixel (j, i) at the point
// (j - n/2, i - n/2) from the centre (where the reslicer samples it), sampled
// linearly between voxel centres. Written out here independently of the
// renderer's matrices.
bool ExpectedSample(int n, int k, double degrees, int j, int i, const Pattern& pattern, double& value)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double x = j - n / 2, y = i - n / 2;
    const double u[3] = {n / 2 + std::cos(a) * x, n / 2 + y, k - std::sin(a) * x};
    for (int axis = 0; axis < 3; ++axis) {
        if (u[axis] < 0.0 || u[axis] > n - 1.0) {
            return false;  // at the clamped edge
        }
    }
    // Trilinear interpolation of the pattern.
    const int x0 = std::min(int(u[0]), n - 2), y0 = std::min(int(u[1]), n - 2), z0 = std::min(int(u[2]), n - 2);
    const double fx = u[0] - x0, fy = u[1] - y0, fz = u[2] - z0;
    value = 0.0;
    for (int dz = 0; dz < 2; ++dz) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
                value += w * pattern(x0 + dx, y0 + dy, z0 + dz);
            }
        }
    }
    return true;
}

struct RenderCase {
    unsigned bytes;
    double degrees;
};

class SliceRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(SliceRender, ShowsThePlaneThroughTheSliceCentre)
{
    const RenderCase rc = GetParam();
    const int n = 32;
    const int k = 11;
    GlTestContext gl(n, n);
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(n, n, 16));
    texture.SetProjectionMode(volume3d::pmOrthographic);
    // Grey levels 0..~250 whatever the voxel width.
    const Pattern grey = [](int x, int y, int z) { return 3.0 * x + 4.0 * y + 1.5 * z; };
    const double unit = rc.bytes == 1 ? 1.0 : 257.0;
    ASSERT_TRUE(texture.SetCube(
        MakeCube(n, CImage::TypeGrey, rc.bytes, [&](int x, int y, int z) { return grey(x, y, z) * unit; })));
    std::vector<COGL3DTexture::TVec3> centres;
    for (int z = 0; z < n; ++z) {
        centres.push_back({float(n / 2), float(n / 2), float(z)});
    }
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, n, n}, n, n, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(k, {0.0f, float(rc.degrees), 0.0f}, centres, false);
    texture.Present();
    const QImage shot = gl.Read();
    int compared = 0;
    for (int i = 1; i < n - 1; ++i) {
        for (int j = 1; j < n - 1; ++j) {
            double expected = 0.0;
            if (!ExpectedSample(n, k, rc.degrees, j, i, grey, expected)) {
                continue;
            }
            const int got = qRed(shot.pixel(j, n - 1 - i));
            EXPECT_NEAR(got, expected, 2.0) << "column " << j << " row " << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, (n - 2) * (n - 2) / 2);
}

INSTANTIATE_TEST_SUITE_P(Angles, SliceRender,
                         ::testing::Values(RenderCase{1, 0.0}, RenderCase{2, 0.0}, RenderCase{1, 30.0},
                                           RenderCase{2, 30.0}, RenderCase{1, -30.0}));

// A stack that is no cube (64 x 48 frames, 12 deep, 16 bits, x + 10y +
// 100z), drawn into a cell as large as a frame at 0 and 30 degrees and read
// back at full depth: each pixel is the reslicer's pixel of the same plane
// within 2 grey levels (points at the volume's border left out, where the
// two treat the missing neighbours differently).
class StackRender : public ::testing::TestWithParam<double> {};

TEST_P(StackRender, ANonCubicStackShowsTheReslicersPlane)
{
    const double degrees = GetParam();
    const int w = 64, h = 48, d = 12, k = 5;
    GlTestContext gl(w, h, true);
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context with a float frame buffer";
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(w, h, 16));
    texture.SetProjectionMode(volume3d::pmOrthographic);
    const Pattern pattern = [](int x, int y, int z) { return double(x + 10 * y + 100 * z); };
    const CSafePtr<CImage> volume = MakeStack(w, h, d, CImage::TypeGrey, 2, pattern);
    ASSERT_TRUE(texture.SetCube(volume));
    EXPECT_EQ(texture.GetVolumeExtent(), (volume3d::TVolumeExtent{w, h, d}));
    std::vector<COGL3DTexture::TVec3> centres;
    for (int z = 0; z < d; ++z) {
        centres.push_back({float(w / 2), float(h / 2), float(z)});
    }
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, w, h}, w, h, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(k, {0.0f, float(degrees), 0.0f}, centres, false);
    texture.Present();
    const std::vector<float> shot = gl.ReadRed();

    CSafePtr<CImage> plane;
    const double position[3] = {w / 2, h / 2, k};
    const double angles[3] = {0.0, degrees * 0.017453292519943295, 0.0};
    CBaseMatrix<float> origin, cornerU, cornerV;
    ASSERT_TRUE(ResliceImage(volume, plane, position, angles, origin, cornerU, cornerV));
    ASSERT_EQ(int(plane->width), w);
    ASSERT_EQ(int(plane->height), h);
    const auto* resliced = reinterpret_cast<const std::uint16_t*>(plane->GetFrameBuffer(0));
    const double sizes[3] = {double(w), double(h), double(d)};
    int compared = 0, wrong = 0;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // The reslicer's point of pixel (i, j); row j is the quad's row j
            // from the bottom.
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis) {
                const double o = origin.Get(axis, -1);
                const double p = o + (cornerU.Get(axis, -1) - o) * i / w + (cornerV.Get(axis, -1) - o) * j / h;
                inside = inside && p >= 0.0 && p <= sizes[axis] - 1.0;
            }
            if (!inside) {
                continue;
            }
            const double got = shot[std::size_t(h - 1 - j) * w + i] * 65535.0;
            const int expected = resliced[std::size_t(j) * w + i];
            ++compared;
            if (std::abs(got - expected) > 2.0 && ++wrong <= 5) {
                ADD_FAILURE() << degrees << " degrees, pixel (" << i << "," << j << "): " << got << " instead of "
                              << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Upright the whole frame lies inside; turned, the part the 12 frames hold.
    EXPECT_GT(compared, degrees == 0.0 ? (w - 1) * (h - 1) - 1 : 18 * (h - 1));
}

INSTANTIATE_TEST_SUITE_P(Angles, StackRender, ::testing::Values(0.0, 30.0));

TEST(StackRenderCubeView, AFlatStackDrawsAFlatBoxAroundItsPlane)
{
    GlTestContext gl(128, 128);
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(128, 128, 16));
    texture.SetProjectionMode(volume3d::pmPerspective);
    texture.SetShowBox(true);
    ASSERT_TRUE(texture.SetCube(MakeStack(64, 48, 12, CImage::TypeGrey, 1, [](int, int, int) { return 100.0; })));
    std::vector<COGL3DTexture::TVec3> centres;
    for (int z = 0; z < 12; ++z) {
        centres.push_back({32.0f, 24.0f, float(z)});
    }
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, 128, 128}, 128, 128, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(6, {0, 30, 0}, centres, false);
    texture.Present();
    const QImage shot = gl.Read();
    int blue = 0, green = 0, slice = 0;
    int greyTop = shot.height(), greyBottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 50 && qGreen(p) < 50)
                ++blue;
            if (qGreen(p) > 200 && qRed(p) < 50 && qBlue(p) < 50)
                ++green;
            if (std::abs(qRed(p) - 100) <= 2 && qRed(p) == qGreen(p))
                ++slice;
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && std::abs(qRed(p) - 128) < 4) {
                greyTop = std::min(greyTop, y);
                greyBottom = std::max(greyBottom, y);
            }
        }
    }
    EXPECT_GT(blue, 20) << "plane outline";
    EXPECT_GT(green, 5) << "centre path";
    EXPECT_GT(slice, 500) << "the slice itself";
    // The box is as high as the plane and only 12/64 as deep as wide: its
    // nearest edge stays near the plane (about 93 pixels high at distance
    // 3.3), where a cube's turned front edge would come to 2.6 (about 119).
    ASSERT_GE(greyBottom, 0) << "volume edges";
    EXPECT_GT(greyBottom - greyTop, 75);
    EXPECT_LT(greyBottom - greyTop, 100);
}

TEST(SliceRenderCells, ClearingACellLeavesTheCellsDrawnBefore)
{
    const int n = 16;
    GlTestContext gl(2 * n, n);
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(2 * n, n, 16));
    texture.SetProjectionMode(volume3d::pmOrthographic);
    ASSERT_TRUE(texture.SetCube(MakeCube(n, CImage::TypeGrey, 1, [](int, int, int) { return 200.0; })));
    const std::vector<COGL3DTexture::TVec3> centres(n, COGL3DTexture::TVec3{8, 8, 8});
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, n, n}, 2 * n, n, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(3, {0, 0, 0}, centres, false);
    texture.SetCellProjection(TRect{n, 0, 2 * n, n}, 2 * n, n, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(4, {0, 0, 0}, centres, true);
    texture.Present();
    const QImage shot = gl.Read();
    EXPECT_NEAR(qRed(shot.pixel(n / 2, n / 2)), 200, 2);
    EXPECT_EQ(qRed(shot.pixel(n + n / 2, n / 2)), 0);
}

TEST(SliceRenderCells, ZoomAndPanShowThePartOfTheImageTheCellShows)
{
    // A cube whose columns are 8 x column: at 200 % with pan (n, 0) the cell
    // shows the right half of the image, so its left edge shows column n/2.
    const int n = 32;
    GlTestContext gl(n, n);
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(n, n, 16));
    texture.SetProjectionMode(volume3d::pmOrthographic);
    ASSERT_TRUE(texture.SetCube(MakeCube(n, CImage::TypeGrey, 1, [](int x, int, int) { return 7.0 * x; })));
    std::vector<COGL3DTexture::TVec3> centres(n, COGL3DTexture::TVec3{float(n / 2), float(n / 2), 4});
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, n, n}, n, n, false, n, 0, CurrencyFromDouble(200));
    texture.RenderSlice(0, {0, 0, 0}, centres, false);
    texture.Present();
    const QImage zoomed = gl.Read();
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, n, n}, n, n, false, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(0, {0, 0, 0}, centres, false);
    texture.Present();
    const QImage plain = gl.Read();
    // Two zoomed pixels per image pixel, starting at the image's middle.
    for (int j = 2; j < n - 2; j += 2) {
        EXPECT_NEAR(qRed(zoomed.pixel(j, n / 2)), qRed(plain.pixel(n / 2 + j / 2, n / 2)), 4) << "column " << j;
    }
}

TEST(SliceRenderCells, CubeViewDrawsTheOutlinesInPerspective)
{
    const int n = 16;
    GlTestContext gl(128, 128);
    ASSERT_TRUE(gl.Ok());
    COGL3DTexture texture;
    ASSERT_TRUE(texture.InitializeContext(128, 128, 16));
    texture.SetProjectionMode(volume3d::pmPerspective);
    texture.SetShowBox(true);
    ASSERT_TRUE(texture.SetCube(MakeCube(n, CImage::TypeGrey, 1, [](int, int, int) { return 100.0; })));
    std::vector<COGL3DTexture::TVec3> centres;
    for (int z = 0; z < n; ++z) {
        centres.push_back({float(n / 2) + float(z % 3), float(n / 2), float(z)});
    }
    texture.ClearBuffers();
    texture.SetCellProjection(TRect{0, 0, 128, 128}, 128, 128, true, 0, 0, CurrencyFromDouble(100));
    texture.RenderSlice(8, {0, 30, 0}, centres, false);
    texture.Present();
    const QImage shot = gl.Read();
    int blue = 0, green = 0, grey = 0, slice = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 50 && qGreen(p) < 50)
                ++blue;
            if (qGreen(p) > 200 && qRed(p) < 50 && qBlue(p) < 50)
                ++green;
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && std::abs(qRed(p) - 128) < 4)
                ++grey;
            if (std::abs(qRed(p) - 100) <= 2 && qRed(p) == qGreen(p))
                ++slice;
        }
    }
    EXPECT_GT(blue, 20) << "plane outline";
    EXPECT_GT(green, 5) << "centre path";
    EXPECT_GT(grey, 20) << "volume edges";
    EXPECT_GT(slice, 500) << "the slice itself";
    // In perspective the unit square at distance 4 fills much less than the cell.
    EXPECT_EQ(qRed(shot.pixel(2, 2)), 0);
}

}  // namespace
