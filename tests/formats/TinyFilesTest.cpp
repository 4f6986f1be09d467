// Tiny files that declare huge pictures: each is loaded in a child process
// whose address space may grow by little more than a real picture of its
// kind would need; the load must end with the reader's own clear refusal,
// not with an exhausted memory limit or a crash.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/ImageDamage.h"
#include "image/dicom/ImageDcm.h"
#include "FormatsTestUtil.h"
#include "support/Sanitizers.h"
#include "support/dicom/CraftedDicom.h"

using formatstest::MakeImage;
using formatstest::ReadBytes;
using formatstest::ScratchDir;
using formatstest::WriteBytes;

namespace {

// Growth of the address space the child is given on top of what it has.
constexpr std::uint64_t kTinyHeadroomBytes = std::uint64_t{256} << 20;
// Seconds a load in the child may take at most (a tiny file takes well
// under one; a loaded machine may be slow).
constexpr unsigned kTinySeconds = 60;

// The process's address space now ("VmSize:") or at its largest ("VmPeak:").
std::uint64_t TinyAddressSpaceBytes(const std::string& which = "VmSize:")
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == which) {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

// What a load in the child ended with.
enum TinyChildOutcome { kTinyExpected = 0, kTinyLoaded = 1, kTinyOtherError = 2, kTinyNoLimit = 3 };

// Runs ATTEMPT in a forked child under the memory limit. ATTEMPT answers
// whether the load ended as expected; the exit code tells the parent.
int RunUnderMemoryLimit(const std::function<TinyChildOutcome()>& attempt, std::string& report,
                        std::uint64_t headroom = kTinyHeadroomBytes)
{
    std::fflush(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::uint64_t now = TinyAddressSpaceBytes();
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(now + headroom);
        if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(kTinyNoLimit);
        // A load that does not end is ended (by SIGALRM) long after any real one would.
        alarm(kTinySeconds);
        TinyChildOutcome outcome = kTinyOtherError;
        std::string message;
        try {
            outcome = attempt();
        } catch (const eExcptAny& e) {
            message = e.GetMessage();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown exception";
        }
        if (!message.empty()) {
            const ssize_t written = write(pipeEnds[1], message.data(), message.size());
            (void)written;
        }
        close(pipeEnds[1]);
        _exit(outcome);
    }
    close(pipeEnds[1]);
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TinyBe16(unsigned v)
{
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string TinyBe32(std::uint32_t v)
{
    return TinyBe16(v >> 16) + TinyBe16(v & 0xFFFF);
}

// A baseline JPEG stream of a small grey picture, written by the format's
// own writer; the frame header and the data after it are patched below.
std::string SmallJpeg(const ScratchDir& dir)
{
    const std::string path = dir.File("small.jpg");
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    return ReadBytes(path);
}

// The stream with the frame header's size replaced and cut KEEP bytes after
// the start of the scan header (no end marker).
std::string JpegDeclaring(const std::string& stream, unsigned width, unsigned height, std::size_t keep)
{
    std::string bytes = stream;
    const std::size_t frame = bytes.find("\xFF\xC0");
    const std::size_t scan = bytes.find("\xFF\xDA");
    if (frame == std::string::npos || scan == std::string::npos) return std::string();
    bytes.replace(frame + 5, 4, TinyBe16(height) + TinyBe16(width));
    return bytes.substr(0, scan + keep);
}

// A raw JPEG 2000 codestream of a small grey picture written by the format's
// own writer, with the image and tile sizes of its SIZ segment replaced.
std::string CodestreamDeclaring(const ScratchDir& dir, std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                                std::uint32_t tileHeight)
{
    const std::string path = dir.File("small.jp2");
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    std::string codestream;
    for (const sJp2Box& box : ReadJp2Boxes(ReadBytes(path), true))
        if (box.type == "jp2c") codestream = box.data;
    if (codestream.size() < 42) return std::string();
    codestream.replace(8, 8, TinyBe32(width) + TinyBe32(height));
    codestream.replace(24, 8, TinyBe32(tileWidth) + TinyBe32(tileHeight));
    return codestream;
}

std::string TinyLe16(unsigned v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string TinyLe32(std::uint32_t v)
{
    return TinyLe16(v & 0xFFFF) + TinyLe16(v >> 16);
}

// A TIFF file of PAGES grey pages of WIDTH x HEIGHT pixels whose directories
// all point at the same strip: 16 bytes of 8-bit samples, or with
// COMPRESSION 4 (CCITT group 4) the bilevel page's blank rows, one bit a row.
std::string TiffOfSharedPages(unsigned pages, std::uint32_t width, std::uint32_t height, unsigned compression = 1)
{
    const bool fax = compression == 4;
    const std::string strip = fax ? std::string((height + 7) / 8, '\xFF') : std::string(16, '\x40');
    constexpr unsigned kEntries = 9;
    constexpr std::uint32_t kDirectoryBytes = 2 + 12 * kEntries + 4;
    const std::uint32_t stripOffset = 8 + pages * kDirectoryBytes;
    std::string file = std::string("II*\0", 4) + TinyLe32(8);
    auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        return TinyLe16(tag) + TinyLe16(type) + TinyLe32(1) + (type == 3 ? TinyLe16(value) + TinyLe16(0) : TinyLe32(value));
    };
    for (unsigned p = 0; p < pages; ++p) {
        const std::uint32_t next = p + 1 < pages ? 8 + (p + 1) * kDirectoryBytes : 0;
        file += TinyLe16(kEntries) + entry(256, 4, width) + entry(257, 4, height) + entry(258, 3, fax ? 1 : 8) +
                entry(259, 3, compression) + entry(262, 3, fax ? 0 : 1) + entry(273, 4, stripOffset) + entry(277, 3, 1) +
                entry(278, 4, height) + entry(279, 4, static_cast<std::uint32_t>(strip.size())) + TinyLe32(next);
    }
    return file + strip;
}

// A JPEG file of WIDTH x HEIGHT grey pixels whose image information
// declares FRAMES frames (the file holds the first one only).
std::string JpegDeclaringFrames(const ScratchDir& dir, unsigned width, unsigned height, unsigned frames)
{
    const std::string path = dir.File("frames.jpg");
    CSafePtr<CImage> picture = MakeImage(width, height, 8, CImage::TypeGrey, 1, 0);
    SaveJpeg(path.c_str(), picture.Get(), nullptr);
    std::string bytes = ReadBytes(path);
    const std::string count = "[QVFramesOnImage]=" + std::to_string(frames);
    bytes.insert(2, "\xFF\xE2" + TinyBe16(static_cast<unsigned>(count.size() + 3)) + count + std::string(1, '\0'));
    return bytes;
}

// One element of a DICOM data set in explicit VR little endian.
std::string DicomElement(unsigned group, unsigned element, const char* vr, const std::string& value,
                         std::uint32_t length = 0xFFFFFFFEu)
{
    const std::uint32_t declared = length == 0xFFFFFFFEu ? static_cast<std::uint32_t>(value.size()) : length;
    const std::string head = TinyLe16(group) + TinyLe16(element) + vr;
    const std::string v = vr;
    if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT") return head + TinyLe16(0) + TinyLe32(declared) + value;
    return head + TinyLe16(declared) + value;
}

// A DICOM file: preamble, meta information naming the transfer syntax, then
// the data set as given.
std::string DicomFile(const std::string& transferSyntax, const std::string& dataSet)
{
    std::string syntax = transferSyntax;
    if (syntax.size() % 2) syntax += '\0';
    return std::string(128, '\0') + "DICM" + DicomElement(0x0002, 0x0010, "UI", syntax) + dataSet;
}

// A grey DICOM image of compressed pixel data whose one fragment is the
// stream given, in the transfer syntax given; with FRAMES, the number of
// frames it declares, and with TRAILING, elements after the pixel data.
std::string DicomEncapsulatedImage(std::string fragment, const char* transferSyntax, unsigned rows, unsigned columns,
                                   unsigned samples = 1, unsigned frames = 0, const std::string& trailing = std::string())
{
    if (fragment.size() < 4) return std::string();
    if (fragment.size() % 2) fragment += '\0';
    const std::string item = TinyLe16(0xFFFE) + TinyLe16(0xE000);
    const std::string pixels = TinyLe16(0x7FE0) + TinyLe16(0x0010) + "OB" + TinyLe16(0) + TinyLe32(0xFFFFFFFFu) +
                               item + TinyLe32(0) + item + TinyLe32(static_cast<std::uint32_t>(fragment.size())) + fragment +
                               TinyLe16(0xFFFE) + TinyLe16(0xE0DD) + TinyLe32(0);
    std::string frameCount;
    if (frames > 0) {
        std::string count = std::to_string(frames);
        if (count.size() % 2) count += ' ';
        frameCount = DicomElement(0x0028, 0x0008, "IS", count);
    }
    const std::string data = DicomElement(0x0008, 0x0016, "UI", std::string("1.2.840.10008.5.1.4.1.1.7", 26)) +
                             DicomElement(0x0008, 0x0018, "UI", "1.2.3.44") +
                             DicomElement(0x0028, 0x0002, "US", TinyLe16(static_cast<std::uint16_t>(samples))) +
                             DicomElement(0x0028, 0x0004, "CS", "MONOCHROME2 ") + frameCount +
                             DicomElement(0x0028, 0x0010, "US", TinyLe16(static_cast<std::uint16_t>(rows))) +
                             DicomElement(0x0028, 0x0011, "US", TinyLe16(static_cast<std::uint16_t>(columns))) +
                             DicomElement(0x0028, 0x0100, "US", TinyLe16(8)) + DicomElement(0x0028, 0x0101, "US", TinyLe16(8)) +
                             DicomElement(0x0028, 0x0102, "US", TinyLe16(7)) + DicomElement(0x0028, 0x0103, "US", TinyLe16(0)) +
                             pixels + trailing;
    return DicomFile(transferSyntax, data);
}

// A grey baseline-JPEG DICOM image of 16 x 16 pixels whose one fragment is
// the JPEG stream given.
std::string DicomJpegImage(std::string jpeg, unsigned rows = 16, unsigned columns = 16, unsigned samples = 1)
{
    return DicomEncapsulatedImage(std::move(jpeg), "1.2.840.10008.1.2.4.50", rows, columns, samples);
}

// One RLE-coded frame of 16 x 16 grey pixels of 8 bits: one segment, each
// row a literal run of its 16 bytes.
std::string RleFrame16x16()
{
    std::string frame = TinyLe32(1) + TinyLe32(64) + std::string(56, '\0');
    for (int row = 0; row < 16; ++row) {
        frame += '\x0F';
        for (int x = 0; x < 16; ++x) frame += static_cast<char>(row * 16 + x);
    }
    return frame;
}

// An uncompressed RGB image of ROWS x COLUMNS pixels of 8 bits whose pixel
// data hold BYTES bytes.
std::string DicomNativeRgb(unsigned rows, unsigned columns, std::size_t bytes)
{
    std::string pixels(bytes + bytes % 2, '\x5A');
    const std::string data = DicomElement(0x0008, 0x0016, "UI", std::string("1.2.840.10008.5.1.4.1.1.7", 26)) +
                             DicomElement(0x0008, 0x0018, "UI", "1.2.3.45") + DicomElement(0x0028, 0x0002, "US", TinyLe16(3)) +
                             DicomElement(0x0028, 0x0004, "CS", "RGB ") + DicomElement(0x0028, 0x0006, "US", TinyLe16(0)) +
                             DicomElement(0x0028, 0x0010, "US", TinyLe16(static_cast<std::uint16_t>(rows))) +
                             DicomElement(0x0028, 0x0011, "US", TinyLe16(static_cast<std::uint16_t>(columns))) +
                             DicomElement(0x0028, 0x0100, "US", TinyLe16(8)) + DicomElement(0x0028, 0x0101, "US", TinyLe16(8)) +
                             DicomElement(0x0028, 0x0102, "US", TinyLe16(7)) + DicomElement(0x0028, 0x0103, "US", TinyLe16(0)) +
                             TinyLe16(0x7FE0) + TinyLe16(0x0010) + "OB" + TinyLe16(0) +
                             TinyLe32(static_cast<std::uint32_t>(pixels.size())) + pixels;
    return DicomFile("1.2.840.10008.1.2.1", data);
}

// The format's own JPEG stream with its frame header's marker (FF C0) turned
// into FF 01 (TEM), or with a TEM marker after its start of image.
std::string JpegWithTem(const ScratchDir& dir, bool replacingFrameHeader)
{
    std::string jpeg = SmallJpeg(dir);
    const std::size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) return std::string();
    if (replacingFrameHeader)
        jpeg[frame + 1] = '\x01';
    else
        jpeg.insert(2, "\xFF\x01");
    return jpeg;
}

// A deflated DICOM file whose data set, stored in one uncompressed deflate
// block, declares pixel data of 4 GB and holds eight bytes of it. With a
// file meta information version of VERSIONBYTES bytes before the transfer
// syntax, the syntax lies that far into the file.
std::string DeflatedDicomDeclaringGigabytes(std::size_t versionBytes = 0)
{
    const std::string data = DicomElement(0x7FE0, 0x0010, "OB", std::string(8, '\0'), 0xFFFFFFF0u);
    const std::string block = std::string(1, '\x01') + TinyLe16(static_cast<unsigned>(data.size())) +
                              TinyLe16(~static_cast<unsigned>(data.size()) & 0xFFFF) + data;
    std::string file = DicomFile("1.2.840.10008.1.2.1.99", block);
    if (versionBytes > 0)
        file.insert(132, DicomElement(0x0002, 0x0001, "OB", std::string(versionBytes, '\x01')));
    return file;
}

// A file whose meta information's transfer syntax element has no valid VR
// and a length of 1.2 GB (found by the fuzzer): the load fails, and its
// report must not read that value to name the transfer syntax.
std::string DicomMetaUidOfGigabytes()
{
    static const char kAfterPreamble[] =
        "\x44\x49\x43\x4D\x02\x00\x10\x00\x55\xFE\xFF\xFF\xFF\x49\x14\x00\x31\x2E\x32\x2E\x38\x34\x30\x2E"
        "\x31\x30\x30\x30\x38\x2E\x31\x2E\x32\x2E\x31\x00\x02\x00\x12\x00\x55\x49\x1C\x00\x31\x2E\x32\x2E"
        "\x32\x37\x36\x2E\x30\x2E\x37\x32\x33\x30\x30\x31\x30\x2E\x33\x2E\x30\x2E\x33\x2E\x36\x2E\x37\x00"
        "\x02\x00\x13\x00\x53\x48\x10\x00\x4F\x46\x46\x49\x53\x5F\x44\x43\x4D\x54\x4B\x5F\x33\x36\x37\x20"
        "\x04\x00\x30\x11\x43\x53\x04\x00\x53\x45\x45\xB7\x04\x00\x00\x12\x55\x4C\x04\x00\x8C\x01\x00\x00"
        "\x04\x00\x02\x12\x55\x4C\x04\x00\x8C\x01\x00\x00\x04\x00\x12\x12\x55\x53\x02\x00\x00\x00\x04\x00"
        "\x20\x12\x53\x51\x00\x00\xFF\xFF\xFF\xFF\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF\x04\x00\x00\x14\x55\x4C"
        "\x04\x00\x00\x00\x00\x00\x04\x00\x10\x14\x55\x53\x02\x00\xFF\xFF\x04\x00\x20\x14\x55\x4C\x04\x00"
        "\xEA\x01\x00\x00\x04\x00\x30\x14\x43\x53\x08\x00\x50\x41\x54\x49\x45\x4E\x54\x20\x10\x00\x10\x00"
        "\xB5\xB1\x08\x00\x44\x6F\x65\x5E\x4A\x61\x6E\x65\x10\x00\x20\x00\x4C\x4F\x04\x00\x44\x2D\x31\x20"
        "\xFE\xFF\x0D\xE0\x00\x00\x00\x00\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF\x04\x00\x00\x14\x55\x4C\x04\x00"
        "\x00\x00\x00\x00\x04\x00\x10\x14\x55\x53\x02\x00\xFF\xFF\x04\x00\x20\x14\x55\x4C\x04\x00\x3A\x02"
        "\x00\x00\x04\x00\x30\x14\x43\x53\x06\x00\x53\x54\x55\x44\x59\x20\x20\x00\x0D\x00\x55\x49\x08\x00"
        "\x31\x2E\x32\x2E\x33\x2E\x34\x00\xFE\xFF\x0D\xE0\x00\x00\x00\x00\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF"
        "\x04\x00\x00\x14\x55\x4C\x04\x00\x00\x00\x00\x00\x04\x00\x10\x14\x55\x53\x02\x00\xFF\xFF\x04\x00"
        "\x20\x14\x55\x4C\x04\x00\x96\x02\x00\x00\x04\x00\x30\x14\x43\x53\x06\x00\x53\x45\x52\x49\x45\x53"
        "\x08\x00\x60\x00\x43\x53\x02\x00\x49\x4F\x20\x00\x0E\x00\x55\x49\x0A\x00\x31\x2E\x32\x2E\x33\x2E"
        "\x34\x2E\x35\x00\xFE\xFF\x0D\xE0\x00\x00\x00\x00\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF\x04\x00\x00\x14"
        "\x55\x4C\x04\x00\x00\x00\x00\x00\x04\x00\x10\x14\x55\x53\x02\x00\xFF\xFF\x04\x00\x20\x14\x55\x4C"
        "\x04\x00\x00\x00\x00\x00\x04\x00\x30\x14\x43\x53\x06\x00\x49\x4D\x41\x47\x45\x20\x04\x00\x00\x15"
        "\x43\x53\x0C\x00\x49\x4D\x41\x47\x45\x53\x5C\x49\x4D\x47\x31\x20\x08\x00\x55\x11\x55\x49\x0C\x00"
        "\x31\x2E\x32\x2E\x33\x2E\x34\x2E\x35\x2E\x36\x00\xFE\xFF\x0D\xE0\x00\x00\x00\x00\xFE\xFF\xDD\xE0"
        "\x00\x00\x00\x00";
    return std::string(128, '\0') + std::string(kAfterPreamble, sizeof kAfterPreamble - 1);
}

// The bytes of a hexadecimal text.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A JPEG stream found by the fuzzer (1169 bytes): its header walk stops
// early, so only the decoder sees its frame of 56049 x 65350 pixels, whose
// scans of single components would have the decoder reserve the
// coefficients of the whole frame (11 GB) when it starts.
std::string JpegOfUnwalkableHeaderAndHugeFrame()
{
    return FromHex(
        "ffd8ffe000104a46491900010100000100010000fffe006f5b5156496d616765496e666f5d3d3c696d6167653e0a20203c67656e6572616c"
        "3e0a20434343434343ffd8ffe000104a464946000101000020200affd8ffe000104a464946000101f901004800480000fffe001743726561"
        "746564207769746820546865204749434343434343434343434343434343434343434343434343434343434343436d6167653e0a20203c67"
        "656e6572616c3e0a3c2f4174747269627574653e0a20203c2f67656e6572616c3e0a3c2f696d6167653effdb004300030202030202030303"
        "0304030304050805050404050a070706080c0a0a0b0bffd8ffe000104a464946000101000020200affd8ffe000104a464946000101f90100"
        "4800480000fffe0017437265617465642077697468205468652047494d50ffdb004300080606070605080707070909080a0c140d0c0b0b0c"
        "1912130f141d1a1f1e1d1a1c1c20242e2720222c231c1c2834292c30313434341f27393d38323c2e333432ffdb0043010909090c0b0c180d"
        "0d1832211c213232323232323232323232323232323232323232323232323232323232323232323232323232323232323232323232323232"
        "ffc0001108ff46daf103012200021101031101ffc4001c0000010501010100000000000000000000000304050607020801ffc40056100001"
        "03030103030f0709060502060300010203040005111206130c0c0b0d0e1210400d0e110e0b0b1006101113141515150c9798999affd8ffe0"
        "00104a46094600010100002a0100010000fffe006f5b5101010000ffffffffffffffffffffffffffffffffffff0000000000c9cad2d3d4d5"
        "d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9faffda0008010100006d6167653effdb0043a500030202ffe2e2e2e2e2e2e2e2"
        "e2e2e2e24d50ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f141d1a1f1e1d1a1c1c20242e2720e2e221151631"
        "0714223441515456729394b2d12fd3525355739295b117233233446191a3b32435d3bd7181254374750000030102040506e2e2e2e2e2e2e2"
        "e23f0302025fffd9222c231c1c2834292c30313434341f27393d38323c2e333432ffdb0043010909090c0b0c180d0d1832211c3221323232"
        "32323232323232323232323232323232323232323232323232323232323232323232323232323232323232323232ffc0001108ff46daf103"
        "012200021101031101ffc4001c0000010501010100000000000000000000000304050607020801ffc4005610000103030103030f07090605"
        "0206030001020304000511120613211516310714223441515456729394b2d12fd3525355739295b117233233446191a3b32435d3bd718125"
        "4374750000030102ffc400331101000201020404050302070100000000000102110344052130411251153342d1e1f1ffda000c0301000211"
        "0311003f00d5254a7db945a64ffa182b64f51f04054ab7eb06ffc40033110100020102040405030207010000000000010211034405213041"
        "1251153342d1e1f1ffda000c0301000211fe3f0311003f00d5254a7db945a64ffa182b64f51f4ab75fffd9ebfe3f5fffd9");
}

// A small JPEG followed by `count` more scan headers, each of one byte of
// coded data: the decoder would make one more pass over the picture for
// each.
std::string JpegOfScans(const std::string& jpeg, std::size_t count)
{
    if (jpeg.size() < 2) return std::string();
    std::string bytes = jpeg.substr(0, jpeg.size() - 2);
    for (std::size_t i = 0; i < count; ++i) bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00", 11);
    return bytes + "\xFF\xD9";
}

struct TinyFile {
    const char* name;
    std::string extension;
    std::function<std::string(const ScratchDir&)> bytes;
    CSafePtr<CImage> (*load)(const char*);
    std::string refusal;  // a part of the refusal's message
};

std::vector<TinyFile> TinyFiles()
{
    return {
        // Within the pixel limit, but its scan data ends after 40 bytes.
        {"TruncatedJpeg", ".jpg", [](const ScratchDir& d) { return JpegDeclaring(SmallJpeg(d), 11585, 11585, 40); },
         LoadJpeg, "is damaged: its picture of 11585 x 11585 pixels needs at least"},
        {"JpegBeyondThePixelLimit", ".jpg", [](const ScratchDir& d) { return JpegDeclaring(SmallJpeg(d), 16384, 16384, 40); },
         LoadJpeg, "declares a picture of 16384 x 16384 pixels"},
        {"Jpeg2000WithTooManyTiles", ".j2k", [](const ScratchDir& d) { return CodestreamDeclaring(d, 65280, 1, 1, 1); },
         LoadJpeg2000Image, "has 65280 tiles"},
        {"Jpeg2000TilesWithoutData", ".j2k", [](const ScratchDir& d) { return CodestreamDeclaring(d, 100, 100, 1, 1); },
         LoadJpeg2000Image, "is damaged: it declares 10000 tiles"},
        {"TiffPagesSharingOneStrip", ".tif", [](const ScratchDir&) { return TiffOfSharedPages(40, 11000, 12000); },
         LoadTiffImage, "Its 40 pages of 11000 x 12000 pixels take more than the 4096 MB an image may take."},
        {"Jpeg2000BeyondThePixelLimit", ".j2k",
         [](const ScratchDir& d) { return CodestreamDeclaring(d, 15937, 15937, 15937, 15937); }, LoadJpeg2000Image,
         "declares a picture of 15937 x 15937 pixels"},
        // Within every ceiling: one tile of 134 megapixels whose few packet
        // bytes decode to a flat picture of as many bytes.
        {"Jpeg2000OneHugeTileOfFewBytes", ".j2k",
         [](const ScratchDir& d) { return CodestreamDeclaring(d, 11585, 11585, 11585, 11585); }, LoadJpeg2000Image,
         "is damaged: its picture of 11585 x 11585 pixels (127 MB) needs at least"},
        // 1024 frames of 256 KB: the file holds the first, the 1023 blank
        // ones after it are 256 MB that its 2 KB cannot carry.
        {"JpegDeclaringFramesItDoesNotHold", ".jpg", [](const ScratchDir& d) { return JpegDeclaringFrames(d, 512, 512, 1024); },
         LoadJpeg, "is damaged: it declares 1024 frames of 512 x 512 pixels (256 MB), but holds the pixels of one frame"},
        // 32 blank fax pages of 32 MB within 4 GB, all sharing the one strip
        // of the first.
        {"TiffFaxPagesSharingOneStrip", ".tif", [](const ScratchDir&) { return TiffOfSharedPages(32, 8192, 4096, 4); },
         LoadTiffImage, "page 2 of 8192 x 4096 pixels needs at least 512 bytes of strip data of its own, it has 0"},
        // One RGB frame of 64514 x 1284 pixels (248 MB) declared, 36 bytes held.
        {"DicomNativeFrameOfFewBytes", ".dcm", [](const ScratchDir&) { return DicomNativeRgb(64514, 1284, 36); },
         LoadDicomImage, "its pixel data hold 36 of the 248507928 bytes its frames declare"},
        // The JPEG decoder allocates every declared sample before it decodes.
        {"DicomJpegDeclaringThousandsOfSamples", ".dcm",
         [](const ScratchDir& d) { return DicomJpegImage(SmallJpeg(d), 19535, 5, 15105); }, LoadDicomImage,
         "damaged: it declares 15105 samples a pixel"},
        {"DicomJpegPictureItsBytesCannotHold", ".dcm",
         [](const ScratchDir& d) { return DicomJpegImage(SmallJpeg(d), 60000, 2000); }, LoadDicomImage,
         "bytes of compressed pixel data it declares"},
        {"JpegWhoseDecoderSeesAHugeFrame", ".jpg", [](const ScratchDir&) { return JpegOfUnwalkableHeaderAndHugeFrame(); },
         LoadJpeg, "Maximum supported image dimension"},
        // The library's decoder would look for the frame header without end.
        {"DicomJpegWithoutFrameHeader", ".dcm", [](const ScratchDir& d) { return DicomJpegImage(JpegWithTem(d, true)); },
         LoadDicomImage, "a JPEG frame of its pixel data has no readable frame header before its scan"},
        {"DicomJpegOfMoreScansThanAFrameMayHave", ".dcm",
         [](const ScratchDir& d) { return DicomJpegImage(JpegOfScans(SmallJpeg(d), 500)); }, LoadDicomImage,
         "a JPEG frame of its pixel data has 501 scans; a frame may have at most 500"},
        {"DicomJpegWithTemBeforeFrameHeader", ".dcm",
         [](const ScratchDir& d) { return DicomJpegImage(JpegWithTem(d, false)); }, LoadDicomImage,
         "a JPEG frame of its pixel data has no readable frame header before its scan"},
    };
}

class TinyFileUnderMemoryLimit : public ::testing::TestWithParam<TinyFile> {
};


TEST_P(TinyFileUnderMemoryLimit, IsRefusedBeforeTheMemoryRunsOut)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    const TinyFile& file = GetParam();
    ScratchDir dir;
    const std::string bytes = file.bytes(dir);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 8192u);
    const std::string path = dir.File(std::string("tiny") + file.extension);
    WriteBytes(path, bytes);
    std::string message;
    const int outcome = RunUnderMemoryLimit(
        [&] {
            try {
                file.load(path.c_str());
            } catch (const eExcptAny& e) {
                if (e.GetMessage().find(file.refusal) != std::string::npos) return kTinyExpected;
                throw;
            }
            return kTinyLoaded;
        },
        message);
    EXPECT_EQ(outcome, kTinyExpected) << "child ended with " << outcome << ": " << message;
}

INSTANTIATE_TEST_SUITE_P(Files, TinyFileUnderMemoryLimit, ::testing::ValuesIn(TinyFiles()),
                         [](const ::testing::TestParamInfo<TinyFile>& info) { return info.param.name; });

// A frame count in a JPEG file's image information makes frames after the
// first that the file holds no pixels for: they are blank, never whatever
// memory the image was given.
TEST(TinyFiles, JpegFrameCountGivesBlankLaterFrames)
{
    ScratchDir dir;
    const std::string path = dir.File("frames.jpg");
    CSafePtr<CImage> picture = MakeImage(256, 200, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg(path.c_str(), picture.Get(), nullptr);
    std::string bytes = ReadBytes(path);
    const std::string count = "[QVFramesOnImage]=8";
    bytes.insert(2, "\xFF\xE2" + TinyBe16(static_cast<unsigned>(count.size() + 3)) + count + std::string(1, '\0'));
    WriteBytes(path, bytes);
    CSafePtr<CImage> image = LoadJpeg(path.c_str());
    ASSERT_TRUE(image.Get());
    ASSERT_EQ(image->frameCount, 8u);
    const unsigned char* first = image->GetFrameBuffer(0);
    EXPECT_NE(std::count(first, first + image->frameSize, 0), static_cast<std::ptrdiff_t>(image->frameSize));
    for (unsigned f = 1; f < 8; ++f) {
        const unsigned char* frame = image->GetFrameBuffer(f);
        EXPECT_EQ(std::count(frame, frame + image->frameSize, 0), static_cast<std::ptrdiff_t>(image->frameSize)) << f;
    }
}

// Loads the DICOM file in a child without a memory limit: it must be refused
// as a damaged DICOM file with the address space grown by less than 400 MB.
testing::AssertionResult RefusedWithoutReservingGigabytes(const std::string& path)
{
    std::string message;
    const int outcome = RunUnderMemoryLimit(
        [&] {
            const std::uint64_t before = TinyAddressSpaceBytes("VmPeak:");
            bool refused = false;
            try {
                LoadDicomImage(path.c_str());
            } catch (const eExcptAny& e) {
                refused = e.GetMessage().find("is a damaged DICOM file") != std::string::npos;
            }
            const std::uint64_t grown = TinyAddressSpaceBytes("VmPeak:") - before;
            return refused && before != 0 && grown < (std::uint64_t{400} << 20) ? kTinyExpected : kTinyOtherError;
        },
        message, std::uint64_t{16} << 30);
    if (outcome == kTinyExpected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "child ended with " << outcome << ": " << message;
}

// The library reserves the whole value of an element it reads from a
// deflated stream when it meets its length: 4 GB for this file of 170 bytes,
// before the end of the stream is found. The file is refused before the
// library reads it, and the address space does not grow by the gigabytes.
TEST(TinyFiles, DeflatedDicomDeclaringGigabytesReservesNothingOfThem)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    ScratchDir dir;
    const std::string bytes = DeflatedDicomDeclaringGigabytes();
    EXPECT_LT(bytes.size(), 256u);
    const std::string path = dir.File("deflated.dcm");
    WriteBytes(path, bytes);
    EXPECT_TRUE(RefusedWithoutReservingGigabytes(path));
}

// The meta information is walked from the file's first kilobyte, and further
// when it runs past it: a transfer syntax beyond the first kilobyte or the
// first page names the deflated data set as well.
TEST(TinyFiles, DeflatedDicomNamedPastTheFirstKilobyteIsRefusedAsWell)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    for (const std::size_t versionBytes : {std::size_t{900}, std::size_t{2000}, std::size_t{6000}}) {
        SCOPED_TRACE(versionBytes);
        ScratchDir dir;
        const std::string bytes = DeflatedDicomDeclaringGigabytes(versionBytes);
        ASSERT_EQ(bytes.find("1.2.840.10008.1.2.1.99"), 132 + 12 + versionBytes + 8);
        const std::string path = dir.File("deflated.dcm");
        WriteBytes(path, bytes);
        EXPECT_TRUE(RefusedWithoutReservingGigabytes(path));
    }
}

// The meta information as the library reads it: an element of another group
// within the group length does not end it, so the deflated transfer syntax
// after it is seen.
TEST(TinyFiles, DeflatedDicomBehindAnElementOfAnotherGroupIsRefusedAsWell)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    const std::string bytes = dicomtest::CraftedDeflatedFileDeclaringGigabytes(dicomtest::CraftedMeta::OtherGroupFirst);
    EXPECT_LT(bytes.size(), 300u);
    ScratchDir dir;
    const std::string path = dir.File("crafted.dcm");
    WriteBytes(path, bytes);
    EXPECT_TRUE(RefusedWithoutReservingGigabytes(path));
}

// A deflated file found by the fuzzer (1057 bytes) whose meta information
// starts with an element of a VR the library does not know ("OC", read with
// a four-byte length): the deflated transfer syntax after it is seen, and
// the load reserves none of the 3.6 GB its data set declares.
TEST(TinyFiles, DeflatedDicomBehindAnElementOfUnknownVrReservesNothing)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    ScratchDir dir;
    const std::string path = dir.File("unknown_vr.dcm");
    WriteBytes(path, FromHex(
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000004449434d02000000554c0400be000000020001004f4300000200000000010200020055491a00312e"
        "322e3834302e31303030382e352e312e342e312e312e37000200030055492c00312e332e362e312e342e312e353936322e312e312e302e30"
        "2e302e3937373036373330392e363030312e30000200100055491600312e322e3834302e31303030382e312e322e312e3939020012005549"
        "1200312e332e362e312e342e312e353936322e320200130053480a004443544f4f4c313030200200160041450800434c554e49453120eddd"
        "cf6edcd615c771c60d202fda424581a2e86a806cdca0156427b5935d54c7aa05589261c9099a45d145575a1415f200dd0730d0851f212fa0"
        "9d16790c77a54d1f23bb94f397bc87e792f78e3924ef3ddf9f20cd0cef9f99f0c3438eee28c9fde237c5eb93df150f0f1e1d7cf6e9e1c1c3"
        "c3c3c3cf0efe74f0f0e0d3f2fbe1c107e27ef1dbb2c71fca1e9f1c3c5e6dffd3e78f1f2d9a0f175f9f3f7972f8f8c927879f1f3c13131313"
        "1313131313131313131313131313131313131313131313131313131313131313131313131313133e3c2c37966366c5974745797b585c9ece"
        "6f5f1617cfe7b77f2f9e5edc2bce2fef17ff28ef7d587c7df1e5ec7ef1afe2c5f9bcf53fc5cbb30f8bbf95d92ff66bf7678bf6fd72b6f9ac"
        "fbc517e5d8a2dcfa8bf2953dd05ed9a3ea553d3c5cbfaa59f1cbb2ffc75aff4feaff1cf511fb8bd73d2b7e559c2c9ef1d7abdbd9ea15145f"
        "bcb8fc6771f9fcd9ecfcf5e5cbd797b3f3e3d9e5f3938bd9c5f9f1e4d747af9ecdcafbc7e7af6627675f3dbbb83cf9cbd1e5c9f9d9d18bd9"
        "eb8b72c8d98bbfcefe383b3bbf9c5d968dcfbe9c951d8f5ebe7c75fe55797f3eeae98b93b393a765f772eb8bf2ce7cf0ec4171af785deec5"
        "0f8a07c587e5ebf879717a7e76fef4f9abf3d3678fcad6fd456b71ef41f9aad7f78a0fe6f7ee97233ed8dcbbb7b8b757defbd9e25e51fcef"
        "dffbc5f99fcb3be5bcff1d38bf1f39df180ffeb683bfede06f3b73839f7cf9d117ef08fc130bfe43e454e45844b67b46fac76cfdcaf01f22"
        "f8e38f3f1d1acdf8af82ff1099b67f3cb37704fe6af0c71ffffefc659bf71d62f2fefe6e4e8bf654f8e30000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000008f3ffe26fddd0e8de67cfdb5de5abf55f01f22f8e3"
        "8f7ffcf1c71f7ffcf1c71f7ffcf1c71fffbcfd3309feb6939c7fcf197bff8f1dfc6d077fdbb1eeff7f4ed058451a020400"));
    const dicomtest::CraftedReadOutcome read = dicomtest::ReadInChild([&] {
        try {
            LoadDicomImage(path.c_str());
        } catch (const eExcptAny&) {
        }
        return true;
    });
    ASSERT_TRUE(read.ran);
    EXPECT_LT(read.grown, std::uint64_t{400} << 20);
}

// The report of the failed load names the transfer syntax only when its
// element has a length a UID can have: the library would otherwise read the
// gigabyte the file declares for it.
TEST(TinyFiles, DicomTransferSyntaxOfGigabytesIsNotReadForTheReport)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    ScratchDir dir;
    const std::string path = dir.File("syntax.dcm");
    WriteBytes(path, DicomMetaUidOfGigabytes());
    EXPECT_TRUE(RefusedWithoutReservingGigabytes(path));
}

// The same DICOM image with its JPEG stream whole loads.
TEST(TinyFiles, DicomJpegImageWithItsFrameHeaderLoads)
{
    ScratchDir dir;
    const std::string path = dir.File("whole.dcm");
    WriteBytes(path, DicomJpegImage(SmallJpeg(dir)));
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
}

// Native pixel data cut short by less than a load may always take still load:
// the missing end of the frame comes out blank.
TEST(TinyFiles, DicomNativeFrameCutShortLoads)
{
    ScratchDir dir;
    const std::string path = dir.File("short.dcm");
    WriteBytes(path, DicomNativeRgb(16, 16, 700));
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
}

// A blank page scanned at 600 dpi in A3 is 70 megapixels in 1.3 KB of fax
// group 4 data (one bit a row): the rule for CCITT pages carries it.
// A JPEG frame of DICOM pixel data takes the rule of a JPEG file's scans:
// 500 scans of a blank frame of 11585 x 11585 pixels in 389 KB (each a pass
// over 134 million pixels) are refused before the decoder starts, with the
// count its bytes carry; 20 of them load.
TEST(TinyFiles, DicomProgressiveJpegFrameOfMoreScansThanItsBytesCarryIsRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("progressive.dcm");
    WriteBytes(path, DicomEncapsulatedImage(BlankProgressiveGrey(11585, 500), "1.2.840.10008.1.2.4.55", 11585, 11585, 1));
    std::string message;
    EXPECT_NE(ErrorOf<eDcmFileExcpt>([&] { LoadDicomImage(path.c_str()); }, &message), 0u);
    EXPECT_NE(message.find("a JPEG frame of its pixel data has 500 scans of its 11585 x 11585 pixels in "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(" bytes, which carry at most 13"), std::string::npos) << message;
    WriteBytes(path, DicomEncapsulatedImage(BlankProgressiveGrey(2048, 20), "1.2.840.10008.1.2.4.55", 2048, 2048, 1));
    CSafePtr<CImage> image;
    ASSERT_NO_THROW(image = LoadDicomImage(path.c_str()));
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 2048u);
}

TEST(TinyFiles, BlankFaxPageOfA3At600DpiLoads)
{
    ScratchDir dir;
    const std::string path = dir.File("blank.tif");
    WriteBytes(path, TiffOfSharedPages(1, 7016, 9921, 4));
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 7016u);
    EXPECT_EQ(image->height, 9921u);
    ASSERT_EQ(image->frameCount, 1u);
    const unsigned char* pixels = image->GetFrameBuffer(0);
    EXPECT_EQ(std::count(pixels, pixels + image->frameSize, 255), static_cast<std::ptrdiff_t>(image->frameSize));
}

// COUNT comment segments of the largest size (64 KB each).
std::string JpegComments(unsigned count)
{
    std::string segments;
    for (unsigned i = 0; i < count; ++i)
        segments += "\xFF\xFE" + TinyBe16(65535) + std::string(65533, 'c');
    return segments;
}

// Files padded with bytes that hold no picture: comments in a JPEG or JPEG
// 2000 file, trailing padding after a DICOM file's pixel data. What the
// picture asks is counted on the compressed data alone (JPEG scans, JPEG
// 2000 tile-part bodies, the fragments of the pixel data), so the padding
// carries nothing and the file is refused before it is decoded.
TEST(TinyFiles, PaddingCarriesNoPicture)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    const struct {
        const char* name;
        const char* extension;
        std::function<std::string(const ScratchDir&)> bytes;
        CSafePtr<CImage> (*load)(const char*);
        std::string refusal;
    } cases[] = {
        // 2.1 MB of comments before the frame of a 16 KB JPEG claiming 1024
        // frames of 2048 x 2048 (4 GB).
        {"JpegWithComments", ".jpg",
         [](const ScratchDir& d) {
             std::string jpeg = JpegDeclaringFrames(d, 2048, 2048, 1024);
             return jpeg.insert(2, JpegComments(33));
         },
         LoadJpeg, "is damaged: it declares 1024 frames of 2048 x 2048 pixels"},
        // 360 KB of comments in the main header of a codestream of one tile
        // of 11585 x 11585 pixels whose packets are nearly empty.
        {"Jpeg2000WithComments", ".j2k",
         [](const ScratchDir& d) {
             std::string codestream = CodestreamDeclaring(d, 11585, 11585, 11585, 11585);
             if (codestream.empty()) return codestream;
             const std::size_t afterSiz = 4 + ((static_cast<unsigned char>(codestream[4]) << 8) |
                                               static_cast<unsigned char>(codestream[5]));
             std::string comments;
             for (int i = 0; i < 6; ++i)
                 comments += "\xFF\x64" + TinyBe16(60000) + TinyBe16(1) + std::string(59996, 'c');
             return codestream.insert(afterSiz, comments);
         },
         LoadJpeg2000Image, "is damaged: its picture of 11585 x 11585 pixels (127 MB) needs at least"},
        // 30 frames of 4096 x 4096 (480 MB) in one small JPEG fragment, and
        // 256 KB of trailing padding (FFFC,FFFC) after the pixel data.
        {"DicomWithTrailingPadding", ".dcm",
         [](const ScratchDir& d) {
             return DicomEncapsulatedImage(SmallJpeg(d), "1.2.840.10008.1.2.4.50", 4096, 4096, 1, 30,
                                           DicomElement(0xFFFC, 0xFFFC, "OB", std::string(256 * 1024, '\0')));
         },
         LoadDicomImage, "bytes of its pixel data fragments cannot hold the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string bytes = c.bytes(dir);
        ASSERT_GT(bytes.size(), std::size_t{250'000});
        const std::string path = dir.File(std::string("padded") + c.extension);
        WriteBytes(path, bytes);
        std::string message;
        const int outcome = RunUnderMemoryLimit(
            [&] {
                try {
                    c.load(path.c_str());
                } catch (const eExcptAny& e) {
                    if (e.GetMessage().find(c.refusal) != std::string::npos) return kTinyExpected;
                    throw;
                }
                return kTinyLoaded;
            },
            message);
        EXPECT_EQ(outcome, kTinyExpected) << "child ended with " << outcome << ": " << message;
    }
}

// Compressed DICOM pixel data declaring 30 frames in one fragment: the one
// frame loads, and the image says that the others are missing.
TEST(TinyFiles, CompressedDicomFramesItsFragmentsDoNotHoldAreNoted)
{
    const struct {
        const char* name;
        std::function<std::string(const ScratchDir&)> bytes;
    } cases[] = {
        {"JPEG", [](const ScratchDir& d) { return DicomEncapsulatedImage(SmallJpeg(d), "1.2.840.10008.1.2.4.50", 16, 16, 1, 30); }},
        {"RLE", [](const ScratchDir&) { return DicomEncapsulatedImage(RleFrame16x16(), "1.2.840.10008.1.2.5", 16, 16, 1, 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.File("frames.dcm");
        WriteBytes(path, c.bytes(dir));
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->frameCount, 1u);
        EXPECT_NE(GetImageDamageNote(*image).find("declares 30 frames"), std::string::npos) << GetImageDamageNote(*image);
    }
    // The same file declaring its one frame loads without a note.
    ScratchDir dir;
    const std::string path = dir.File("one.dcm");
    WriteBytes(path, DicomEncapsulatedImage(RleFrame16x16(), "1.2.840.10008.1.2.5", 16, 16, 1, 1));
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->frameCount, 1u);
    EXPECT_EQ(GetImageDamageNote(*image), "");
    EXPECT_EQ(image->GetFrameBuffer(0)[17], 17);
}

// One chunk of an MNG stream: length, type, data, CRC.
std::string MngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return TinyBe32(static_cast<std::uint32_t>(data.size())) + body + TinyBe32(crc);
}

// An MNG file of FRAMES blank grey frames of SIDE x SIDE pixels of 8 bits,
// all with the same compressed rows.
std::string MngOfBlankFrames(std::uint32_t side, std::uint32_t frames)
{
    const std::string rows((std::size_t{side} + 1) * side, '\0');
    uLongf packedLength = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedLength, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), 9) != Z_OK)
        return std::string();
    packed.resize(packedLength);
    std::string file("\x8A\x4D\x4E\x47\x0D\x0A\x1A\x0A", 8);
    file += MngChunk("MHDR", TinyBe32(side) + TinyBe32(side) + TinyBe32(1) + TinyBe32(0) + TinyBe32(frames) +
                                 TinyBe32(0) + TinyBe32(67));
    const std::string header = TinyBe32(side) + TinyBe32(side) + std::string("\x08\x00\x00\x00\x00", 5);
    for (std::uint32_t f = 0; f < frames; ++f)
        file += MngChunk("IHDR", header) + MngChunk("IDAT", packed) + MngChunk("IEND", "");
    return file + MngChunk("MEND", "");
}

// 65 blank frames of 8192 x 8192 pixels (4.2 GB) in 4.3 MB: the whole
// image is checked against the limit before anything is allocated for it.
TEST(TinyFiles, MngOfMoreFramesThanAnImageMayTakeIsRefusedBeforeDecoding)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    ScratchDir dir;
    const std::string bytes = MngOfBlankFrames(8192, 65);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), std::size_t{5} << 20);
    const std::string path = dir.File("frames.mng");
    WriteBytes(path, bytes);
    std::string message;
    const int outcome = RunUnderMemoryLimit(
        [&] {
            try {
                LoadMngImage(path.c_str());
            } catch (const eExcptAny& e) {
                if (e.GetMessage().find("declares 65 frames of 8192 x 8192 pixels") != std::string::npos) return kTinyExpected;
                throw;
            }
            return kTinyLoaded;
        },
        message);
    EXPECT_EQ(outcome, kTinyExpected) << "child ended with " << outcome << ": " << message;
}

// A TIFF file of PAGES blank group 4 pages of WIDTH x HEIGHT pixels, each
// with a strip of its own of one bit a row.
std::string TiffOfFaxPages(unsigned pages, std::uint32_t width, std::uint32_t height)
{
    const std::string strip((height + 7) / 8, '\xFF');
    constexpr unsigned kEntries = 9;
    constexpr std::uint32_t kDirectoryBytes = 2 + 12 * kEntries + 4;
    const std::uint32_t firstStrip = 8 + pages * kDirectoryBytes;
    std::string file = std::string("II*\0", 4) + TinyLe32(8);
    auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        return TinyLe16(tag) + TinyLe16(type) + TinyLe32(1) + (type == 3 ? TinyLe16(value) + TinyLe16(0) : TinyLe32(value));
    };
    for (unsigned p = 0; p < pages; ++p) {
        const std::uint32_t next = p + 1 < pages ? 8 + (p + 1) * kDirectoryBytes : 0;
        const std::uint32_t offset = firstStrip + p * static_cast<std::uint32_t>(strip.size());
        file += TinyLe16(kEntries) + entry(256, 4, width) + entry(257, 4, height) + entry(258, 3, 1) + entry(259, 3, 4) +
                entry(262, 3, 0) + entry(273, 4, offset) + entry(277, 3, 1) + entry(278, 4, height) +
                entry(279, 4, static_cast<std::uint32_t>(strip.size())) + TinyLe32(next);
    }
    for (unsigned p = 0; p < pages; ++p) file += strip;
    return file;
}

// 32 fax pages of 11585 x 11585 pixels (4.3 billion pixels) in 50 KB: each
// page has its bit a row, but together they decode to far more than their
// bytes may stand for, and are refused before any is decoded.
TEST(TinyFiles, FaxPagesTogetherAreCarriedByTheirBytes)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    ScratchDir dir;
    const std::string bytes = TiffOfFaxPages(32, 11585, 11585);
    EXPECT_LT(bytes.size(), std::size_t{51'000});
    const std::string path = dir.File("fax.tif");
    WriteBytes(path, bytes);
    std::string message;
    const int outcome = RunUnderMemoryLimit(
        [&] {
            try {
                LoadTiffImage(path.c_str());
            } catch (const eExcptAny& e) {
                if (e.GetMessage().find("its 32 fax pages of 11585 x 11585 pixels need at least") != std::string::npos)
                    return kTinyExpected;
                throw;
            }
            return kTinyLoaded;
        },
        message);
    EXPECT_EQ(outcome, kTinyExpected) << "child ended with " << outcome << ": " << message;
}

// A run-length compressed DICOM file of damaged frames found by the fuzzer
// (2.7 KB): it loads or is refused, never read past its data.
TEST(TinyFiles, DamagedRunLengthFramesAreReadWithinTheirData)
{
    ScratchDir dir;
    const std::string path = dir.File("rle.dcm");
    WriteBytes(path, FromHex(
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000004449434d02000000554c0400ee000000020001004f4200000200000000010200020055491a00312e"
        "322e3834302e31303030382e352e312e342e312e312e37000200030055494000312e322e3832362e302e312e333638303034332e382e3439"
        "382e34393034333936343438323336303835343138323533303136373630333530353532353131360200100055491400312e322e3834302e"
        "31303030382e312e322e35000200120055493000312e322e3832362e302e312e333638303034332e322e313134332e3130372e3130342e31"
        "30332e3131352e322e382e340200130053480a004744434d20322e382e3402001600414508006764636d636f6e760800050043530a004953"
        "4f5f4952203139320800080043531800444552495645445c5345434f4e444152595c4f54484552200800160055491a00312e322e3834302e"
        "31303030382e352e312e342e312e312e37000800180055494000312e322e3832362e302e312e333638303034332e382e3439382e34393034"
        "3339363434383233363038353431383235333031363736303335303535323531313608002000444108003230313730313031080023004441"
        "000008002a004454000008003000544d060031323030303008003300544d0000080050005348000008006000435302004f54080064004353"
        "040053594e2008009000504e0e004d6f7269617274795e4a616d657310001000504e0a004c657374726164655e47100020004c4f04004944"
        "3120100030004441000010004000435302004620100010104153040030323459180000514353000020000d0055494000312e322e3832362e"
        "302e312e333638303034332e382e3439382e3132343036383331353432373331303531303335323935333435303830303339383435313134"
        "20000e0055494000312e322e3832362e302e312e333638303034332e382e3439382e31363135373232393038333739333535363333323632"
        "3333333035303233393731323130363220001000534802003120200011004953020031202000130049530200312020002000435300002000"
        "600043530000200000404c540c015465737420496d616765207769746820313020726f7773206f6620283235352c302c30292c2031302072"
        "6f7773206f6620283235352c3132382c313238292c20313020726f7773206f662028302c3235352c30292c20313020726f7773206f662028"
        "3132382c3235352c313238292c20313020726f7773206f662028302c302c323535292c20313020726f7773206f6620283132382c3132382c"
        "323535292c20313020726f7773206f662028302c302c30292c20313020726f7773206f66202836342c36342c3634292c20313020726f7773"
        "206f6620283139322c3139322c313932292c20313020726f7773206f6620283235352c3235352c323535292c20756e636f6d707265737365"
        "6420280002005553020003002800040043530400524742202800060055530200000028000800495302003220280010005553020064002800"
        "11005553020064002800300044530800312e305c312e30202800000155530200080028000101555302000800280002015553020007002800"
        "0301555302000000280006015553020000002800070155530200ff00e07f10004f420000fffffffffeff00e00800000000000000a0020000"
        "feff00e098020000030000004000000008010000d00100000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000009dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff"
        "9d009d009d009d009d009d009d009d009d009d009d809d809d809d809d809d809d809d809d809d809d009d009d009d009d009d009d009d00"
        "9d009d009d809d809d809d809d809d809d809d809d809d809d009d009d009d009d009d009d009d009d009d009d409d409d409d409d409d40"
        "9d409d409d409d409dc09dc09dc09dc09dc09dc09dc09dc09dc09dc09dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d009d009d009d00"
        "9d009d009d009d009d009d009d809d809d809d809d809d809d809d809d809d809dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff"
        "9dff9dff9dff9dff9dff9dff9dff9dff9d009d009d009d009d009d009d009d009d009d009d809d809d809d809d809d809d809d809d809d80"
        "9d009d009d009d009d009d009d009d009d009d009d409d409d409d409d409d409d409d409d409d409dc09dc09dc09dc09dc09dc09dc09dc0"
        "9dc09dc09dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d009d009d009d009d009d009d009d009d009d009d809d809d809d809d809d80"
        "9d809d809d809d809d009d009d009d009d009d009d009d009d009d009d809d809d809d809d809d809d809d809d809d809dff9dff9dff9dff"
        "9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d009d009d009d009d009d009d009d009d009d009d409d40"
        "9d409d409d409d409d409d409d409d409dc09dc09dc09dc09dc09dc09dc09dc09dc09dc09dff9dff9dff9dff9dff9dff9dff9dff9dff9dff"
        "feff00e09802000003000000402e3130332e3131352e322e382e340200130053480a004744434d20322e382e340200160041450800676463"
        "6d636f6e760800050043530a0049534f5f4952203139320800080043531800444552495645445c5345434f4e444152595c4f544845522008"
        "00160055491a00312e322e3834302e31303030382e352e312e342e312e312e37000800180055494000312e322e3832362e302e312e333638"
        "303034332e382e3439382e343930343339363434383233363038353431383235333031363736303335303535323531313608002000444108"
        "003230313730313031080023004441000008002a004454000008003000544d060031323030303008003300544d0000080050005348000008"
        "006000435302004f54080064004353040053594e2008009000504e0e004d6f7269617274795e4a616d657310001000504e0a004c65737472"
        "6164655e47100020004c4f0400499d009dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f"
        "9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dbf9dbf9dbf9dbf9dbf9dbf9dbf9dbf9dbf9dbf9d3f9d3f9d3f9d3f9d3f9d3f9d3f9d3f"
        "9d3f9d3f9d009d009d009d009d009d009d009d009d009d009dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d7f9d7f9d7f9d7f9d7f9d7f"
        "9d7f9d7f9d7f9d7f9dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d7f9d009d009d009d00"
        "9d009d009d009d009d009d009d009d009d009d009d009d009d009d009d009d009dff9dff9dff9dff9dff9dff9dff9dff9dff9dff9dbf9dbf"
        "9dbf9dbf9dbf9dbf9dbf9dbf9dbf9dbf9d3f9d3f9d3f9d3f9d3f9d3f9d3f9d3f9d3f9d3f9d009d009d009d009d009d009d009d009d009d00"
        "feffdde000000000"));
    try {
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        ASSERT_TRUE(image.Get());
        EXPECT_GE(image->frameCount, 1u);
    } catch (const eExcptAny& e) {
        EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
    }
}

}  // namespace
