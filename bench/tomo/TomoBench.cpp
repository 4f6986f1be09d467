// Opening a reconstruction: a 400-slice 512 x 512 16-bit volume, held as one
// multi-frame image with its LUT suggestion, opened in the reconstruction
// window (1000 x 1000, the 2 x 2 matrix) with the client post-processing on
// and reconstructions loaded as 8 bits, and timed up to its first painted
// page: the LUT burned into every slice of the view series, the look-up
// tables of the shown slices and the paint of the page. Beside it, on the same number of threads: splitting the
// frames by memcpy, applying a look-up table to every slice with Filtrix (as
// a burn of the table into the volume does) and drawing the four cells of
// the page with QPainter::drawImage.
//
// Before the timed runs the program prints the peak memory of one opening of
// each side, as the source volume plus so many volume copies.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>


#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/Patient.h"
#include "database/Study.h"
#include "filtrix/Filtrix.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "tomo/qt/RQRecoSeriesForm.h"

namespace {

constexpr int Size = 512;
constexpr int Slices = 400;
constexpr int WindowSize = 1000;
constexpr std::size_t SliceBytes = static_cast<std::size_t>(Size) * Size * 2;

CSafePtr<CImage> MakeSource()
{
    CSafePtr<CImage> volume(new CImage(Size, Size, 12, 2, Slices, CImage::TypeGrey));
    for (int z = 0; z < Slices; ++z) {
        auto* p = reinterpret_cast<std::uint16_t*>(volume->GetFrameBuffer(static_cast<unsigned>(z)));
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                p[static_cast<std::size_t>(y) * Size + x] = static_cast<std::uint16_t>((x * 3 + y * 5 + z * 7) & 4095);
    }
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    return volume;
}

CSafePtr<CImageSeries> MakeSeries(const CSafePtr<CImage>& volume)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    if (!series->GetInfo().Get())
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    SetSeriesModality(series->GetInfo(), rqitReconstruction);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    // The reconstruction's own LUT suggestion, as the processing program
    // writes it.
    tXmlTreeNodePtr suggestion(new CXmlTreeNode());
    suggestion->ParseXml("<VTRecoTaskParameters><reco_output_params><LUTSuggestion>"
                         "<MinValue>0</MinValue><MaxValue>4095</MaxValue><ThresholdValue>400</ThresholdValue>"
                         "<CutoffPercentage>0.5</CutoffPercentage></LUTSuggestion></reco_output_params>"
                         "</VTRecoTaskParameters>");
    series->GetInfo()->AppendNode(suggestion);
    series->AddImage(volume);
    return series;
}

CSafePtr<CImage>& Source()
{
    static CSafePtr<CImage> source = MakeSource();
    return source;
}

// The project: the window opens the series and paints its first page.
void OpenAndPaint(QImage& screen)
{
    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> study(new CStudy());
    TRQRecoSeriesForm form;
    TRQPostProcessSettings settings;
    settings.EnableClientPostProcessing = true;
    settings.LoadReconstructionsAs8Bit = true;
    form.SetPostProcessSettings(settings);
    form.resize(WindowSize, WindowSize);
    if (!form.InitializeFromSeries(patient, study, MakeSeries(Source())))
        std::abort();
    form.GetMatrixViewer()->render(&screen);
}

// The baseline: the frames split by memcpy, the table applied to every slice
// (every burned slice kept), the cells drawn.
struct Baseline {
    Baseline()
    {
        for (std::uint32_t v = 0; v < 4096; ++v)
            lut[v] = v >> 4;
    }
    void Run(QImage& screen)
    {
        std::vector<std::unique_ptr<std::uint16_t[]>> slices(Slices);
        for (int z = 0; z < Slices; ++z) {
            slices[static_cast<std::size_t>(z)] = std::make_unique_for_overwrite<std::uint16_t[]>(Size * Size);
            std::memcpy(slices[static_cast<std::size_t>(z)].get(), Source()->GetFrameBuffer(static_cast<unsigned>(z)),
                        SliceBytes);
        }
        // Every burned slice is kept, as the view series keeps them: the
        // shown ones as the images drawn, the others in buffers of their own.
        std::vector<QImage> shown;
        std::vector<std::unique_ptr<std::uint8_t[]>> others(Slices);
        for (int z = 0; z < Slices; ++z) {
            std::uint8_t* out = nullptr;
            if (z < 4) {
                shown.emplace_back(Size, Size, QImage::Format_Grayscale8);
                out = shown.back().bits();
            } else {
                others[static_cast<std::size_t>(z)] = std::make_unique_for_overwrite<std::uint8_t[]>(Size * Size);
                out = others[static_cast<std::size_t>(z)].get();
            }
            Apply8BitLutTo16BitData(slices[static_cast<std::size_t>(z)].get(), out, Size * Size, lut, 0, 4095, 4095, 0);
        }
        benchmark::DoNotOptimize(others.data());
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int cell = WindowSize / 2;
        for (int k = 0; k < 4; ++k)
            painter.drawImage(QRect((k % 2) * cell, (k / 2) * cell, cell, cell), shown[static_cast<std::size_t>(k)]);
        benchmark::DoNotOptimize(screen.constBits());
    }
    std::uint32_t lut[4096];
};

void BM_OpenReconstruction_Window(benchmark::State& state)
{
    QImage screen(WindowSize, WindowSize, QImage::Format_RGB32);
    for (auto _ : state) {
        OpenAndPaint(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_OpenReconstruction_MemcpyLutDraw(benchmark::State& state)
{
    QImage screen(WindowSize, WindowSize, QImage::Format_RGB32);
    Baseline baseline;
    for (auto _ : state)
        baseline.Run(screen);
}

// Resident peak in bytes since the last reset.
std::size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
    return 0;
}

// Freed memory goes back to the system first, so that each side's peak
// starts from what is really in use.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t Resident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
    return 0;
}

void PrintPeakMemory()
{
    const double volume = static_cast<double>(SliceBytes) * Slices;
    QImage screen(WindowSize, WindowSize, QImage::Format_RGB32);
    Source();
    // One opening first, so that both sides find Qt's caches warm.
    OpenAndPaint(screen);
    ResetPeak();
    const std::size_t before = Resident();
    OpenAndPaint(screen);
    const double project = static_cast<double>(PeakResident() - before);
    Baseline baseline;
    ResetPeak();
    const std::size_t before2 = Resident();
    baseline.Run(screen);
    const double base = static_cast<double>(PeakResident() - before2);
    std::printf("peak memory above the source volume (%.0f MiB): window %.0f MiB (%.2f volume copies), "
                "baseline %.0f MiB (%.2f volume copies); target: at most 2 copies\n",
                volume / 1048576, project / 1048576, project / volume, base / 1048576, base / volume);
}

}  // namespace

BENCHMARK(BM_OpenReconstruction_Window)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenReconstruction_MemcpyLutDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    const int threads = qlbench::ThreadCountOfThisRun();
    if (threads < 1)
        return qlbench::RunOnceForEachThreadCount(argv);
    // The program's allocator settings from the start, before the
    // application is made (qlbench::Initialize sets them too).
    KeepFreedPictureMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("window and baseline on %d thread%s\n", threads, threads == 1 ? "" : "s");
    PrintPeakMemory();
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"reconstruction 400x512x512 opened to the first painted page vs memcpy split + Filtrix LUT + drawImage (" +
             std::to_string(threads) + " threads)",
         reporter.Median("BM_OpenReconstruction_Window"), reporter.Median("BM_OpenReconstruction_MemcpyLutDraw"),
         threads == 1 ? 1.5 : 0},
    });
    benchmark::Shutdown();
    return 0;
}
