// Tiny files that declare huge pictures: each is loaded in a child process
// whose address space may grow by little more than a real picture of its
// kind would need; the load must end with the reader's own clear refusal,
// not with an exhausted memory limit or a crash.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/tiff/ImageTiff.h"
#include "FormatsTestUtil.h"
#include "support/Sanitizers.h"

using formatstest::MakeImage;
using formatstest::ReadBytes;
using formatstest::ScratchDir;
using formatstest::WriteBytes;

namespace {

// Growth of the address space the child is given on top of what it has.
constexpr std::uint64_t kTinyHeadroomBytes = std::uint64_t{256} << 20;

std::uint64_t TinyAddressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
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
int RunUnderMemoryLimit(const std::function<TinyChildOutcome()>& attempt, std::string& report)
{
    std::fflush(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::uint64_t now = TinyAddressSpaceBytes();
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(now + kTinyHeadroomBytes);
        if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(kTinyNoLimit);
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
// all point at the same 16 bytes of strip data.
std::string TiffOfSharedPages(unsigned pages, std::uint32_t width, std::uint32_t height)
{
    constexpr unsigned kEntries = 9;
    constexpr std::uint32_t kDirectoryBytes = 2 + 12 * kEntries + 4;
    const std::uint32_t stripOffset = 8 + pages * kDirectoryBytes;
    std::string file = std::string("II*\0", 4) + TinyLe32(8);
    auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        return TinyLe16(tag) + TinyLe16(type) + TinyLe32(1) + (type == 3 ? TinyLe16(value) + TinyLe16(0) : TinyLe32(value));
    };
    for (unsigned p = 0; p < pages; ++p) {
        const std::uint32_t next = p + 1 < pages ? 8 + (p + 1) * kDirectoryBytes : 0;
        file += TinyLe16(kEntries) + entry(256, 4, width) + entry(257, 4, height) + entry(258, 3, 8) + entry(259, 3, 1) +
                entry(262, 3, 1) + entry(273, 4, stripOffset) + entry(277, 3, 1) + entry(278, 4, height) +
                entry(279, 4, 16) + TinyLe32(next);
    }
    return file + std::string(16, '\x40');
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
    };
}

class TinyFileUnderMemoryLimit : public ::testing::TestWithParam<TinyFile> {
};

}  // namespace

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
