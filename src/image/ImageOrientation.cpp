// Flips, quarter turns and the orientation-aware row reader of CImage.
//
// Orientation bits: 4 axes swapped, 1 mirrored horizontally, 2 mirrored vertically.

#include "image/Image.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

enum : unsigned { kMirrorH = 1, kMirrorV = 2, kSwapped = 4 };

// Swaps the rows of every frame top to bottom, pairs from the outside in.
// Each row of the first frame goes through firstFrameRows when given, as it
// is swapped, with the row shown after it (the middle row of an odd height
// last).
// Swaps the bytes of two rows that do not overlap, eight at a time (a loop
// the compiler puts on vectors): each row read and written once, where a
// swap through a third row reads and writes one of them twice.
void SwapRows(unsigned char* __restrict a, unsigned char* __restrict b, std::size_t bytes)
{
    std::size_t k = 0;
    // Going through memcpy keeps the eight-byte moves valid for rows at any address. A row of 20
    // bytes takes two such steps and leaves four bytes to the loop below.
    for (; k + 8 <= bytes; k += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        std::memcpy(a + k, &y, 8);
        std::memcpy(b + k, &x, 8);
    }
    for (; k < bytes; ++k) std::swap(a[k], b[k]);
}

// Swaps row j with row height - 1 - j in place, so the middle row of an odd height stays where it
// is. With a visitor and height 5, the rows of frame 0 are visited in the order 0, 4, 1, 3, 2.
void FlipFrameRows(const std::vector<unsigned char*>& frames, std::size_t row, unsigned height,
                   CImage::CRowVisitor* firstFrameRows)
{
    if (row == 0) return;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        unsigned char* frame = frames[i];
        if (!frame) continue;
        // Only frame 0 is reported; if its pointer is null, the visitor is never called.
        CImage::CRowVisitor* visitor = i == 0 ? firstFrameRows : nullptr;
        for (unsigned j = 0; j < height / 2; ++j) {
            unsigned char* a = frame + row * j;
            unsigned char* b = frame + row * (height - 1 - j);
            if (visitor) {
                const bool last = j + 1 == height / 2;
                const unsigned char* after = !last ? a + row : height % 2 == 1 ? frame + row * (height / 2) : nullptr;
                // Both visits must come before SwapRows: the visitor gets each row with the index
                // it had before the flip, and its third argument plus these pointers would no
                // longer match afterwards.
                visitor->VisitRow(a, row, j, b);
                visitor->VisitRow(b, row, height - 1 - j, after);
            }
            SwapRows(a, b, row);
        }
        if (visitor && height % 2 == 1)
            visitor->VisitRow(frame + row * (height / 2), row, height / 2, nullptr);
    }
}

// Pixel moves for a compile-time pixel size, with a run-time fallback (size 0)
// for any other size so that every image is transformed, whatever its layout.
template <unsigned N> struct PixelMover {
    // Not read here, since N already fixes the size; it exists so that WithMover can build this
    // and the run-time version in the same way.
    unsigned size;
    void Copy(unsigned char* d, const unsigned char* s) const { std::memcpy(d, s, N); }
    void Swap(unsigned char* a, unsigned char* b) const
    {
        unsigned char t[N];
        std::memcpy(t, a, N);
        std::memcpy(a, b, N);
        std::memcpy(b, t, N);
    }
};
template <> struct PixelMover<0> {
    unsigned size;
    void Copy(unsigned char* d, const unsigned char* s) const { std::memcpy(d, s, size); }
    void Swap(unsigned char* a, unsigned char* b) const
    {
        // Goes byte by byte because a temporary of fixed length cannot be declared for a size
        // known only at run time.
        for (unsigned i = 0; i < size; ++i) std::swap(a[i], b[i]);
    }
};

// Turns the run-time pixel size into a type and calls fn once with it. The generic lambda is
// compiled for each size, so the switch runs once per operation and not once per pixel.
template <typename Fn> void WithMover(unsigned bytesPerPixel, Fn&& fn)
{
    switch (bytesPerPixel) {
    case 1: fn(PixelMover<1>{1}); break;
    case 2: fn(PixelMover<2>{2}); break;
    case 3: fn(PixelMover<3>{3}); break;
    case 4: fn(PixelMover<4>{4}); break;
    case 6: fn(PixelMover<6>{6}); break;
    // An 8-byte pixel, for example, lands here and is moved by PixelMover<0> with size 8.
    default: fn(PixelMover<0>{bytesPerPixel}); break;
    }
}

// Target position of source pixel (x, y) for a frame of width w and height h.
enum class Turn { Clockwise, Transpose, AntiTranspose, CounterClockwise, HalfTurn };

// w and h are the source's dimensions, before any swap. With w 3 and h 2, Clockwise sends pixel
// (0, 0) to 0 * 2 + 1 = 1, the top right of the two-pixel-wide target, and (2, 1) to 2 * 2 + 0 =
// 4, its bottom left.
struct Mapping {
    Turn turn;
    unsigned w, h;
    // Index of the target pixel; the target width is h for quarter turns.
    std::size_t operator()(unsigned x, unsigned y) const
    {
        switch (turn) {
        case Turn::Clockwise: return static_cast<std::size_t>(x) * h + (h - 1 - y);
        case Turn::Transpose: return static_cast<std::size_t>(x) * h + y;
        case Turn::AntiTranspose: return static_cast<std::size_t>(w - 1 - x) * h + (h - 1 - y);
        case Turn::CounterClockwise: return static_cast<std::size_t>(w - 1 - x) * h + y;
        case Turn::HalfTurn: return static_cast<std::size_t>(h - 1 - y) * w + (w - 1 - x);
        }
        return 0;
    }
};

// Moves pixels only: the caller updates width, height and orientation, and must do so afterwards
// because the mapping is built from the dimensions held here. frameSize has to cover width *
// height * bytesPerPixel.
void TurnFrames(CImage& image, Turn turn)
{
    if (image.frames.empty() || image.frameSize == 0) return;
    // A turn cannot write straight into the frame, as it would overwrite pixels not yet read. One
    // buffer serves all frames in succession.
    std::vector<unsigned char> scratch(image.frameSize);
    Mapping map{turn, image.width, image.height};
    WithMover(image.bytesPerPixel, [&](auto mover) {
        const unsigned bpp = image.bytesPerPixel;
        for (unsigned char* frame : image.frames) {
            if (!frame) continue;
            const unsigned char* src = frame;
            for (unsigned y = 0; y < image.height; ++y) {
                for (unsigned x = 0; x < image.width; ++x, src += bpp)
                    mover.Copy(scratch.data() + map(x, y) * bpp, src);
            }
            std::memcpy(frame, scratch.data(), image.frameSize);
        }
    });
}

} // namespace

void CImage::FlipHorizontal()
{
    WithMover(bytesPerPixel, [&](auto mover) {
        const std::size_t row = static_cast<std::size_t>(width) * bytesPerPixel;
        for (unsigned char* frame : frames) {
            if (!frame) continue;
            for (unsigned y = 0; y < height; ++y) {
                unsigned char* r = frame + row * y;
                // Stops at half the width; going on would swap the pairs back. The middle pixel of
                // an odd width stays put.
                for (unsigned j = 0; j < width / 2; ++j)
                    mover.Swap(r + static_cast<std::size_t>(j) * bytesPerPixel,
                               r + static_cast<std::size_t>(width - 1 - j) * bytesPerPixel);
            }
        }
    });
    // The mirror bits refer to the stored columns and rows, so toggling is right with kSwapped set
    // too, and a second flip restores the old value.
    orientation ^= kMirrorH;
    modified = true;
}

void CImage::FlipVertical()
{
    FlipFrameRows(frames, static_cast<std::size_t>(width) * bytesPerPixel, height, nullptr);
    orientation ^= kMirrorV;
    modified = true;
}

void CImage::Rotate180()
{
    TurnFrames(*this, Turn::HalfTurn);
    orientation ^= kMirrorH | kMirrorV;
    modified = true;
}

namespace {

// New orientation bits after a quarter turn: bit 1 from v (optionally negated),
// bit 2 from h (optionally negated), bit 4 toggled.
unsigned QuarterTurnOrientation(unsigned o, bool negateV, bool negateH)
{
    // A clockwise turn (negateV) takes 0 to 5: v is clear, which sets bit 1, h is clear, which
    // leaves bit 2 off, and bit 4 toggles on. Further turns give 3, 6 and then 0 again, as four
    // quarter turns must.
    bool h = (o & kMirrorH) != 0;
    bool v = (o & kMirrorV) != 0;
    bool s = (o & kSwapped) != 0;
    unsigned r = 0;
    if (v != negateV) r |= kMirrorH;
    if (h != negateH) r |= kMirrorV;
    if (!s) r |= kSwapped;
    return r;
}

} // namespace

void CImage::Transpose()
{
    // The pixels have to be turned before width and height are swapped, since TurnFrames reads the
    // old dimensions. The same order holds in the other quarter turns.
    TurnFrames(*this, Turn::Transpose);
    std::swap(width, height);
    orientation = QuarterTurnOrientation(orientation, false, false);
    modified = true;
}

void CImage::Rotate90Clockwise()
{
    TurnFrames(*this, Turn::Clockwise);
    std::swap(width, height);
    orientation = QuarterTurnOrientation(orientation, true, false);
    modified = true;
}

void CImage::Rotate90CounterClockwise()
{
    TurnFrames(*this, Turn::CounterClockwise);
    std::swap(width, height);
    orientation = QuarterTurnOrientation(orientation, false, true);
    modified = true;
}

void CImage::AntiTranspose()
{
    TurnFrames(*this, Turn::AntiTranspose);
    std::swap(width, height);
    orientation = QuarterTurnOrientation(orientation, true, true);
    modified = true;
}

void CImage::ReverseFrames()
{
    // Only the frame pointers change places; no pixel is copied and the orientation stays as it
    // is.
    std::vector<unsigned char*> reversed(frames.rbegin(), frames.rend());
    frames.swap(reversed);
    modified = true;
}

void CImage::SetOrientation(unsigned target)
{
    enum Step { N, H, V, R, T, CW, CCW, A };
    // Indexed by target first, then by current orientation: going from 0 to 5 reads kSteps[5][0],
    // which is CW, and the way back reads kSteps[0][5], which is CCW.
    static const Step kSteps[8][8] = {
        {N, H, V, R, T, CCW, CW, A},  {H, N, R, V, CW, A, T, CCW}, {V, R, N, H, CCW, T, A, CW},
        {R, V, H, N, A, CW, CCW, T},  {T, CCW, CW, A, N, H, V, R}, {CW, A, T, CCW, H, N, R, V},
        {CCW, T, A, CW, V, R, N, H}, {A, CW, CCW, T, R, V, H, N},
    };
    // Larger values would index outside the table, so the image is left unchanged.
    if (target > 7 || orientation > 7) return;
    switch (kSteps[target][orientation]) {
    // Already in the target orientation, so the image is not marked as modified.
    case N: return;
    case H: FlipHorizontal(); break;
    case V: FlipVertical(); break;
    case R: Rotate180(); break;
    case T: Transpose(); break;
    case CW: Rotate90Clockwise(); break;
    case CCW: Rotate90CounterClockwise(); break;
    case A: AntiTranspose(); break;
    }
    orientation = target;
    SetModified(true);
}

// Handles in place only the case where a vertical flip is the whole change. A false result means
// nothing was touched and no row was visited, so the caller can still take another way.
bool CImage::FlipRowsTo(unsigned target, CRowVisitor& firstFrameRows)
{
    const std::size_t row = static_cast<std::size_t>(width) * bytesPerPixel;
    // The XOR equals kMirrorV only if the two orientations differ in that bit alone, such as 1 and
    // 3 or 4 and 6. The size test keeps the row swaps inside the frame.
    if (framePaging || target > 7 || orientation > 7 || (orientation ^ target) != kMirrorV || row == 0 ||
        row * height > frameSize)
        return false;
    FlipFrameRows(frames, row, height, &firstFrameRows);
    // As SetOrientation after FlipVertical.
    orientation = target;
    SetModified(true);
    return true;
}

// Where only the vertical mirror bit differs, copies the rows in reverse order straight into a new
// image, one pass instead of a clone and a flip. Other cases fall back to Clone and
// SetOrientation.
CSafePtr<CImage> CImage::CloneTurned(unsigned target, CRowCopier* firstFrameRows)
{
    const std::size_t row = static_cast<std::size_t>(width) * bytesPerPixel;
    const std::size_t rows = row * height;
    if (framePaging || target > 7 || orientation > 7 || (orientation ^ target) != kMirrorV || rows > frameSize) {
        CSafePtr<CImage> copy = Clone();
        if (copy.Get()) copy->SetOrientation(target);
        return copy;
    }
    CSafePtr<CImage> copy(new CImage(width, height, bits, bytesPerPixel, frameCount, type));
    copy->samplesPerPixel = samplesPerPixel;
    for (unsigned i = 0; i < frames.size() && i < copy->frames.size(); ++i) {
        const unsigned char* from = GetFrameBuffer(i);
        unsigned char* to = copy->GetFrameBuffer(i);
        if (!from || !to) continue;
        if (i == 0 && firstFrameRows) {
            for (unsigned j = 0; j < height; ++j) {
                const bool last = j + 1 == height;
                // Passes the current source and target rows plus the pair that follows, null after
                // the last. For height 3, target rows 0, 1, 2 come from source rows 2, 1, 0. The
                // null case also keeps height - 2 - j from wrapping below zero.
                firstFrameRows->CopyRow(from + row * (height - 1 - j), to + row * j, row, j,
                                        last ? nullptr : from + row * (height - 2 - j),
                                        last ? nullptr : to + row * (j + 1));
            }
        } else {
            for (unsigned j = 0; j < height; ++j)
                std::memcpy(to + row * j, from + row * (height - 1 - j), row);
        }
        // What a frame holds behind its rows is not turned.
        std::memcpy(to + rows, from + rows, frameSize - rows);
    }
    copy->fileTag = fileTag;
    copy->SetInfoXmlText(UpdateInfoXmlText());
    copy->extraText = extraText;
    // The reversed copy has already turned the pixels, so only the bits are set; calling
    // SetOrientation here would flip them a second time.
    copy->orientation = target;
    copy->SetModified(false);
    copy->SetModified(true);  // as a clone turned afterwards
    return copy;
}

// Copies one line of the oriented image and returns the number of pixels written, not bytes. With
// kSwapped set a line is a stored row, otherwise it is a stored column.
unsigned CImage::ReadOrientedRow(unsigned frameIndex, unsigned row, void* destination, unsigned byteCount)
{
    if (frameCount == 0 || bytesPerPixel == 0 || !destination) return 0;
    // A frame index past the end is clamped to the last frame, as is the row below, rather than
    // refused.
    if (frameIndex >= frameCount) frameIndex = frameCount - 1;
    const bool swapped = (orientation & kSwapped) != 0;
    const unsigned rowCount = swapped ? height : width;
    const unsigned rowLength = swapped ? width : height;
    if (rowCount == 0 || rowLength == 0) return 0;
    if (row >= rowCount) row = rowCount - 1;
    // Only whole pixels are written: 10 bytes of room for 3-byte pixels give 3 pixels.
    unsigned count = std::min(rowLength, byteCount / bytesPerPixel);
    unsigned char* buffer = GetFrameBuffer(frameIndex);
    if (!buffer || count == 0) return 0;
    auto* out = static_cast<unsigned char*>(destination);
    const unsigned bpp = bytesPerPixel;
    if (swapped) {
        unsigned held = (orientation & kMirrorV) ? row : height - 1 - row;
        const unsigned char* src = buffer + static_cast<std::size_t>(held) * width * bpp;
        // With kMirrorH the stored order is already the wanted one, and a single block copy does;
        // otherwise the pixels must be placed one by one in reverse.
        if (orientation & kMirrorH) {
            std::memcpy(out, src, static_cast<std::size_t>(count) * bpp);
        } else {
            WithMover(bpp, [&](auto mover) {
                for (unsigned k = 0; k < count; ++k)
                    mover.Copy(out + static_cast<std::size_t>(k) * bpp,
                               src + static_cast<std::size_t>(count - 1 - k) * bpp);
            });
        }
    } else {
        unsigned column = (orientation & kMirrorH) ? row : width - 1 - row;
        const bool forward = (orientation & kMirrorV) != 0;
        WithMover(bpp, [&](auto mover) {
            for (unsigned i = 0; i < count; ++i) {
                // Successive pixels of a column lie one stored row apart. The cast widens the
                // product to size_t before it can overflow 32 bits in a large image.
                const unsigned char* src = buffer + (static_cast<std::size_t>(i) * width + column) * bpp;
                unsigned k = forward ? i : count - 1 - i;
                mover.Copy(out + static_cast<std::size_t>(k) * bpp, src);
            }
        });
    }
    return count;
}
