// Loading a 3000 x 1500 16-bit d32 file against reading its bytes with one
// read() into a fresh buffer (also for a file of 12-bit samples, reported
// without a target), and, for information, against copying its mapped rows
// into a top-down frame alone (the file holds them bottom up); and making
// its 200-pixel thumbnail against one
// pass over the source pixels. The ratios of the medians are printed after
// the runs; targets: load within 1.5x of the read, thumbnail within 2x of the
// pass. The file lives in a private temporary folder, removed at the end.

#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned kWidth = 3000;
constexpr unsigned kHeight = 1500;

// A 16-bit header over samples of sampleMask's bits (the loader counts the
// bits the samples use).
std::string MakeBenchFile(const char* name, std::uint16_t sampleMask)
{
    static const qlbench::TempFolder folder;
    const std::string file = folder.File(name);
    CImage image(kWidth, kHeight, 16, 2, CImage::TypeGrey);
    unsigned char* p = image.GetFrameBuffer(0);
    for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
        const auto v = static_cast<std::uint16_t>(((i * 2654435761u) >> 20) & sampleMask);
        std::memcpy(p + 2 * i, &v, 2);
    }
    image.SetInfoXmlText("<image><general><Attribute name=\"device\">bench</Attribute></general></image>");
    SaveD32Image(file.c_str(), &image, nullptr);
    return file;
}

const std::string& BenchFile()
{
    static const std::string path = MakeBenchFile("bench.d32", 0xFFFF);
    return path;
}

// Samples of a 12-bit sensor: every sample is combined into the bit count.
const std::string& BenchFile12()
{
    static const std::string path = MakeBenchFile("bench12.d32", 0x0FFF);
    return path;
}

void ReadBytesOf(benchmark::State& state, const std::string& path)
{
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        const qlbench::FileBytes bytes = qlbench::ReadWholeFile(path);
        benchmark::DoNotOptimize(bytes.data.get());
        if (bytes.size != size) state.SkipWithError("short read");
    }
}

void LoadD32Of(benchmark::State& state, const std::string& path, unsigned bits)
{
    for (auto _ : state) {
        CSafePtr<CImage> image = LoadD32Image(path.c_str());
        benchmark::DoNotOptimize(image.Get());
        if (image->bits != bits) state.SkipWithError("unexpected bit count");
    }
}

// The floor of the load's own work: the file mapped and its rows (stored
// bottom row first) copied into a fresh 64-byte-aligned frame top row
// first, each row into its place, the mapping's pages mapped as the copy
// reads them, then unmapped. Nothing is checked or combined.
void MappedReversedCopyOf(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        tD32Header header;
        if (fd < 0 || ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
            state.SkipWithError("unreadable");
            break;
        }
        const std::size_t row = std::size_t{header.width} * 2;
        const std::size_t bytes = row * header.height;
        const std::uint64_t offset = std::max<std::uint32_t>(header.dataOffset, 44);
        const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t start = offset - offset % page;
        const auto length = static_cast<std::size_t>(offset + bytes - start);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
        ::close(fd);
        if (map == MAP_FAILED) {
            state.SkipWithError("not mapped");
            break;
        }
        std::unique_ptr<char[], qlbench::AlignedBytesDelete> frame(
            static_cast<char*>(::operator new[](bytes, std::align_val_t{64})));
        const char* rows = static_cast<const char*>(map) + (offset - start);
        for (unsigned r = 0; r < header.height; ++r)
            std::memcpy(frame.get() + row * (header.height - 1 - r), rows + row * r, row);
        ::munmap(map, length);
        benchmark::DoNotOptimize(frame.get());
    }
}

void ReadFileBytes(benchmark::State& state) { ReadBytesOf(state, BenchFile()); }
void MappedReversedCopy(benchmark::State& state) { MappedReversedCopyOf(state, BenchFile()); }
void LoadD32(benchmark::State& state) { LoadD32Of(state, BenchFile(), 16); }
void ReadFileBytes12(benchmark::State& state) { ReadBytesOf(state, BenchFile12()); }
void LoadD32Twelve(benchmark::State& state) { LoadD32Of(state, BenchFile12(), 12); }

void PassOverPixels(benchmark::State& state)
{
    CSafePtr<CImage> image = LoadD32Image(BenchFile().c_str());
    const unsigned char* p = image->GetFrameBuffer(0);
    const std::size_t count = std::size_t{image->width} * image->height;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Thumbnail(benchmark::State& state)
{
    CSafePtr<CImage> image = LoadD32Image(BenchFile().c_str());
    for (auto _ : state) {
        CSafePtr<CImage> preview = BuildPreviewImage(image);
        benchmark::DoNotOptimize(preview.Get());
        if (preview->width != 200) state.SkipWithError("unexpected thumbnail size");
    }
}

BENCHMARK(ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadD32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MappedReversedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadFileBytes12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadD32Twelve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PassOverPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qlbench::RunAndSummarize(&argc, argv, [](const qlbench::MedianReporter& reporter) {
        return std::vector<qlbench::Row>{
            {"d32 load (3000 x 1500, 16-bit) vs one read of the file", reporter.Median("LoadD32"),
             reporter.Median("ReadFileBytes"), 1.5},
            {"d32 load (3000 x 1500, 16-bit) vs its rows mapped and copied top-down (floor of the load, information)",
             reporter.Median("LoadD32"), reporter.Median("MappedReversedCopy"), 0},
            {"d32 load of 12-bit samples (3000 x 1500) vs one read of the file", reporter.Median("LoadD32Twelve"),
             reporter.Median("ReadFileBytes12"), 0},
            {"200-pixel thumbnail vs one pass over the pixels", reporter.Median("Thumbnail"),
             reporter.Median("PassOverPixels"), 2.0},
        };
    });
}
