#pragma once
// The marker segments in which a JPEG file carries the image XML, the user ID
// and the frame count, and a small parser and splicer of JPEG marker
// segments for the codec that does not keep markers itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/DecodeLimits.h"

class CImage;

constexpr int kJpegComMarker = 0xFE;
constexpr int kJpegApp0Marker = 0xE0;
constexpr int kJpegApp1Marker = 0xE1;
constexpr int kJpegApp2Marker = 0xE2;
// Largest data of one marker segment (the 16-bit length counts itself).
constexpr std::size_t kJpegMaxMarkerData = 65533;

// One marker segment: its code and (kept) data.
struct sJpegMarker {
    int code = 0;
    std::string data;
};
using tJpegMarkers = std::vector<sJpegMarker>;

// The segments that carry the image's information, in file order: the
// comment chunks of the XML, the user ID (APP1), the frame count (APP2).
tJpegMarkers BuildImageInfoMarkers(CImage& image);
// Applies the kept markers to the image: the XML chunks joined by number, the
// user ID of the last APP1 segment. Throws eJpgFileExcpt naming the file for
// an image information of more elements than an image's may hold.
void ReadImageInfoMarkers(const tJpegMarkers& markers, CImage& image, const std::string& fileName = std::string());
// The frame count of the first APP2 segment (1 without one).
long GetFramesOnImage(const tJpegMarkers& markers);
// The marker's data after the prefix, or the default.
std::string GetMarkerText(const sJpegMarker* marker, const std::string& prefix, const std::string& fallback);
// How much of a marker the readers keep: whole comment and APP1 segments, the
// first 200 bytes of APP2; 0 for markers that are not kept.
std::size_t KeptMarkerLength(int code);

// JFIF density: unit 0 none, 1 dots per inch, 2 dots per centimetre.
struct sJpegDensity {
    int unit = 0;
    unsigned x = 1;
    unsigned y = 1;
};
// The density that the calibrated pixel size of the image gives (unit 1), or
// the default (unit 0, 1 by 1) without calibration.
sJpegDensity DensityFromCalibration(const CImage& image);
// Calibration from the density when the image XML has no pixel_width yet.
void ApplyDensityCalibration(CImage& image, const sJpegDensity& density);

// What a header walk finds up to the first scan.
struct sJpegStreamInfo {
    int precision = 0;
    unsigned width = 0;
    unsigned height = 0;
    int components = 0;
    bool jfif = false;
    sJpegDensity density;
    tJpegMarkers markers; // kept markers, in file order
    int frameMarker = 0;  // the frame header's marker code (0xC0 baseline ... 0xCF)
    std::vector<std::pair<unsigned, unsigned>> sampling; // horizontal, vertical factor of each component
    std::size_t scanStart = 0; // offset of the first scan header in the stream
};
// The fewest bytes of entropy-coded data that can hold the frame's picture:
// a Huffman-coded sequential frame codes every 8 x 8 block of every component
// with at least two bits (its DC difference and the end of its block), a
// progressive one the DC difference of every block of its first component
// with at least one bit, a lossless one every sample of its first component
// with at least one bit. Arithmetic coding can need less than a bit per
// block: 0 for it.
std::uint64_t JpegMinimumScanBytes(const sJpegStreamInfo& info);
// The bytes of entropy-coded data of the stream's scans, from the first scan
// header on: the coded segments of every scan with their restart markers,
// without the scan headers, the marker segments between the scans (tables,
// comments, application data) and whatever follows the end of the image.
// What the file's bytes hold of the picture is counted on these. The number
// of scan headers met goes to *SCANS when given.
std::uint64_t JpegEntropyCodedBytes(const std::string& stream, std::size_t scanStart, std::uint64_t* scans = nullptr);
// The scans a stream may have: kMaxJpegScans and JpegMostScans (image/DecodeLimits.h).
// Walks the marker segments from SOI to the first SOS; false (with a reason)
// for a stream that is not a JPEG file or ends before its frame header.
bool ParseJpegStream(const std::string& stream, sJpegStreamInfo& info, std::string& error);
// The stream with its JFIF segment replaced by one with the density and the
// segments inserted after it.
std::string SpliceJpegMarkers(const std::string& stream, const sJpegDensity& density, const tJpegMarkers& markers);
