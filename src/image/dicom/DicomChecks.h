#pragma once
// Checks of what a DICOM file holds, made before the library is handed the
// data: for input on which the library would reserve more memory than the
// file can hold, or would not finish.

#include <cstdint>
#include <string>

#include "image/DecodeLimits.h"
#include "image/dicom/DcmLengthCheck.h"

class DcmDataset;
class DcmInputStream;

// For a file whose data set is deflated, from START on (where the library
// begins to inflate it): LengthPastEnd when one of its elements, items or
// fragments declares more bytes than the rest of the stream can inflate to
// (the library would reserve them before it found the stream's end) or the
// whole inflates to more than kMaxDecodedImageBytes; TooDeep, TooManyItems
// or OutOfOrder for its nesting, items and order. The file's stream (TDicomFileStream) calls it
// when the library installs the inflating filter, which fails with it.
TDicomStructure DeflatedDataSetStructureAt(const std::string& path, std::uint64_t start);

// The same for a file read through the library's own stream: where the data
// set starts is where the library's reading of the meta information ends;
// Fits for a file whose meta information names no deflated data set.
// DeflatedDataSetFits: true when it is Fits.
TDicomStructure DeflatedDataSetStructure(const std::string& path);
bool DeflatedDataSetFits(const std::string& path);

// The check at the start of a file's stream, which is left where it was:
// STRUCTURE is what CheckDicomStreamStructure (DcmLengthCheck.h) finds in
// the meta information and, unless it names a deflated data set (which is
// checked as it is inflated), in the data set, read in the transfer syntax
// the meta information names (or that the library guesses from the data
// set's first bytes, where it names none the library knows). The meta
// information is walked as the library reads it: within its group length,
// elements of other groups belong to it too. False when the stream cannot be
// read and set back.
bool CheckDicomStreamStart(DcmInputStream& stream, TDicomStructure& structure);

// CheckDicomDataSetBytes (DcmLengthCheck.h) on a data set without meta
// information held in memory, in the transfer syntax the library guesses
// from its first bytes when it reads it with EXS_Unknown.
TDicomStructure DicomDataSetBytesStructure(const std::uint8_t* data, std::size_t size);

// For pixel data compressed as JPEG (the processes of the library's JPEG
// decoder): false when a frame's JPEG stream is damaged before its scan, that
// is, when the markers from its start of image do not reach a frame header
// (SOF) before the first scan header, the end of the image, a TEM marker or a
// byte that is no marker. The library's own search for the frame header does
// not end on a TEM marker before it. True for other data sets.
bool DicomJpegFramesHaveHeaders(DcmDataset& data);

// A JPEG frame of DICOM pixel data may have at most this many scans, as a
// JPEG file may: a progressive encoder writes about a dozen, and the
// decoder makes one more pass over the picture for each.
constexpr std::uint64_t kDicomMaxJpegScans = kMaxJpegScans;

// For pixel data compressed as JPEG (the processes of the library's JPEG
// decoder): the most scans one frame has, counted as the start of scan
// markers from its start of image on, across its fragments (coded data
// never hold the bytes of a marker; a marker segment's data that happen to
// hold them only count more). 0 for other data sets.
std::uint64_t DicomJpegMostScans(DcmDataset& data);

// A JPEG frame of DICOM pixel data: its scans (counted as above) and the
// bytes of its fragments.
struct sDicomJpegFrameScans {
    std::uint64_t scans = 0;
    std::uint64_t bytes = 0;
};
// For pixel data compressed as JPEG whose frames have FRAMEPIXELS pixels:
// false, with the frame in `frame`, when a frame has more scans than its
// bytes carry (JpegMostScans); true for other data sets.
bool DicomJpegScansCarried(DcmDataset& data, std::uint64_t framePixels, sDicomJpegFrameScans& frame);

// The bytes of the fragments of encapsulated pixel data (after the offset
// table item), as their items declare them, and how many fragments there
// are: the compressed data that hold the picture, without whatever else the
// file holds (other elements, trailing padding). False when the data set has
// no encapsulated pixel data.
bool DicomEncapsulatedFragments(DcmDataset& data, std::uint64_t& bytes, std::uint64_t& fragments);
