/*
 * Carries image information between a CImage and the marker segments of a JPEG stream, and
 * measures a stream without decoding it. For writing, BuildImageInfoMarkers makes the segments and
 * SpliceJpegMarkers puts them, behind a new JFIF header, at the start of the encoder's stream. For
 * reading, ParseJpegStream collects header fields and segments up to the first scan, and
 * ReadImageInfoMarkers and ApplyDensityCalibration put them into the image. The scan position it
 * finds is where JpegEntropyCodedBytes starts, and its sampling factors feed JpegMinimumScanBytes.
 * Both directions share the prefixes, so changing one cuts off the information in existing files.
 */
#include "formats/jpeg/JpegMarkers.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "image/DecodeLimits.h"
#include "image/Image.h"
#include "image/XmlChildren.h"

namespace {

// Must keep "]=" as its last two characters: ChunkPrefix inserts the number before them, and the
// reader cuts them off to match numbered and unnumbered chunks alike.
const std::string kInfoPrefix = "[QVImageInfo]=";
const std::string kUserIdPrefix = "[QVImageUserID]=";
const std::string kFramesPrefix = "[QVFramesOnImage]=";

// The chunk prefix: "[QVImageInfo]=" with the number before its last two characters.
std::string ChunkPrefix(int number)
{
    // The first chunk carries no number; the second starts with "[QVImageInfo2]=".
    if (number == 1) return kInfoPrefix;
    return kInfoPrefix.substr(0, kInfoPrefix.size() - 2) + std::to_string(number) +
           kInfoPrefix.substr(kInfoPrefix.size() - 2);
}

// Dots per inch for a pixel size in millimetres, rounded down: 0.5 gives 50.8 and so 50. A result
// of 0 means that no density is known, which is also what sizes above 25.4 come to.
unsigned DensityOf(double size)
{
    if (size == 0 || size >= 1290.0393700787401) return 0;
    // The JFIF density fields hold 16 bits.
    return static_cast<unsigned>(std::min(25.4 / size, 65535.0));
}

// The inverse, in millimetres: 254 per inch (unit 1) or 100 per centimetre (unit 2) both give 0.1.
// Other units, such as the JFIF unit 0 for a bare aspect ratio, give 0 for "no size".
double SizeFromDensity(int unit, unsigned density)
{
    if (density == 0) return 0;
    if (unit == 1) return 25.4 / density;
    if (unit == 2) return 10.0 / density;
    return 0;
}

// JPEG stores numbers high byte first. The caller must have checked that pos + 1 lies inside the
// string.
unsigned Read16(const std::string& s, std::size_t pos)
{
    return (static_cast<unsigned char>(s[pos]) << 8) | static_cast<unsigned char>(s[pos + 1]);
}

void Append16(std::string& s, unsigned value)
{
    s += static_cast<char>((value >> 8) & 0xFF);
    s += static_cast<char>(value & 0xFF);
}

// The length field counts its own two bytes but not the marker: 14 bytes of data are written with
// length 16. It has 16 bits, so data may hold at most 65533 bytes.
void AppendSegment(std::string& out, int code, const std::string& data)
{
    out += static_cast<char>(0xFF);
    out += static_cast<char>(code);
    Append16(out, static_cast<unsigned>(data.size() + 2));
    out += data;
}

// The length 5 is given explicitly because the identifier includes its zero byte, where a plain
// literal would end.
bool IsJfif(const std::string& data)
{
    return data.size() >= 5 && data.compare(0, 5, std::string("JFIF\0", 5)) == 0;
}

} // namespace

// XML too long for one segment is split over numbered comment segments, which ReadImageInfoMarkers
// joins again.
tJpegMarkers BuildImageInfoMarkers(CImage& image)
{
    tJpegMarkers markers;
    if (!image.UpdateInfoXmlText().empty()) {
        std::string rest = image.GetInfoXmlText();
        int number = 0;
        while (!rest.empty()) {
            const std::string prefix = ChunkPrefix(++number);
            std::string chunk;
            if (prefix.size() + rest.size() > kJpegMaxMarkerData) {
                // The prefix counts towards the limit and grows with the number, so the room is
                // worked out per chunk: the limit less 14 characters for the first, less 15 for
                // chunks 2 to 9.
                const std::size_t take = kJpegMaxMarkerData - prefix.size();
                chunk = rest.substr(0, take);
                rest.erase(0, take);
            } else {
                chunk.swap(rest);
            }
            markers.push_back({kJpegComMarker, prefix + chunk});
        }
    }
    if (!image.extraText.empty()) markers.push_back({kJpegApp1Marker, kUserIdPrefix + image.extraText});
    // A single frame needs no segment, as GetFramesOnImage returns 1 without one.
    if (image.frameCount > 1) markers.push_back({kJpegApp2Marker, kFramesPrefix + std::to_string(image.frameCount)});
    return markers;
}

// Returns what follows the prefix. A missing marker, another prefix, or a prefix with nothing
// after it gives the fallback.
std::string GetMarkerText(const sJpegMarker* marker, const std::string& prefix, const std::string& fallback)
{
    if (marker && marker->data.size() > prefix.size() && marker->data.compare(0, prefix.size(), prefix) == 0)
        return marker->data.substr(prefix.size());
    return fallback;
}

void ReadImageInfoMarkers(const tJpegMarkers& markers, CImage& image, const std::string& fileName)
{
    const std::string numberedPrefix = kInfoPrefix.substr(0, kInfoPrefix.size() - 2);
    // Sorted by chunk number, so the text comes together correctly whatever the order of the
    // segments.
    std::map<long, std::string> chunks;
    for (const sJpegMarker& marker : markers) {
        if (marker.code == kJpegComMarker) {
            const std::string rest = GetMarkerText(&marker, numberedPrefix, std::string());
            if (rest.empty()) continue;
            std::size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
            // "]=abc" has no digits and is chunk 1; "12]=abc" is chunk 12.
            const std::string number = digits ? rest.substr(0, digits) : std::string("1");
            // The two characters after the number ("]=") are skipped unseen; a
            // segment too short for them is damaged (std::out_of_range).
            const std::string chunk = rest.substr(digits).substr(2);
            // emplace keeps the first chunk of a number and ignores later duplicates.
            chunks.emplace(ParseCLong(number), chunk);
        } else if (marker.code == kJpegApp1Marker) {
            image.extraText = GetMarkerText(&marker, kUserIdPrefix, std::string());
        }
    }
    std::string text;
    for (const auto& [number, chunk] : chunks) text += chunk;
    // Checked before the text is handed over, so that XML over the limit never reaches the image.
    if (const std::uint64_t marks = ImageXmlMarksOverLimit(text); marks != 0)
        throw eJpgFileExcpt(kJpgErrLibrary, kJpgFileModuleDesc.Id, kJpgFileModuleDesc, ImageXmlLimitMessage(marks).c_str(),
                            fileName);
    image.SetInfoXmlText(text);
}

// The first APP2 segment decides; one without the prefix counts as a single frame.
// SpliceJpegMarkers places our segments ahead of those of the encoder.
long GetFramesOnImage(const tJpegMarkers& markers)
{
    for (const sJpegMarker& marker : markers)
        if (marker.code == kJpegApp2Marker) return ParseCLong(GetMarkerText(&marker, kFramesPrefix, "1"));
    return 1;
}

// How many bytes of a segment the parser stores; 0 drops it. 65535 exceeds what a segment can
// hold, so comments and APP1 stay whole, while 200 bytes are ample for the frame count in APP2.
std::size_t KeptMarkerLength(int code)
{
    if (code == kJpegComMarker || code == kJpegApp1Marker) return 65535;
    if (code == kJpegApp2Marker) return 200;
    return 0;
}

// Without a calibration the density keeps its default values; otherwise unit 1 marks dots per
// inch, to match DensityOf.
sJpegDensity DensityFromCalibration(const CImage& image)
{
    sJpegDensity density;
    double w = 0, h = 0;
    if (GetCalibratedPixelSize(image, w, h)) {
        density.unit = 1;
        density.x = DensityOf(w);
        density.y = DensityOf(h);
    }
    return density;
}

void ApplyDensityCalibration(CImage& image, const sJpegDensity& density)
{
    // A calibration already present, as from the file's XML, takes precedence.
    if (HasCalibratedPixelWidth(image)) return;
    const double x = SizeFromDensity(density.unit, density.x);
    const double y = SizeFromDensity(density.unit, density.y);
    if (!image.info.Get()) image.info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    GetOrAddElementChild(image.info, "general");
    // Both directions must be known; half a pixel size is not stored.
    if (x != 0 && y != 0) SetCalibratedPixelSize(image, FormatG(x), FormatG(y));
}

// Walks the segments up to the first scan and succeeds only if a frame header came before it. On
// failure the error is set, and info may hold the fields read so far.
bool ParseJpegStream(const std::string& s, sJpegStreamInfo& info, std::string& error)
{
    info = sJpegStreamInfo();
    if (s.size() < 4 || static_cast<unsigned char>(s[0]) != 0xFF || static_cast<unsigned char>(s[1]) != 0xD8) {
        error = "Not a JPEG file";
        return false;
    }
    std::size_t pos = 2;
    bool frame = false;
    while (true) {
        // Fill bytes 0xFF may precede a marker code.
        if (pos >= s.size() || static_cast<unsigned char>(s[pos]) != 0xFF) {
            error = "Corrupt JPEG data: marker expected";
            return false;
        }
        while (pos < s.size() && static_cast<unsigned char>(s[pos]) == 0xFF) ++pos;
        if (pos >= s.size()) break;
        const int code = static_cast<unsigned char>(s[pos++]);
        // These markers stand alone without a length field, so reading one would misinterpret the
        // bytes that follow.
        if (code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            if (code == 0xD9) break;
            continue;
        }
        if (pos + 2 > s.size()) break;
        const unsigned length = Read16(s, pos);
        // The length includes its own two bytes, so less than 2 is impossible, and the segment
        // must end inside the stream; the reads below depend on it.
        if (length < 2 || pos + length > s.size()) {
            error = "Corrupt JPEG data: segment length runs past the end";
            return false;
        }
        const std::size_t data = pos + 2;
        const std::size_t size = length - 2;
        if (code == 0xDA) {
            if (!frame) break;
            // pos is at the length field, so two bytes back is the 0xFF of the scan marker, where
            // JpegEntropyCodedBytes expects to start.
            info.scanStart = pos - 2;
            return true;
        }
        // The frame headers lie in C0 to CF, but C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning) are not frames.
        if ((code >= 0xC0 && code <= 0xCF) && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            if (size < 6) {
                error = "Corrupt JPEG data: short frame header";
                return false;
            }
            info.precision = static_cast<unsigned char>(s[data]);
            info.height = Read16(s, data + 1);
            info.width = Read16(s, data + 3);
            info.components = static_cast<unsigned char>(s[data + 5]);
            info.frameMarker = code;
            info.sampling.clear();
            // Each component takes three bytes. The loop stops at the end of a short segment, so
            // sampling may have fewer entries than components.
            for (int c = 0; c < info.components && 6 + 3 * static_cast<std::size_t>(c) + 2 < size; ++c) {
                const auto factors = static_cast<unsigned char>(s[data + 6 + 3 * static_cast<std::size_t>(c) + 1]);
                // Horizontal factor in the high four bits, vertical in the low: 0x21 is 2 and 1.
                info.sampling.emplace_back(factors >> 4, factors & 0x0F);
            }
            frame = true;
        } else if (code == kJpegApp0Marker && !info.jfif && IsJfif(s.substr(data, size)) && size >= 12) {
            info.jfif = true;
            // The unit follows five bytes of identifier and two of version.
            info.density.unit = static_cast<unsigned char>(s[data + 7]);
            info.density.x = Read16(s, data + 8);
            info.density.y = Read16(s, data + 10);
        }
        if (const std::size_t keep = KeptMarkerLength(code))
            info.markers.push_back({code, s.substr(data, std::min<std::size_t>(size, keep))});
        pos = data + size;
    }
    error = frame ? "JPEG datastream contains no image" : "Corrupt JPEG data: no frame header";
    return false;
}

// Expects a stream that starts with the two-byte start marker, which stays in front; the JFIF
// segment must come directly after it.
std::string SpliceJpegMarkers(const std::string& stream, const sJpegDensity& density, const tJpegMarkers& markers)
{
    std::string out = stream.substr(0, 2);
    std::string jfif("JFIF\0\x01\x01", 7);
    jfif += static_cast<char>(density.unit);
    Append16(jfif, density.x);
    Append16(jfif, density.y);
    // A thumbnail of 0 x 0, which completes the 14 bytes of JFIF data.
    jfif += std::string(2, '\0');
    AppendSegment(out, kJpegApp0Marker, jfif);
    for (const sJpegMarker& marker : markers) AppendSegment(out, marker.code, marker.data);
    // Copy the rest, leaving out the encoder's own JFIF segment.
    std::size_t pos = 2;
    // Only JFIF segments at the very start are dropped; the first segment of another kind ends the
    // loop and is copied with all that follows.
    while (pos + 4 <= stream.size() && static_cast<unsigned char>(stream[pos]) == 0xFF) {
        const int code = static_cast<unsigned char>(stream[pos + 1]);
        if (code != kJpegApp0Marker) break;
        const unsigned length = Read16(stream, pos + 2);
        if (!IsJfif(stream.substr(pos + 4, length >= 2 ? length - 2 : 0))) break;
        pos += 2 + length;
    }
    // A damaged length could put pos past the end, where append would throw; the limit makes it
    // copy nothing.
    out.append(stream, std::min(pos, stream.size()), std::string::npos);
    return out;
}

// Adds up the data of all scans from scanStart on, leaving out headers and tables between them.
// Stuffed zeros and restart markers are included: 12 34 FF 00 56 before an end marker counts 5.
// Where given, scans receives the number of scan headers met.
std::uint64_t JpegEntropyCodedBytes(const std::string& stream, std::size_t scanStart, std::uint64_t* scans)
{
    if (scans) *scans = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(stream.data());
    const std::size_t size = stream.size();
    std::uint64_t coded = 0;
    std::size_t pos = scanStart;
    while (pos + 1 < size && s[pos] == 0xFF) {
        while (pos < size && s[pos] == 0xFF) ++pos; // fill bytes
        if (pos >= size) break;
        const unsigned code = s[pos++];
        if (code == 0xD9) break;                                      // end of image
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) continue; // no segment
        if (pos + 2 > size) break;
        const std::size_t length = std::size_t{s[pos]} << 8 | s[pos + 1];
        if (length < 2) break;
        pos += length;
        if (code != 0xDA) continue;
        if (scans) ++*scans;
        // The coded segment runs to the next marker that is neither a
        // stuffed zero nor a restart marker.
        const std::size_t start = std::min(pos, size);
        while (pos < size) {
            const void* next = std::memchr(s + pos, 0xFF, size - pos);
            // Without another marker the data runs to the end of the stream, as in a truncated
            // file.
            if (!next) {
                pos = size;
                break;
            }
            pos = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - s);
            std::size_t after = pos + 1;
            while (after < size && s[after] == 0xFF) ++after;
            if (after >= size) {
                pos = size;
                break;
            }
            const unsigned marker = s[after];
            if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
                pos = after + 1;
                continue;
            }
            break;
        }
        coded += pos - start;
    }
    return coded;
}

// A lower bound for the coded data, or 0 where none can be given. A sequential block needs at
// least two bits, one DC and one AC code; for progressive, one bit per block of the first
// component is counted. At 640 x 480 with halved chroma that is 4800 + 1200 + 1200 blocks, so 1800
// bytes sequential, and 600 progressive.
std::uint64_t JpegMinimumScanBytes(const sJpegStreamInfo& info)
{
    const bool sequential = info.frameMarker == 0xC0 || info.frameMarker == 0xC1;
    const bool progressive = info.frameMarker == 0xC2;
    const bool lossless = info.frameMarker == 0xC3;
    if ((!sequential && !progressive && !lossless) || info.sampling.empty()) return 0;
    unsigned maxH = 1, maxV = 1;
    for (const auto& [h, v] : info.sampling) {
        if (h == 0 || v == 0) return 0;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    // Component size scaled by its share of the largest factor and rounded up: width 641 at factor
    // 1 of 2 gives 321.
    auto componentSize = [&](std::size_t c, std::uint64_t& width, std::uint64_t& height) {
        width = (std::uint64_t{info.width} * info.sampling[c].first + maxH - 1) / maxH;
        height = (std::uint64_t{info.height} * info.sampling[c].second + maxV - 1) / maxV;
    };
    std::uint64_t width = 0, height = 0;
    if (lossless) {
        componentSize(0, width, height);
        // Lossless coding spends at least one bit per sample; only the first component is counted,
        // which keeps the bound low.
        return width * height / 8;
    }
    std::uint64_t bits = 0;
    for (std::size_t c = 0; c < (progressive ? 1 : info.sampling.size()); ++c) {
        componentSize(c, width, height);
        bits += ((width + 7) / 8) * ((height + 7) / 8) * (progressive ? 1 : 2);
    }
    return bits / 8;
}
