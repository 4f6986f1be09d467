#pragma once
// What loading one image file may cost, for every reader of image files (the
// native, BMP, DICOM, JPEG, JPEG 2000, PNG, MNG and TIFF readers): a file's
// header may declare a picture far larger than the data it holds, and a
// reader that believed it would allocate and decode gigabytes for a file of a
// few hundred bytes. The readers compare the declared picture with these
// limits before they allocate anything; the README states them.
//
// The largest real dental pictures set the limits. A cone-beam volume is the
// largest image held as one file of frames: a large field of view at a fine
// voxel size, about 1150 x 1150 x 1300 voxels of 16 bits, is 3.4 GB, so one
// image may take up to 4 GiB of decoded samples. One frame of a flat picture
// is far smaller: panoramic, cephalometric and intraoral detectors stay below
// 10 megapixels and cameras below 110 megapixels, so a frame may have up to
// 2^27 (134 million) pixels. A JPEG 2000 picture of that size in tiles of
// 128 x 128 pixels has 8192 tiles; twice that is allowed.
//
// An MNG file's frames, a raw-image directory's frames and a cone-beam
// unit's image are checked as a whole image against the same ceilings.
//
// Within those ceilings a load also follows what its file's bytes can hold:
// frames and pages that the file carries no data for are not made up, and
// compressed data stands for a bounded amount of picture. Each reader states
// its rule with the real files it must still load:
// - compressed data in general (JPEG frames, JPEG 2000 codestreams,
//   compressed DICOM pixel data, TIFF strips of the byte-oriented codings):
//   every stored byte may stand for at most kMaxDecodedBytesPerStoredByte
//   decoded bytes, beyond the first kUnbackedDecodedBytes of a load, which
//   any file may take (DecodedBytesCarried). The stored bytes are those that
//   hold the picture (a JPEG file's entropy-coded scans, a codestream's
//   tile-part bodies, the fragments of DICOM pixel data), never comments,
//   other segments or padding, which a file may hold in any amount.
//   Deflate expands at most 1032-fold and LZW about 1400-fold; a 110-megapixel
//   colour photograph (330 MB) needs 130 KB of its usual megabytes, and a
//   blank picture of up to 64 MB loads from any size;
// - CCITT-coded TIFF pages (fax group 3 and 4): each row takes at least one
//   bit, so a blank scanned page of 600 dpi in A3 (9921 rows) is carried by
//   its 1.3 KB; and the pages of a file together may decode to at most
//   kMaxCcittPixelsPerStoredByte pixels a byte of their coded data beyond the
//   first kUnbackedDecodedBytes (StoredCcittBytesNeeded): that A3 page needs
//   690 of its bytes for it, and the time a load takes follows its bytes
//   (decoding takes about 10 ns a pixel: 80 ms a kilobyte at most);
// - TIFF pages count only the strip bytes that no earlier page used: pages
//   sharing one strip are the same data, not more;
// - a JPEG file's frame count (of older versions) makes blank frames after
//   the one it holds: they count as decoded bytes its bytes must carry;
// - a cone-beam volume of 1300 slices as DICOM holds every frame's pixels
//   (native data must hold every declared frame, and may lack no more than
//   kUnbackedDecodedBytes of them: a last slice cut short still loads).

#include <cstdint>
#include <string>
#include <string_view>

// Decoded samples of one image, all its frames together, in bytes.
constexpr std::uint64_t kMaxDecodedImageBytes = std::uint64_t{4} << 30;

// Pixels of one decoded frame.
constexpr std::uint64_t kMaxDecodedFramePixels = std::uint64_t{1} << 27;

// Tiles of one JPEG 2000 codestream.
constexpr std::uint64_t kMaxDecodedTiles = 16384;

// Frames of one raw-image directory. Each frame is a file of its own, and an
// image paged from the directory reads a frame file (and writes back the one
// it held) each time it turns to another frame, so tiny frames make the cost
// follow their count rather than their bytes: a directory naming 22 million
// frames of 16 bytes, within the bytes above, made a load stat 22 million
// names and a look at every frame write as many files. The largest real
// directories hold a cone-beam volume's slices (about 1300; 2100 at the
// finest voxel size over the tallest field of view) or a scan's projections
// (up to a few thousand). A look at every frame of an image paged from a
// directory at the limit writes 8,192 files.
constexpr std::uint64_t kMaxRawDirectoryFrames = 8192;

// True when a picture of FRAMES frames of WIDTH x HEIGHT pixels of
// BYTESPERPIXEL bytes stays within the limits (an empty picture does not).
constexpr bool DecodedImageFits(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel,
                                std::uint64_t frames)
{
    if (width == 0 || height == 0 || frames == 0 || bytesPerPixel == 0) return false;
    if (width > kMaxDecodedFramePixels || height > kMaxDecodedFramePixels) return false;
    const std::uint64_t pixels = width * height;
    if (pixels > kMaxDecodedFramePixels) return false;
    // pixels * bytesPerPixel * frames without overflow: each factor is bounded.
    if (bytesPerPixel > 64 || frames > kMaxDecodedImageBytes) return false;
    const std::uint64_t frameBytes = pixels * bytesPerPixel;
    return frames <= kMaxDecodedImageBytes / frameBytes;
}

// Decoded bytes one stored byte of compressed data may stand for.
constexpr std::uint64_t kMaxDecodedBytesPerStoredByte = 2048;

// Decoded bytes a load may take whatever its file holds.
constexpr std::uint64_t kUnbackedDecodedBytes = std::uint64_t{64} << 20;

// The stored bytes of compressed data that DECODED bytes of picture ask for.
constexpr std::uint64_t StoredBytesNeeded(std::uint64_t decoded)
{
    return decoded <= kUnbackedDecodedBytes
               ? 0
               : (decoded - kUnbackedDecodedBytes + kMaxDecodedBytesPerStoredByte - 1) / kMaxDecodedBytesPerStoredByte;
}

// True when STORED bytes of compressed data can carry DECODED bytes of picture.
constexpr bool DecodedBytesCarried(std::uint64_t decoded, std::uint64_t stored)
{
    return StoredBytesNeeded(decoded) <= stored;
}

// Decoded pixels one stored byte of CCITT-coded data may stand for beyond the
// first kUnbackedDecodedBytes of a load.
constexpr std::uint64_t kMaxCcittPixelsPerStoredByte = 8192;

// The stored bytes of CCITT-coded data that PIXELS decoded pixels ask for.
constexpr std::uint64_t StoredCcittBytesNeeded(std::uint64_t pixels)
{
    return pixels <= kUnbackedDecodedBytes
               ? 0
               : (pixels - kUnbackedDecodedBytes + kMaxCcittPixelsPerStoredByte - 1) / kMaxCcittPixelsPerStoredByte;
}

// Scans a JPEG stream (a file, or a frame of DICOM pixel data) may have.
// Each takes the decoder a pass over the picture's coefficients; a
// progressive encoder writes a few dozen at most.
constexpr std::uint64_t kMaxJpegScans = 500;
// Below that the passes follow the stream's entropy-coded bytes: its scans
// times its pixels may reach 12 passes over the largest picture a frame may
// have (kMaxDecodedFramePixels) whatever the stream holds, and 512 more
// pixels for each entropy-coded byte (of a DICOM frame: each byte of its
// fragments). A scan over a blank picture may code its every block in a few
// bytes (runs of empty blocks), so without this 500 scans of a picture of
// 134 million pixels came in 389 KB and took 16 s. A pass over that picture
// takes the decoder about 30 ms and its output 0.4 s: a stream under 1 MB
// makes 16 passes at most, under a second. A progressive encoder writes 6
// (grey) to 10 (colour) scans: those of a picture of any size load whatever
// their bytes; 20 scans of the largest picture ask for 2.1 MB of them.
constexpr std::uint64_t kUnbackedJpegScanPixels = 12 * kMaxDecodedFramePixels;
constexpr std::uint64_t kJpegScanPixelsPerCodedByte = 512;
// The most scans a stream of PIXELS pixels and CODEDBYTES entropy-coded
// bytes may have (at most kMaxJpegScans).
constexpr std::uint64_t JpegMostScans(std::uint64_t pixels, std::uint64_t codedBytes)
{
    if (pixels == 0) return kMaxJpegScans;
    // Beyond 2^40 bytes the product could overflow; no stream holds so many.
    const std::uint64_t coded = codedBytes < (std::uint64_t{1} << 40) ? codedBytes : std::uint64_t{1} << 40;
    const std::uint64_t most = (kUnbackedJpegScanPixels + kJpegScanPixelsPerCodedByte * coded) / pixels;
    return most < kMaxJpegScans ? most : kMaxJpegScans;
}
// Elements and tag attributes of an image's information (the image XML a
// PNG, TIFF, JPEG, JPEG 2000, MNG or native file carries, and the one a
// DICOM file of this program carries in its private block), counted as its
// "<" and "=" characters: its tree costs a loader about 200 bytes an element
// and the folder scan about twice that, so a description of millions of
// empty elements, which a file of a few hundred kilobytes holds compressed,
// took gigabytes. The largest description this program writes is a
// cone-beam volume's with its DICOM data: exported as an enhanced CT of 2100
// slices, its per-frame groups (about 40 of these characters a slice) make
// 86,627 of them; a plain picture's holds a few hundred. Six times the
// largest is allowed, room for another maker's richer per-frame data; at
// the bound a description costs a load about 100 MB and the scan about
// 120 MB.
constexpr std::uint64_t kMaxImageXmlMarks = 524288;

// The "<" and "=" of the text (or of a piece of it), counted in runs of at
// most 255 bytes (counts of a byte each, which the compiler keeps in vector
// lanes).
inline std::uint64_t CountImageXmlMarks(std::string_view text)
{
    std::uint64_t marks = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = at + 255 < text.size() ? at + 255 : text.size();
        unsigned char run = 0;
        for (; at < end; ++at) run = static_cast<unsigned char>(run + (text[at] == '<' || text[at] == '='));
        marks += run;
    }
    return marks;
}

// The "<" and "=" of the text when it holds more of them than
// kMaxImageXmlMarks, else 0. A text of no more bytes than the bound cannot,
// and is not looked at: every description read is checked, and a folder
// scan's count of each file's took a few per cent of the start.
inline std::uint64_t ImageXmlMarksOverLimit(std::string_view text)
{
    if (text.size() <= kMaxImageXmlMarks) return 0;
    const std::uint64_t marks = CountImageXmlMarks(text);
    return marks > kMaxImageXmlMarks ? marks : 0;
}

// The message template (the file's name as %1%) of a file whose image
// information holds MARKS of them, more than kMaxImageXmlMarks.
inline std::string ImageXmlLimitMessage(std::uint64_t marks)
{
    return "Failed to read file %1%. Its image information holds " + std::to_string(marks) +
           " elements and tag attributes; an image's information may hold at most " +
           std::to_string(kMaxImageXmlMarks) + ".";
}

