/*
 * Computes the matrices, projections and volume limits for showing slices of an image volume, and
 * keeps the slices' centres, rotations and locks. Matrices act on column vectors, so in a chain of
 * Multiply calls the factor added last is applied to a point first. TImagePanel3DSlices holds one
 * current index and one current rotation beside the rotations stored per slice. Locking copies the
 * current rotation into the slice, and moving to another index may load a stored one back.
 */
#include "volume/ImagePanel3DModel.h"

#include "coretal/MessageSink.h"

#include <algorithm>
#include <cmath>

namespace volume3d {

TMatrix4 Identity()
{
    // Only the diagonal is written, so this relies on a new TMatrix4 being all zeros.
    TMatrix4 r;
    for (int i = 0; i < 4; ++i) {
        r.At(i, i) = 1.0f;
    }
    return r;
}

// The product applies b first and then a. It is built in a separate matrix, so assigning the
// result to one of the operands is fine.
TMatrix4 Multiply(const TMatrix4& a, const TMatrix4& b)
{
    TMatrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.At(row, k) * b.At(k, col);
            }
            r.At(row, col) = sum;
        }
    }
    return r;
}

TMatrix4 Translation(float x, float y, float z)
{
    TMatrix4 r = Identity();
    r.At(0, 3) = x;
    r.At(1, 3) = y;
    r.At(2, 3) = z;
    return r;
}

TMatrix4 Scaling(float x, float y, float z)
{
    TMatrix4 r = Identity();
    r.At(0, 0) = x;
    r.At(1, 1) = y;
    r.At(2, 2) = z;
    return r;
}

// Rotation about any axis through the origin. The axis need not have unit length, and a zero axis
// gives the identity. 90 degrees about z takes (1, 0, 0) to (0, 1, 0).
TMatrix4 Rotation(float degrees, float x, float y, float z)
{
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    TMatrix4 r = Identity();
    if (length == 0.0) {
        return r;
    }
    const double ux = x / length, uy = y / length, uz = z / length;
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    r.At(0, 0) = float(ux * ux * t + c);
    r.At(0, 1) = float(ux * uy * t - uz * s);
    r.At(0, 2) = float(ux * uz * t + uy * s);
    r.At(1, 0) = float(uy * ux * t + uz * s);
    r.At(1, 1) = float(uy * uy * t + c);
    r.At(1, 2) = float(uy * uz * t - ux * s);
    r.At(2, 0) = float(uz * ux * t - uy * s);
    r.At(2, 1) = float(uz * uy * t + ux * s);
    r.At(2, 2) = float(uz * uz * t + c);
    return r;
}

TMatrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar)
{
    TMatrix4 r;
    // Dividing by 360 instead of 180 gives half the angle in radians: 45 degrees lead to tan 22.5
    // = 0.414 and f = 2.414. The aspect must not be zero, and zNear and zFar must differ.
    const double f = 1.0 / std::tan(fovyDegrees * 3.14159265358979323846 / 360.0);
    r.At(0, 0) = float(f / aspect);
    r.At(1, 1) = float(f);
    r.At(2, 2) = float((zFar + zNear) / (zNear - zFar));
    r.At(2, 3) = float(2.0 * zFar * zNear / (zNear - zFar));
    // Makes w equal to -z, so that points farther down the negative z axis shrink after the
    // division.
    r.At(3, 2) = -1.0f;
    return r;
}

// Maps the given box onto -1..1 on each axis, so opposite bounds must differ. Left 0 and right 4
// give scale 0.5 and offset -1, which takes 0 to -1 and 4 to 1.
TMatrix4 Ortho(double left, double right, double bottom, double top, double zNear, double zFar)
{
    TMatrix4 r = Identity();
    r.At(0, 0) = float(2.0 / (right - left));
    r.At(1, 1) = float(2.0 / (top - bottom));
    r.At(2, 2) = float(-2.0 / (zFar - zNear));
    r.At(0, 3) = float(-(right + left) / (right - left));
    r.At(1, 3) = float(-(top + bottom) / (top - bottom));
    r.At(2, 3) = float(-(zFar + zNear) / (zFar - zNear));
    return r;
}

std::array<float, 3> Transform(const TMatrix4& matrix, float x, float y, float z)
{
    const float in[4] = {x, y, z, 1.0f};
    float out[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            out[row] += matrix.At(row, k) * in[k];
        }
    }
    // A zero w is replaced by 1, which returns the undivided coordinates instead of dividing by
    // zero.
    const float w = out[3] == 0.0f ? 1.0f : out[3];
    return {out[0] / w, out[1] / w, out[2] / w};
}

TMatrix4 SliceTextureMatrix(const std::array<float, 3>& c, const std::array<float, 3>& rotation,
                            const TVolumeExtent& extent)
{
    // Sizes below 1 are raised to 1, because they are divisors below.
    const float w = static_cast<float>(std::max(extent.Width, 1));
    const float h = static_cast<float>(std::max(extent.Height, 1));
    const float d = static_cast<float>(std::max(extent.Frames, 1));
    TMatrix4 t = Translation(0.5f, 0.5f, 0.5f);
    t = Multiply(t, Scaling(0.5f, 0.5f, 0.5f));
    t = Multiply(t, Translation(c[0], c[1], c[2]));
    // The rotation happens in voxel units and the scaling to the volume follows it. The other way
    // round, a volume with unequal sides would distort the rotated slice.
    t = Multiply(t, Scaling(2.0f / w, 2.0f / h, 2.0f / d));
    t = Multiply(t, Rotation(rotation[0], 1, 0, 0));
    t = Multiply(t, Rotation(rotation[1], 0, 1, 0));
    t = Multiply(t, Rotation(rotation[2], 0, 0, 1));
    // Pixel (i, j) of the frame is the reslicer's point i - W/2, j - H/2
    // from the centre; the quad's pixel centres lie half a pixel further on.
    t = Multiply(t, Translation(-0.5f, -0.5f, 0.0f));
    t = Multiply(t, Scaling(w / 2.0f, h / 2.0f, 1.0f));
    return t;
}

std::array<float, 3> VolumeSpaceCentre(const std::array<float, 3>& centreVoxels, const TVolumeExtent& extent)
{
    if (extent.Empty()) {
        return {0.0f, 0.0f, 0.0f};
    }
    const float sizes[3] = {float(extent.Width), float(extent.Height), float(extent.Frames)};
    std::array<float, 3> c{};
    for (int i = 0; i < 3; ++i) {
        // The half addresses the middle of a voxel: along a side of 4, voxel 0 maps to -0.75 and
        // voxel 3 to 0.75.
        c[std::size_t(i)] = (centreVoxels[std::size_t(i)] + 0.5f) * 2.0f / sizes[i] - 1.0f;
    }
    return c;
}

std::array<float, 3> OutlineCentre(const std::array<float, 3>& centreVoxels, const TVolumeExtent& extent)
{
    if (extent.Empty()) {
        return {0.0f, 0.0f, 0.0f};
    }
    // Depth is divided by the width, not by the frame count, so a thin volume gets a thin outline.
    // With width 512 and 128 frames, z runs from -0.25 to 0.25, which agrees with
    // OutlineHalfDepth.
    const float w = float(extent.Width);
    return {(centreVoxels[0] + 0.5f) * 2.0f / w - 1.0f,
            (centreVoxels[1] + 0.5f) * 2.0f / float(extent.Height) - 1.0f,
            (centreVoxels[2] + 0.5f - float(extent.Frames) / 2.0f) * 2.0f / w};
}

float OutlineHalfDepth(const TVolumeExtent& extent)
{
    return extent.Empty() ? 1.0f : float(extent.Frames) / float(extent.Width);
}

// Applies the inverse of the slice's rotation, with negated angles in the opposite order to
// SliceTextureMatrix. The slice centre is moved to the origin first, so the outline turns about
// it. The final shift to z = -4 places it between the perspective planes at 2 and 100.
TMatrix4 OutlineModelView(const std::array<float, 3>& c, const std::array<float, 3>& rotation)
{
    TMatrix4 t = Translation(0.0f, 0.0f, -4.0f);
    t = Multiply(t, Rotation(-rotation[2], 0, 0, 1));
    t = Multiply(t, Rotation(-rotation[1], 0, 1, 0));
    t = Multiply(t, Rotation(-rotation[0], 1, 0, 0));
    t = Multiply(t, Translation(-c[0], -c[1], -c[2]));
    return t;
}

namespace {

// Works on a copy, so the viewport already set by the caller is kept.
TCellProjection OrthoSquare(TCellProjection p)
{
    p.Orthographic = true;
    p.Left = -1;
    p.Right = 1;
    p.Bottom = -1;
    p.Top = 1;
    p.Projection = Ortho(-1, 1, -1, 1, -30, 30);
    return p;
}

}  // namespace

TCellProjection WindowProjection(int width, int height, unsigned char mode)
{
    TCellProjection p;
    // A window of height zero would otherwise divide by zero in the aspect.
    height = height == 0 ? 1 : height;
    p.ViewportWidth = width;
    p.ViewportHeight = height;
    if (mode == pmPerspective) {
        p.Projection = Perspective(45.0, double(width) / double(height), 2.0, 100.0);
        return p;
    }
    return OrthoSquare(p);
}

TCellProjection CellProjection(const TRect& cell, int clientHeight, unsigned char mode, bool fitToView,
                               bool showBox, int imageWidth, int imageHeight, int panX, int panY,
                               double zoomPercent)
{
    TCellProjection p;
    const int width = cell.Right - cell.Left;
    const int height = cell.Bottom - cell.Top;
    p.ViewportX = cell.Left;
    // Cell coordinates grow downward while the viewport's origin is at the bottom: a cell ending
    // at 200 in a client height of 600 starts at 400.
    p.ViewportY = clientHeight - cell.Bottom;
    p.ViewportWidth = width;
    p.ViewportHeight = height;
    if (mode == pmPerspective) {
        p.Projection = Perspective(45.0, double(width) / double(height == 0 ? 1 : height), 2.0, 100.0);
        return p;
    }
    // Zoom and pan apply only to a plain slice with a known size; otherwise the whole -1..1 square
    // is shown.
    if (fitToView || showBox || imageWidth <= 0 || imageHeight <= 0 || zoomPercent <= 0.0) {
        return OrthoSquare(p);
    }
    // The quad's -1..1 spans the frame's columns across and its rows down.
    const double w = imageWidth;
    const double h = imageHeight;
    const double f = zoomPercent / 100.0;
    double px = std::max(panX, 0);
    double py = std::max(panY, 0);
    // Above 100 percent, panning is limited to the scaled image size less the cell size.
    if (zoomPercent > 100.0) {
        px = std::min(px, f * w - width);
        py = std::min(py, f * h - height);
    }
    // Pan and cell size become parts of the quad's length of 2. Image width 512, cell width 256,
    // zoom 200 and pan 128 give l = 0.25 and k = -0.5, so the view runs from -0.75 to -0.25. That
    // is 128 columns on 256 pixels.
    const double l = 2.0 * px / (f * w);
    const double t = 2.0 * py / (f * h);
    const double k = 2.0 * (double(width) / w) / f - 1.0;
    const double kv = 2.0 * (double(height) / h) / f - 1.0;
    p.Orthographic = true;
    p.Left = l - 1.0;
    p.Right = l + k;
    // Rows run downward while y runs upward, so a larger vertical pan lowers both bounds.
    p.Bottom = -kv - t;
    p.Top = 1.0 - t;
    p.Projection = Ortho(p.Left, p.Right, p.Bottom, p.Top, -30, 30);
    return p;
}

// Returns the full size or an empty extent; a volume that is too large is not shrunk. A negative
// maxEdge counts as 0 and rejects everything.
TVolumeExtent VolumeExtentForUpload(unsigned width, unsigned height, unsigned frames, int maxEdge)
{
    const unsigned limit = static_cast<unsigned>(std::clamp(maxEdge, 0, kMaxVolumeEdge));
    // The check is made on the unsigned values, before the casts to int that could not hold the
    // largest of them.
    for (unsigned side : {width, height, frames}) {
        if (side == 0 || side > limit) {
            return {};
        }
    }
    return {static_cast<int>(width), static_cast<int>(height), static_cast<int>(frames)};
}

// A type is valid only with its own byte counts: type 1 with 3 bytes gives None although type 2
// with 3 bytes is Rgb8.
TVoxelFormat VoxelFormatOf(unsigned type, unsigned bytesPerPixel)
{
    switch (type) {
    case 1:
        switch (bytesPerPixel) {
        case 1:
            return TVoxelFormat::Grey8;
        case 2:
            return TVoxelFormat::Grey16;
        case 4:
            return TVoxelFormat::Grey32;
        default:
            return TVoxelFormat::None;
        }
    case 2:
        return bytesPerPixel == 3 ? TVoxelFormat::Rgb8 : TVoxelFormat::None;
    case 3:
        return bytesPerPixel == 4 ? TVoxelFormat::Float32 : TVoxelFormat::None;
    default:
        return TVoxelFormat::None;
    }
}

TVoxelFormat TextureVoxelFormat(unsigned type, unsigned bytesPerPixel)
{
    const TVoxelFormat format = VoxelFormatOf(type, bytesPerPixel);
    // Only type 3 with an unsupported byte count raises the message; other unsupported
    // combinations return None quietly.
    if (type == 3 && format == TVoxelFormat::None) {
        ShowUserMessage(eUserMessageKind::Information, "Internal error: Current image bit depth not supported 1");
    }
    return format;
}

int BytesPerVoxel(TVoxelFormat format)
{
    switch (format) {
    case TVoxelFormat::Grey8:
        return 1;
    case TVoxelFormat::Grey16:
        return 2;
    case TVoxelFormat::Rgb8:
        return 3;
    case TVoxelFormat::Grey32:
    case TVoxelFormat::Float32:
        return 4;
    default:
        return 0;
    }
}

// Returns an empty string when no path can be formed. The name must be a bare file name:
// separators, colons and any ".." are refused, which also rules out a name such as "a..b".
std::string DebugDumpPath(const std::string& folder, const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos ||
        name.find_first_of("/\\:") != std::string::npos) {
        return std::string();
    }
    if (folder.empty()) {
        return std::string();
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace volume3d

// ---- the slices of the volume slice panel ----

void TImagePanel3DSlices::Reset(int count, int width, int height)
{
    Slices.clear();
    // A negative size stands for "as large as the slice count", which suits a volume that is a
    // cube.
    width = width < 0 ? count : width;
    height = height < 0 ? count : height;
    FrameHeight = height;
    const float x = static_cast<float>(width) * 0.5f;
    const float y = static_cast<float>(height) * 0.5f;
    for (int i = 0; i < count; ++i) {
        ZQM::Slice slice;
        slice.centre = TPoint3(x, y, static_cast<float>(i));
        slice.imageIndex = i;
        Slices.push_back(slice);
    }
    // Integer division picks the middle: 5 slices give index 2, and no slices give 0.
    Index = count / 2;
    Rotation = TPoint3();
}

void TImagePanel3DSlices::Clear()
{
    Slices.clear();
    Index = 0;
    Rotation = TPoint3();
}

std::vector<std::array<float, 3>> TImagePanel3DSlices::Centres() const
{
    std::vector<std::array<float, 3>> centres;
    centres.reserve(Slices.size());
    for (const ZQM::Slice& s : Slices) {
        centres.push_back({s.centre.x, s.centre.y, s.centre.z});
    }
    return centres;
}

// An index out of range changes nothing and returns false. Otherwise the current rotation may
// change together with the index.
bool TImagePanel3DSlices::SetSliceIndex(int index)
{
    if (index < 0 || index >= GetSliceCount()) {
        return false;
    }
    if (Interpolating) {
        Rotation = Slices[std::size_t(index)].rotation;
    } else {
        // From the new index toward the old one (the old one excluded); the
        // last locked slice visited is the one nearest the old index.
        const int step = index > Index ? -1 : 1;
        // With index 2 current and 6 requested, the visits go 6, 5, 4, 3. If 3 and 5 are locked,
        // the rotation of 3 remains; if none is locked, the current rotation is kept.
        for (int k = index; k != Index; k += step) {
            if (Slices[std::size_t(k)].locked) {
                Rotation = Slices[std::size_t(k)].rotation;
            }
        }
    }
    // Set after the loop, which uses the old index as its end.
    Index = index;
    return true;
}

// Changes the current rotation only; the slice itself receives it in LockCurrentSlice. A locked
// slice refuses, while an empty panel accepts without storing anything.
bool TImagePanel3DSlices::SetRotation(const TPoint3& rotation)
{
    if (Slices.empty()) {
        return true;
    }
    if (GetCurrentSliceLocked()) {
        return false;
    }
    Rotation = rotation;
    return true;
}

void TImagePanel3DSlices::LockCurrentSlice()
{
    if (Slices.empty()) {
        return;
    }
    Slices[std::size_t(Index)].rotation = Rotation;
    Slices[std::size_t(Index)].locked = true;
}

void TImagePanel3DSlices::UnlockCurrentSlice()
{
    if (!Slices.empty()) {
        // The stored rotation stays; only the lock is lifted.
        Slices[std::size_t(Index)].locked = false;
    }
}

bool TImagePanel3DSlices::GetCurrentSliceLocked() const
{
    return !Slices.empty() && Slices[std::size_t(Index)].locked;
}

TImagePanel3DSlices::TPoint3 TImagePanel3DSlices::GetSliceRotation(int index) const
{
    return index >= 0 && index < GetSliceCount() ? Slices[std::size_t(index)].rotation : TPoint3();
}

// Writes the stored rotation even of a locked slice and leaves the current rotation alone. An
// index out of range is ignored.
void TImagePanel3DSlices::SetSliceRotation(int index, const TPoint3& rotation)
{
    if (index >= 0 && index < GetSliceCount()) {
        Slices[std::size_t(index)].rotation = rotation;
    }
}

void TImagePanel3DSlices::SetSliceLocked(int index, bool locked)
{
    if (index >= 0 && index < GetSliceCount()) {
        Slices[std::size_t(index)].locked = locked;
    }
}

// Switches between interpolated and individual slice angles. After a successful enable with slices
// present, angles holds the y rotation of each slice in order; disabling leaves it empty.
bool TImagePanel3DSlices::ApplyInterpolation(bool enable, std::vector<double>& angles,
                                             const std::vector<double>& suggestions, int rangeStart, int rangeEnd,
                                             unsigned char method)
{
    angles.clear();
    try {
        if (enable && Slices.empty()) {
            Interpolating = true;
            return true;
        }
        if (enable) {
            InterpolateSliceAngles(Slices, Rotation, method, rangeStart, rangeEnd, suggestions);
            for (const ZQM::Slice& s : Slices) {
                angles.push_back(s.rotation.y);
            }
            PlaceCentres();
            Interpolating = true;
        } else {
            // Locked slices keep their rotation when interpolation ends; the others go back to the
            // default.
            for (ZQM::Slice& s : Slices) {
                if (!s.locked) {
                    s.rotation = TPoint3();
                }
            }
            PlaceCentres();
            // The flag changes only after the work is done, so an exception leaves the former mode
            // in force.
            Interpolating = false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TImagePanel3DSlices::SetReference(int index, double x)
{
    ReferenceIndex = index;
    ReferenceX = x;
    PlaceCentres();
}

// Recomputes the centres from the stored rotations, so it has to run again after those or the
// reference change. Without a valid reference index the centres stay where they are.
void TImagePanel3DSlices::PlaceCentres()
{
    const int n = GetSliceCount();
    if (ReferenceIndex < 0 || ReferenceIndex >= n) {
        return;
    }
    // The halves are integer divisions, so the start lies on a whole row and frame: 5 slices give
    // frame 2, the same middle that Reset selects.
    const float middleRow = static_cast<float>(FrameHeight / 2);
    const float middleFrame = static_cast<float>(n / 2);
    TPoint3 start(static_cast<float>(ReferenceX), middleRow, middleFrame);
    PlaceSlicesAlongNormals(Slices, start);
}
