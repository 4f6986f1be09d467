/*
 * Builds a voxel volume from an image series and cuts freely rotated slices out of it. A slice's
 * centre and angles become a plane, given by an origin and two steps of one voxel, which Resample
 * walks pixel by pixel with trilinear interpolation. BuildVolumeImage makes a volume that the
 * plane and reslice functions can take. ResliceSeries adds slice thickness: it first cuts the
 * selected slices and their neighbours, then runs a sum filter across them. Coordinates are in
 * voxels, with z counting frames.
 */
#include "volume/Reslice.h"

#include <cmath>
#include <cstring>

#include "processing/RQFilterCatalogue.h"
#include "view/ImageFilter.h"

namespace {

// Radians per degree. The angles of a ZQM::Slice are in degrees, while SliceRotationZYX takes
// radians.
constexpr double kDegree = 0.017453292519943295;

CBaseMatrix<float> Rows3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    const float values[9] = {a, b, c, d, e, f, g, h, i};
    return CBaseMatrix<float>(values, 3, 3);
}

CBaseMatrix<float> Vector3(float x, float y, float z)
{
    const float values[3] = {x, y, z};
    return CBaseMatrix<float>(values, 3, 1);
}

void ToArray(const CBaseMatrix<float>& m, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m.Get(i, -1);
}

// Lays a plane of the volume's width and height around centre. u and v are the rotated unit
// vectors, the steps from one column and one row to the next. Without rotation, a 400 x 300 volume
// and centre (200, 150, 50) give origin (0, 0, 50), cornerU (400, 0, 50) and cornerV (0, 300, 50);
// the corners thus lie one step past the last pixel.
void PlaneFor(const CSafePtr<CImage>& volume, const double centre[3], const CBaseMatrix<float>& r,
              CBaseMatrix<float>& origin, CBaseMatrix<float>& cornerU, CBaseMatrix<float>& cornerV,
              CBaseMatrix<float>& u, CBaseMatrix<float>& v)
{
    const float w = static_cast<float>(volume->width);
    const float h = static_cast<float>(volume->height);
    u = r * Vector3(1, 0, 0);
    v = r * Vector3(0, 1, 0);
    origin = Vector3(static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])) +
             r * Vector3(-w / 2.0f, -h / 2.0f, 0);
    // Scaled on a copy, because u must stay one voxel long for the resampling.
    CBaseMatrix<float> su(u);
    su *= w;
    CBaseMatrix<float> sv(v);
    sv *= h;
    cornerU = origin + su;
    cornerV = origin + sv;
}

// Pixel (0, 0) samples the volume at origin; each column adds u and each row adds v. Pixels whose
// position falls outside the volume are not written, so the caller must have filled the
// destination beforehand. stride counts samples, not bytes.
template <class Sample>
void Resample(const std::vector<Sample*>& frames, int width, int height, Sample* destination, int stride,
              int columns, int rows, int frameCount, const float origin[3], const float u[3], const float v[3])
{
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    const float ff = static_cast<float>(frameCount);
    const int layers = static_cast<int>(frames.size());
    // The row start is kept apart from the running position, so rounding errors gathered along one
    // row do not carry over into the next.
    float row[3] = {origin[0], origin[1], origin[2]};
    for (int i = 0; i < rows; ++i) {
        float x = row[0];
        float y = row[1];
        float z = row[2];
        Sample* out = destination;
        for (int j = 0; j < columns; ++j) {
            // Testing for 0 before the conversion to int matters: truncation would turn -0.5 into
            // 0 and let an outside position pass as inside. Positions between the last voxel and
            // the border, such as x = width - 0.5, are accepted although they have no right
            // neighbour.
            if (x >= 0.0f && x < fw && y >= 0.0f && y < fh && z >= 0.0f && z < ff) {
                const int x0 = static_cast<int>(x);
                const int y0 = static_cast<int>(y);
                const int z0 = static_cast<int>(z);
                const float fx = x - static_cast<float>(x0);
                const float fy = y - static_cast<float>(y0);
                const float fz = z - static_cast<float>(z0);
                const bool right = x0 + 1 < width;
                const bool below = y0 + 1 < height;
                const std::size_t idx = static_cast<std::size_t>(x0) + static_cast<std::size_t>(width) * y0;
                // The four in-plane weights add up to 1. With fx = 0.25 and fy = 0.5 they are w00
                // = 0.375, w10 = 0.125, w01 = 0.375 and w11 = 0.125.
                const float w00 = (1.0f - fx) * (1.0f - fy);
                const float w10 = fx * (1.0f - fy);
                const float w01 = (1.0f - fx) * fy;
                const float w11 = fx * fy;
                float sum = 0.0f;
                if (right && below && z0 + 1 < layers) {
                    // All eight neighbours inside: the same sums without the checks.
                    const Sample* s0 = frames[static_cast<std::size_t>(z0)];
                    const Sample* s1 = frames[static_cast<std::size_t>(z0) + 1];
                    const float a = static_cast<float>(s0[idx]) * w00 + static_cast<float>(s0[idx + 1]) * w10 +
                                    static_cast<float>(s0[idx + width]) * w01 +
                                    static_cast<float>(s0[idx + width + 1]) * w11;
                    const float b = static_cast<float>(s1[idx]) * w00 + static_cast<float>(s1[idx + 1]) * w10 +
                                    static_cast<float>(s1[idx + width]) * w01 +
                                    static_cast<float>(s1[idx + width + 1]) * w11;
                    sum = a * (1.0f - fz);
                    sum += b * fz;
                    // The fraction is cut off, not rounded: 99.9 is stored as 99.
                    out[j] = static_cast<Sample>(static_cast<long long>(sum));
                    x += u[0];
                    y += u[1];
                    z += u[2];
                    continue;
                }
                // Border case: neighbours beyond the edge are skipped and the remaining weights
                // are not scaled up, so values fade towards 0 there. At x = width - 0.5 with whole
                // y and z, a last voxel of 100 gives 50.
                for (int layer = 0; layer < 2; ++layer) {
                    const int zi = z0 + layer;
                    // Keeps the index inside the table in the last frame, where no following layer
                    // exists.
                    if (zi >= layers)
                        break;
                    const float lw = layer == 0 ? 1.0f - fz : fz;
                    const Sample* s = frames[static_cast<std::size_t>(zi)];
                    float part = static_cast<float>(s[idx]) * w00;
                    if (right)
                        part += static_cast<float>(s[idx + 1]) * w10;
                    if (below) {
                        part += static_cast<float>(s[idx + width]) * w01;
                        if (right)
                            part += static_cast<float>(s[idx + width + 1]) * w11;
                    }
                    sum += part * lw;
                }
                out[j] = static_cast<Sample>(static_cast<long long>(sum));
            }
            // The position advances for skipped pixels too, since a row may start outside the
            // volume and enter it later.
            x += u[0];
            y += u[1];
            z += u[2];
        }
        destination += stride;
        row[0] += v[0];
        row[1] += v[1];
        row[2] += v[2];
    }
}

// The table borrows the volume's frame buffers, so it is valid only while the volume lives. Sample
// has to match the volume's bytes per pixel, because the buffers are merely reinterpreted.
template <class Sample> std::vector<Sample*> FrameTable(const CSafePtr<CImage>& volume)
{
    std::vector<Sample*> table;
    for (unsigned f = 0; f < volume->frameCount; ++f)
        table.push_back(reinterpret_cast<Sample*>(volume->GetFrameBuffer(f)));
    return table;
}

// Every depth other than one byte is handled as 16 bit, so callers check IsReslicable first. The
// image must have the volume's bytes per pixel; its own width and height set the number of columns
// and rows, and its rows are written without gaps.
void ResampleInto(const CSafePtr<CImage>& volume, CImage& image, const CBaseMatrix<float>& origin,
                  const CBaseMatrix<float>& u, const CBaseMatrix<float>& v)
{
    float o[3], du[3], dv[3];
    ToArray(origin, o);
    ToArray(u, du);
    ToArray(v, dv);
    const int w = static_cast<int>(volume->width);
    const int h = static_cast<int>(volume->height);
    const int f = static_cast<int>(volume->frameCount);
    const int columns = static_cast<int>(image.width);
    const int rows = static_cast<int>(image.height);
    if (volume->bytesPerPixel == 1)
        ResampleSlice8Bit(FrameTable<unsigned char>(volume), w, h, image.GetFrameBuffer(0), columns, columns, rows,
                          f, o, du, dv);
    else
        ResampleSlice16Bit(FrameTable<unsigned short>(volume), w, h,
                           reinterpret_cast<unsigned short*>(image.GetFrameBuffer(0)), columns, columns, rows, f, o,
                           du, dv);
}

// Float images count as usable but are refused here, because there are sampling routines for one
// and two byte grey values only.
bool IsReslicable(const CSafePtr<CImage>& volume)
{
    if (!IsImageUsable(volume))
        return false;
    const int kind = GetImagePixelKind(volume);
    return kind == 1 || kind == 2;
}

}  // namespace

// Grey images answer their bytes per pixel and float images 15; 0 stands for a null image or a
// type not handled here, which IsImageUsable rejects.
int GetImagePixelKind(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return 0;
    switch (image->type) {
    case CImage::TypeGrey:
        return static_cast<int>(image->bytesPerPixel);
    case CImage::TypeFloat:
        return 15;
    default:
        return 0;
    }
}

bool IsImageUsable(const CSafePtr<CImage>& image)
{
    return image.Get() && image->width >= 1 && image->height >= 1 && GetImagePixelKind(image) != 0;
}

// BuildVolumeImage relies on this check: it takes the row length and row count from the first
// image and copies the same amount from each of the others. A null or empty series is not uniform,
// a single image is.
bool IsSeriesUniform(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || series->GetImageCount() == 0)
        return false;
    const CSafePtr<CImage> first = series->GetImage(0);
    if (!first.Get())
        return false;
    for (unsigned i = 1; i < series->GetImageCount(); ++i) {
        const CSafePtr<CImage> image = series->GetImage(i);
        if (!image.Get() || image->width != first->width || image->height != first->height ||
            image->bytesPerPixel != first->bytesPerPixel)
            return false;
    }
    return true;
}

// Image f of the series becomes frame f, taken from that image's first frame. volume is assigned
// only at the end, so a failure leaves the caller's old volume in place.
bool BuildVolumeImage(const CSafePtr<CImageSeries>& series, CSafePtr<CImage>& volume)
{
    if (!IsSeriesUniform(series))
        return false;
    const CSafePtr<CImage> first = series->GetImage(0);
    const unsigned frames = series->GetImageCount();
    CSafePtr<CImage> result(
        new CImage(first->width, first->height, first->bits, first->bytesPerPixel, frames, first->type));
    result->orientation = first->orientation < 8 ? first->orientation : 5;
    const std::size_t rowBytes = static_cast<std::size_t>(first->width) * first->bytesPerPixel;
    for (unsigned f = 0; f < frames; ++f) {
        const CSafePtr<CImage> image = series->GetImage(f);
        const unsigned char* source = image->GetFrameBuffer(0);
        unsigned char* target = result->GetFrameBuffer(f);
        if (!source || !target)
            return false;
        // Rows in reverse order; the series' own images are not touched.
        for (unsigned j = 0; j < first->height; ++j)
            std::memcpy(target + rowBytes * j, source + rowBytes * (first->height - 1 - j), rowBytes);
    }
    volume = result;
    return true;
}

// The product is Rz * Ry * Rx, so a vector is turned about x first, then y, then z; changing the
// order of the factors gives other planes as soon as two angles are not 0. With only az at 90
// degrees, the column direction (1, 0, 0) becomes (0, 1, 0).
CBaseMatrix<float> SliceRotationZYX(double ax, double ay, double az)
{
    const float fx = static_cast<float>(ax);
    const float fy = static_cast<float>(ay);
    const float fz = static_cast<float>(az);
    const float cx = std::cos(fx), sx = std::sin(fx);
    const float cy = std::cos(fy), sy = std::sin(fy);
    const float cz = std::cos(fz), sz = std::sin(fz);
    CBaseMatrix<float> r = Rows3(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    r *= Rows3(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    r *= Rows3(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    return r;
}

// Accepts float volumes as well, since only the size of the volume enters the plane. The output
// matrices stay untouched when it answers false.
bool CalculateSlicePlane(const CSafePtr<CImage>& volume, const ZQM::Slice& slice, CBaseMatrix<float>& origin,
                         CBaseMatrix<float>& cornerU, CBaseMatrix<float>& cornerV, CBaseMatrix<float>& u,
                         CBaseMatrix<float>& v)
{
    if (!IsImageUsable(volume))
        return false;
    const double centre[3] = {slice.centre.x, slice.centre.y, slice.centre.z};
    const CBaseMatrix<float> r = SliceRotationZYX(slice.rotation.x * kDegree, slice.rotation.y * kDegree,
                                                  slice.rotation.z * kDegree);
    PlaneFor(volume, centre, r, origin, cornerU, cornerV, u, v);
    return true;
}

bool CalculateSlicePlanes(const CSafePtr<CImage>& volume, const std::vector<ZQM::Slice>& slices,
                          std::vector<CBaseMatrix<float>>& origins, std::vector<CBaseMatrix<float>>& cornersU,
                          std::vector<CBaseMatrix<float>>& cornersV)
{
    origins.clear();
    cornersU.clear();
    cornersV.clear();
    if (!IsReslicable(volume))
        return false;
    bool result = true;
    for (const ZQM::Slice& slice : slices) {
        CBaseMatrix<float> origin, cu, cv, u, v;
        if (!CalculateSlicePlane(volume, slice, origin, cu, cv, u, v))
            result = false;
        // Added for each slice whatever the outcome, so that entry k of all three lists belongs to
        // slice k.
        origins.push_back(origin);
        cornersU.push_back(cu);
        cornersV.push_back(cv);
    }
    return result;
}

void ResampleSlice8Bit(const std::vector<unsigned char*>& frames, int width, int height, unsigned char* destination,
                       int stride, int columns, int rows, int frameCount, const float origin[3], const float u[3],
                       const float v[3])
{
    Resample(frames, width, height, destination, stride, columns, rows, frameCount, origin, u, v);
}

// stride is in 16 bit samples; a length in bytes would step two rows at a time.
void ResampleSlice16Bit(const std::vector<unsigned short*>& frames, int width, int height,
                        unsigned short* destination, int stride, int columns, int rows, int frameCount,
                        const float origin[3], const float u[3], const float v[3])
{
    Resample(frames, width, height, destination, stride, columns, rows, frameCount, origin, u, v);
}

// True when slice k lies within half the thickness of a selected slice. Thickness 5 gives h = 2,
// so selecting slice 10 needs 8 to 12; thickness 4 gives the same range, while 0 and 1 need the
// slice alone.
bool IsSliceNeeded(int k, const std::vector<int>& selection, unsigned thickness)
{
    const int h = static_cast<int>((thickness - thickness % 2) / 2);
    for (int c : selection)
        if (std::max(c - h, 0) <= k && k <= c + h)
            return true;
    return false;
}

// Unlike in ZQM::Slice, the angles are in radians. An image passed in is reused and keeps its old
// pixels wherever the plane leaves the volume; a null image is replaced by a new one of the
// volume's size.
bool ResliceImage(const CSafePtr<CImage>& volume, CSafePtr<CImage>& image, const double position[3],
                  const double angles[3], CBaseMatrix<float>& origin, CBaseMatrix<float>& cornerU,
                  CBaseMatrix<float>& cornerV)
{
    if (!IsReslicable(volume))
        return false;
    // The image buffer is written with the volume's sample type, so a different pixel size would
    // misplace the data or overrun the buffer.
    if (image.Get() && (image->bytesPerPixel != volume->bytesPerPixel || !image->GetFrameBuffer(0)))
        return false;
    if (!image.Get()) {
        image = CSafePtr<CImage>(
            new CImage(volume->width, volume->height, volume->bits, volume->bytesPerPixel, volume->type));
        // Resampling skips positions outside the volume, so the zeros written here are what shows
        // there.
        image->Fill(0);
    }
    CBaseMatrix<float> u, v;
    PlaneFor(volume, position, SliceRotationZYX(angles[0], angles[1], angles[2]), origin, cornerU, cornerV, u, v);
    try {
        ResampleInto(volume, *image, origin, u, v);
    } catch (...) {
        return false;
    }
    return true;
}

// images gets one entry per slice, filled for the selected ones and empty for the rest. Selected
// indices outside the stack are skipped and do not turn the result to false.
bool ResliceSeries(const CSafePtr<CImage>& volume, const std::vector<ZQM::Slice>& slices,
                   const std::vector<int>& selection, unsigned thickness, std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    if (!IsReslicable(volume))
        return false;
    const int n = static_cast<int>(slices.size());
    std::vector<CSafePtr<CImage>> working;
    working.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        CSafePtr<CImage> image;
        // Slices that no selection reaches are neither allocated nor resampled, which saves memory
        // and time in large stacks.
        if (IsSliceNeeded(k, selection, thickness)) {
            try {
                image = CSafePtr<CImage>(
                    new CImage(volume->width, volume->height, volume->bits, volume->bytesPerPixel, volume->type));
                image->Fill(0);
                CBaseMatrix<float> origin, cu, cv, u, v;
                if (CalculateSlicePlane(volume, slices[static_cast<std::size_t>(k)], origin, cu, cv, u, v))
                    ResampleInto(volume, *image, origin, u, v);
            } catch (...) {
            }
        }
        // Pushed even when empty, so that working[k] stays slice k. A selected slice left empty
        // makes the result false further down.
        working.push_back(image);
    }
    images.assign(static_cast<std::size_t>(n), CSafePtr<CImage>());
    const CSafePtr<TRQFilter> filter = CreateSumFilter(static_cast<int>(thickness));
    const int h = static_cast<int>((thickness - thickness % 2) / 2);
    bool result = true;
    for (int g : selection) {
        if (g < 0 || g > n - 1)
            continue;
        if (!working[static_cast<std::size_t>(g)].Get()) {
            result = false;
            continue;
        }
        if (h == 0 && filter.Get()) {
            // A sum over one slice with the factor 1 leaves the pixels as they are.
            images[static_cast<std::size_t>(g)] = working[static_cast<std::size_t>(g)];
            continue;
        }
        // The filter's result lands in the image that sits in the list, so the unfiltered pixels
        // are saved first. With thickness 3 and slices 10 and 11 selected, slice 11 needs the
        // original slice 10, not the one already summed.
        const CSafePtr<CImage> unfiltered = working[static_cast<std::size_t>(g)]->Clone();
        // The neighbourhood g - h .. g + h within the stack; its ends are the
        // stack's ends wherever it is cut, so the filter mirrors there.
        const int first = std::max(g - h, 0);
        const int last = std::min(g + h, n - 1);
        // The end iterator is exclusive, hence the + 1. The list shares the images with working
        // and copies no pixels.
        TImagePtrList neighbourhood(working.begin() + first, working.begin() + last + 1);
        // g - first is the slice's place inside the list: with g = 1 and h = 2 in a stack of 20,
        // the list holds slices 0 to 3 and the place is 1. Without a filter the result is false,
        // but the slice is still handed out unfiltered.
        if (!filter.Get() ||
            !TRQImageFilter::Filter3D(g - first, false, nullptr, {}, neighbourhood, filter))
            result = false;
        images[static_cast<std::size_t>(g)] = working[static_cast<std::size_t>(g)];
        // Puts the original pixels back for later selections that have this slice in their
        // neighbourhood; the caller keeps the filtered image.
        working[static_cast<std::size_t>(g)] = unfiltered;
    }
    return result;
}
