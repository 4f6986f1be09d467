// Filtrix beside OpenCV on a 3000 x 1500 16-bit image, one pair of benchmarks
// per operation, and a table of time ratios at the end. OpenCV runs on one
// thread; Filtrix spreads rows over its threads where results do not change.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filtrix/Filtrix.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

// A 12-bit X-ray-like test image: smooth gradients with noise.
const std::vector<uint16_t>& Source()
{
    static const std::vector<uint16_t> image = [] {
        std::vector<uint16_t> v(static_cast<size_t>(kWidth) * kHeight);
        uint32_t s = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                s = s * 1664525u + 1013904223u;
                v[static_cast<size_t>(y) * kWidth + x] = static_cast<uint16_t>((x + 2 * y) % 3000 + ((s >> 20) & 255));
            }
        return v;
    }();
    return image;
}

cv::Mat SourceMat()
{
    return cv::Mat(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(Source().data()));
}

std::vector<double> Box(int size)
{
    return std::vector<double>(static_cast<size_t>(size) * size, 1.0 / (size * size));
}

void Convolution(benchmark::State& state, int size)
{
    const auto kernel = Box(size);
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyFilter16Bit(Source().data(), out.data(), kWidth, kHeight, kernel.data(), size, size, 0, 65535, nullptr);
}

void ConvolutionCv(benchmark::State& state, int size)
{
    const cv::Mat kernel(size, size, CV_32F, cv::Scalar(1.0 / (size * size)));
    cv::Mat out;
    for (auto _ : state)
        cv::filter2D(SourceMat(), out, CV_16U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
}

void Median(benchmark::State& state, int size)
{
    const std::vector<double> weights(static_cast<size_t>(size) * size, 1.0);
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyMedianFilter16Bit(Source().data(), out.data(), kWidth, kHeight, weights.data(), size, size, 0, 0, nullptr);
}

void MedianCv(benchmark::State& state, int size)
{
    cv::Mat out;
    for (auto _ : state)
        cv::medianBlur(SourceMat(), out, size);
}

const double kUnsharpKernel[] = {0.0625, 0.25, 0.375, 0.25, 0.0625};

void Unsharp(benchmark::State& state)
{
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyUnsharpMasking16Bit(Source().data(), out.data(), kWidth, kHeight, kUnsharpKernel, 5, 1, 0.6, 0, 4095, nullptr);
}

void UnsharpCv(benchmark::State& state)
{
    // The blurred copy is a temporary of each call, as the library's work
    // buffers are; the output is kept like the caller's destination.
    const cv::Mat kernel(5, 1, CV_64F, const_cast<double*>(kUnsharpKernel));
    cv::Mat out;
    for (auto _ : state)
    {
        cv::Mat blurred;
        cv::sepFilter2D(SourceMat(), blurred, CV_16U, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::addWeighted(SourceMat(), 1.6, blurred, -0.6, 0, out);
    }
}

void Zoom(benchmark::State& state, double factor, int kernelWidth)
{
    const int w = static_cast<int>(kWidth * factor), h = static_cast<int>(kHeight * factor);
    std::vector<uint16_t> out(static_cast<size_t>(w) * h);
    for (auto _ : state)
        Zoom16BitTo16Bit(Source().data(), kWidth, kHeight, out.data(), w, h, nullptr, kernelWidth, 0);
}

void ZoomCv(benchmark::State& state, double factor, int interpolation)
{
    cv::Mat out;
    const cv::Size size(static_cast<int>(kWidth * factor), static_cast<int>(kHeight * factor));
    for (auto _ : state)
        cv::resize(SourceMat(), out, size, 0, 0, interpolation);
}

void Histogram(benchmark::State& state)
{
    std::vector<uint32_t> entries(65536);
    for (auto _ : state)
    {
        std::fill(entries.begin(), entries.end(), 0u);
        uint32_t maximum = 0;
        ConstructHistogramArray2DWord(entries.data(), 0, Source().data(), kWidth, 0, kWidth - 1, 0, kHeight - 1, &maximum);
        benchmark::DoNotOptimize(maximum);
    }
}

void HistogramCv(benchmark::State& state)
{
    const int channels[] = {0};
    const int bins[] = {65536};
    const float range[] = {0.0f, 65536.0f};
    const float* ranges[] = {range};
    cv::Mat source = SourceMat(), hist;
    for (auto _ : state)
        cv::calcHist(&source, 1, channels, cv::Mat(), hist, 1, bins, ranges);
}

void LutTo8Bit(benchmark::State& state)
{
    std::vector<uint32_t> lut(4096);
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<uint32_t>(i / 16);
    std::vector<uint8_t> out(Source().size());
    for (auto _ : state)
        Apply8BitLutTo16BitData(Source().data(), out.data(), static_cast<int32_t>(Source().size()), lut.data(), 0, 4095, 255, 0);
}

void CopyBuffer(benchmark::State& state)
{
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), Source().data(), Source().size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
}

// Collects the mean real time of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK_CAPTURE(Convolution, 3x3, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConvolutionCv, 3x3, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Convolution, 7x7, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConvolutionCv, 7x7, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Median, 3x3, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(MedianCv, 3x3, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Median, 5x5, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(MedianCv, 5x5, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Unsharp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnsharpCv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Zoom, half_bilinear, 0.5, -1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZoomCv, half_bilinear, 0.5, cv::INTER_LINEAR)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Zoom, double_bilinear, 2.0, -1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZoomCv, double_bilinear, 2.0, cv::INTER_LINEAR)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Zoom, half_nearest, 0.5, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZoomCv, half_nearest, 0.5, cv::INTER_NEAREST)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Zoom, double_nearest, 2.0, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZoomCv, double_nearest, 2.0, cv::INTER_NEAREST)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistogramCv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LutTo8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Pair
    {
        const char* label;
        const char* filtrix;
        const char* other;
        double target;
    };
    const Pair pairs[] = {
        {"convolution 3x3", "Convolution/3x3", "ConvolutionCv/3x3", 1.5},
        {"convolution 7x7", "Convolution/7x7", "ConvolutionCv/7x7", 1.5},
        {"median 3x3", "Median/3x3", "MedianCv/3x3", 1.5},
        {"median 5x5", "Median/5x5", "MedianCv/5x5", 1.5},
        {"unsharp masking", "Unsharp", "UnsharpCv", 1.5},
        {"zoom half, bilinear", "Zoom/half_bilinear", "ZoomCv/half_bilinear", 1.5},
        {"zoom double, bilinear", "Zoom/double_bilinear", "ZoomCv/double_bilinear", 1.5},
        {"zoom half, nearest", "Zoom/half_nearest", "ZoomCv/half_nearest", 1.5},
        {"zoom double, nearest", "Zoom/double_nearest", "ZoomCv/double_nearest", 1.5},
        {"histogram", "Histogram", "HistogramCv", 1.5},
        {"8-bit LUT on 16-bit data vs memcpy", "LutTo8Bit", "CopyBuffer", 2.0},
    };
    std::printf("\n%-36s %12s %12s %8s %8s\n", "operation (3000 x 1500, 16-bit)", "Filtrix ms", "other ms", "ratio", "target");
    for (const auto& p : pairs)
    {
        const auto a = reporter.times.find(std::string(p.filtrix) + "/real_time");
        const auto b = reporter.times.find(std::string(p.other) + "/real_time");
        if (a == reporter.times.end() || b == reporter.times.end())
            continue;
        const double ratio = a->second / b->second;
        std::printf("%-36s %12.3f %12.3f %8.2f %7.1fx %s\n", p.label, a->second, b->second, ratio, p.target,
                    ratio <= p.target ? "ok" : "SLOWER");
    }
    benchmark::Shutdown();
    return 0;
}
