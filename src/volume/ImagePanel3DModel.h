#pragma once
// The plain geometry of the OpenGL volume slice panel: the texture matrix that
// cuts a slice out of the volume cube, the projection of one matrix cell, the
// shapes and voxel formats a cube may be uploaded in, and the names of the
// debug dumps. The widget and its renderer only hand these to OpenGL.

#include <array>
#include <string>

#include "settings/ControlTypes.h"

namespace volume3d {

// A 4 x 4 matrix in OpenGL's column-major order (element (row, col) at
// col * 4 + row).
struct TMatrix4
{
    std::array<float, 16> m{};
    float At(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float& At(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
};

TMatrix4 Identity();
// a * b: applying the result to a vector applies b first.
TMatrix4 Multiply(const TMatrix4& a, const TMatrix4& b);
TMatrix4 Translation(float x, float y, float z);
TMatrix4 Scaling(float x, float y, float z);
// Rotation by degrees about the axis (x, y, z), as OpenGL's glRotate.
TMatrix4 Rotation(float degrees, float x, float y, float z);
// The matrices of gluPerspective and glOrtho.
TMatrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar);
TMatrix4 Ortho(double left, double right, double bottom, double top, double zNear, double zFar);
// The transformed point (x, y, z, 1), divided by w.
std::array<float, 3> Transform(const TMatrix4& matrix, float x, float y, float z);

// The voxel counts of a volume: columns, rows and frames.
struct TVolumeExtent
{
    int Width = 0;
    int Height = 0;
    int Frames = 0;
    bool Empty() const { return Width <= 0 || Height <= 0 || Frames <= 0; }
    bool operator==(const TVolumeExtent&) const = default;
};

// The texture matrix of one slice of a W x H x D volume: translate (0.5,
// 0.5, 0.5), scale by 1/2, translate by the volume-space centre c, scale
// volume space to voxels, rotate by r.x about x, then r.y about y, then r.z
// about z (degrees, in voxel units, so that a turn keeps its angle in a
// volume that is not a cube), and place the quad [-1, 1]^2 x {0} over the
// W x H pixels of the frame. Each pixel of the quad samples the point the
// reslicer computes for the same pixel of the plane (its corner at the
// centre minus half the frame), so the cell and the adjusted slice agree.
TMatrix4 SliceTextureMatrix(const std::array<float, 3>& c, const std::array<float, 3>& rotation,
                            const TVolumeExtent& extent);
// The volume-space centre of a slice centre in voxels: -1 .. 1 over each
// side, (centre + 0.5) * 2/E - 1 per component.
std::array<float, 3> VolumeSpaceCentre(const std::array<float, 3>& centreVoxels, const TVolumeExtent& extent);
// The cube view draws the volume with the width as its unit: the quad's x
// and the depth share one scale, so a turn about y keeps its angle. The
// outline box is [-1, 1] x [-1, 1] x [-D/W, D/W]; these are the slice
// centre and a point of the centre path in that space.
std::array<float, 3> OutlineCentre(const std::array<float, 3>& centreVoxels, const TVolumeExtent& extent);
float OutlineHalfDepth(const TVolumeExtent& extent);
// The model-view matrix of the volume outline of a rotated slice: camera at
// distance 4, then the inverse slice rotation and the inverse centre shift
// (c from OutlineCentre).
TMatrix4 OutlineModelView(const std::array<float, 3>& c, const std::array<float, 3>& rotation);

// Projection modes of the cells.
enum : unsigned char { pmPerspective = 0, pmOrthographic = 1 };

// Viewport (OpenGL's bottom-left origin) and projection of one cell.
struct TCellProjection
{
    int ViewportX = 0;
    int ViewportY = 0;
    int ViewportWidth = 0;
    int ViewportHeight = 0;
    TMatrix4 Projection;
    // The orthographic bounds (left, right, bottom, top) when orthographic.
    bool Orthographic = false;
    double Left = -1, Right = 1, Bottom = -1, Top = 1;
};

// The whole-window projection: height 0 counts as 1; perspective 45 degrees,
// near 2, far 100, or the square -1..1 with depth -30..30.
TCellProjection WindowProjection(int width, int height, unsigned char mode);
// One cell (client pixels, client height for the bottom-left viewport). In
// orthographic mode with fit or box, or without a volume, the view is the
// -1..1 square; otherwise the frame's 2D image (imageWidth x imageHeight) at
// the zoom (percent) and pan of the cells, so that the plane covers exactly
// the pixels the cell's image covers. A zoom of 0 or less counts as the
// plain square; negative pans count as 0.
TCellProjection CellProjection(const TRect& cell, int clientHeight, unsigned char mode, bool fitToView,
                               bool showBox, int imageWidth, int imageHeight, int panX, int panY,
                               double zoomPercent);

// The largest side of a volume texture.
constexpr int kMaxVolumeEdge = 256;
// The extent of a volume of the given shape that may be uploaded: every side
// from 1 to maxEdge (the smaller of kMaxVolumeEdge and the driver's largest
// 3D texture); an empty extent otherwise.
TVolumeExtent VolumeExtentForUpload(unsigned width, unsigned height, unsigned frames,
                                    int maxEdge = kMaxVolumeEdge);

// How the voxels of a cube go to the texture.
enum class TVoxelFormat { None, Grey8, Grey16, Grey32, Float32, Rgb8 };
// By sample kind (1 grey, 2 colour, 3 float) and bytes per pixel; a float
// cube is valid only with 4 bytes per voxel.
TVoxelFormat VoxelFormatOf(unsigned type, unsigned bytesPerPixel);
int BytesPerVoxel(TVoxelFormat format);
// The format a cube is converted to for the texture: VoxelFormatOf, and a
// floating-point cube whose voxels are not 4 bytes is an internal error the
// user is told of (a message); None for it as for every other refusal.
TVoxelFormat TextureVoxelFormat(unsigned type, unsigned bytesPerPixel);

// The path of a debug dump: the plain file name in the folder; empty when the
// name is empty or holds a separator, a drive colon or "..".
std::string DebugDumpPath(const std::string& folder, const std::string& name);

}  // namespace volume3d

// ---- the slices of the volume slice panel ----

#include <vector>

#include "volume/SliceGeometry.h"

// One record per slice of the series (rotation, centre, lock), the rotation
// the user is adjusting on the current slice, the interpolation of the
// unlocked slices between the locked ones and the slice centres along the
// slice normals from a reference slice.
class TImagePanel3DSlices {
public:
    using TPoint3 = ZQM::CPoint<float>;

    // n slices of frames width x height (a cube without them): rotation 0,
    // centre (width/2, height/2, i), unlocked, image index i; the current
    // slice n/2 with rotation 0.
    void Reset(int count, int width = -1, int height = -1);
    void Clear();

    int GetSliceCount() const { return static_cast<int>(Slices.size()); }
    int GetSliceIndex() const { return Index; }
    const std::vector<ZQM::Slice>& GetSlices() const { return Slices; }
    std::vector<ZQM::Slice>& GetSlices() { return Slices; }
    std::vector<std::array<float, 3>> Centres() const;

    // False for an index outside the slices; else the rotation is carried
    // to the new slice (interpolated: its own; otherwise the locked slice
    // nearest the old index on the way, or unchanged).
    bool SetSliceIndex(int index);
    // False (and nothing changed) when the current slice is locked.
    bool SetRotation(const TPoint3& rotation);
    const TPoint3& GetRotation() const { return Rotation; }
    // The current slice takes the rotation and is locked / is unlocked.
    void LockCurrentSlice();
    void UnlockCurrentSlice();
    bool GetCurrentSliceLocked() const;
    TPoint3 GetSliceRotation(int index) const;
    void SetSliceRotation(int index, const TPoint3& rotation);
    void SetSliceLocked(int index, bool locked);

    // Enabled: the unlocked slices get their angles from the locked ones
    // (method 0 linear, 1 cubic spline) and `angles` every slice's y angle;
    // disabled: the unlocked slices go back to 0. The centres are placed
    // again in both cases. False when the interpolation failed.
    bool ApplyInterpolation(bool enable, std::vector<double>& angles, const std::vector<double>& suggestions,
                            int rangeStart, int rangeEnd, unsigned char method);
    bool GetInterpolationActive() const { return Interpolating; }

    // The reference slice (index) and its position x, which anchor the
    // centres (at the middle row and the middle frame); the centres are
    // placed again.
    void SetReference(int index, double x);
    void PlaceCentres();

private:
    std::vector<ZQM::Slice> Slices;
    int Index = 0;
    TPoint3 Rotation;
    bool Interpolating = false;
    int ReferenceIndex = -1;
    double ReferenceX = 0.0;
    int FrameHeight = 0;
};
