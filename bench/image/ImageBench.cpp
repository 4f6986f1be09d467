// Loading a 3000 x 1500 16-bit d32 file against reading its bytes, and making
// its 200-pixel thumbnail against one pass over the source pixels. The ratios
// are printed after the runs; targets: load within 1.3x of the read,
// thumbnail within 2x of the pass.

#include <benchmark/benchmark.h>

#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr unsigned kWidth = 3000;
constexpr unsigned kHeight = 1500;

const std::string& BenchFile()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "ql-image-bench.d32").string();
        CImage image(kWidth, kHeight, 16, 2, CImage::TypeGrey);
        unsigned char* p = image.GetFrameBuffer(0);
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
            const auto v = static_cast<std::uint16_t>((i * 2654435761u) >> 20);
            std::memcpy(p + 2 * i, &v, 2);
        }
        image.SetInfoXmlText("<image><general><Attribute name=\"device\">bench</Attribute></general></image>");
        SaveD32Image(file.c_str(), &image, nullptr);
        return file;
    }();
    return path;
}

void ReadFileBytes(benchmark::State& state)
{
    const std::string& path = BenchFile();
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(buffer.get(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.get());
        if (got != size) state.SkipWithError("short read");
    }
}

void LoadD32(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state) {
        CSafePtr<CImage> image = LoadD32Image(path.c_str());
        benchmark::DoNotOptimize(image.Get());
    }
}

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

BENCHMARK(ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadD32)->Unit(benchmark::kMillisecond);
BENCHMARK(PassOverPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of every run to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            auto& [sum, count] = times[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                // A mean of repetitions stands for all of them.
                if (run.aggregate_name == "mean") {
                    sum = run.GetAdjustedRealTime();
                    count = -1;
                }
            } else if (count >= 0) {
                sum += run.GetAdjustedRealTime();
                ++count;
            }
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, int>> times; // sum of times, runs
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x == reporter.times.end() || y == reporter.times.end() || y->second.first == 0) return -1.0;
        auto mean = [](const std::pair<double, int>& t) { return t.second > 0 ? t.first / t.second : t.first; };
        return mean(x->second) / mean(y->second);
    };
    std::printf("load / read bytes      = %.2f (target <= 1.3)\n", ratio("LoadD32", "ReadFileBytes"));
    std::printf("thumbnail / pixel pass = %.2f (target <= 2.0)\n", ratio("Thumbnail", "PassOverPixels"));
    std::filesystem::remove(BenchFile());
    return 0;
}
