// The full-patient export of a generated patient of 200 single-picture
// series (12-bit intraorals saved as PNG with the image XML and its export
// description embedded) beside writing the same pixels and the same XML
// text chunks with libpng alone, each file through the same atomic write.
// One thread each.

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/BenchReport.h"
#include "coretal/AtomicFile.h"
#include "exchange/FullPatientExporter.h"
#include "formats/FormatCommon.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace {

// Writes the same 200 pictures and XML texts in two ways, through the full-patient exporter and
// through a plain libpng loop, and compares the median times. Both sides use the one patient built
// by GetPatient and the one temporary folder. The libpng side first runs an export of its own to
// obtain the texts it has to embed, so neither benchmark needs the other to have run. main hands
// both medians to Summarize.
constexpr int kSeries = 200;
constexpr unsigned kWidth = 320;
constexpr unsigned kHeight = 240;

// Created on the first call and shared from then on; main makes its validity check before any
// benchmark writes there.
const qlbench::TempFolder& Folder()
{
    static const qlbench::TempFolder folder;
    return folder;
}

// Images[i] is the picture that was added to the series at position i, so the libpng loop reads
// the same frames that the exporter saves.
struct Patient {
    CSafePtr<CPatient> Record;
    std::list<CSafePtr<CImageSeries>> Series;
    std::vector<CSafePtr<CImage>> Images;
};

// The lambda runs once, on the first call; later calls return the same patient.
const Patient& GetPatient()
{
    static const Patient patient = [] {
        RegisterAllImageFormats();
        Patient p;
        p.Record = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
        for (int i = 0; i < kSeries; ++i) {
            CSafePtr<CImage> image = dbsample::MakeIntraoralImage(kWidth, kHeight, static_cast<unsigned>(i));
            CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode("image"));
            SetImageModality(xml, rqitIntra);
            EnsureImageGuid(xml);
            image->SetInfo(xml);
            CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
            SetSeriesModality(series->GetInfo(), rqitIntra);
            series->AddImage(image);
            p.Series.push_back(series);
            p.Images.push_back(image);
        }
        return p;
    }();
    return patient;
}

void RunExport(const std::string& folder)
{
    const Patient& patient = GetPatient();
    TRQFullPatientExporterThread thread;
    thread.FExportPath = folder;
    thread.FPatient = patient.Record;
    thread.FSeriesList = patient.Series;
    // The export path, patient and series list are set before the Prepare calls, and ExportSeries
    // comes last. The steps are called directly, so no thread is started here.
    thread.PrepareSeries();
    thread.PrepareFullMouthSeries();
    if (!thread.ExportSeries()) {
        std::fprintf(stderr, "exchange_bench: the export failed\n");
    }
}

void FullPatientExport(benchmark::State& state)
{
    const std::string folder = Folder().File("export");
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        RunExport(folder);
    }
}

// libpng's write callback. The io pointer is the std::string passed to png_set_write_fn, which
// must outlive the last write; each call appends the next piece of the file.
void PngToString(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing needs flushing in memory, but a function must be given: with a null pointer libpng would
// use its default flush, which treats the io pointer as a FILE.
void PngNoFlush(png_structp) {}

// The same files written with libpng alone: the pixels with their sBIT
// scaling and the XML texts the export embedded.
void BarePngFiles(benchmark::State& state)
{
    const Patient& patient = GetPatient();
    const std::string source = Folder().File("source");
    std::filesystem::create_directories(source);
    // Done ahead of the timed loop, as is reading the texts back, so the loop itself holds only
    // encoding and file writing.
    RunExport(source);
    std::vector<std::string> names, texts;
    for (int i = 0; i < kSeries; ++i) {
        char name[64];
        // The names must match the files the export has just written. Counting starts at 1 and
        // %02d is a minimum width: i = 0 gives Intra01, i = 99 gives Intra100.
        std::snprintf(name, sizeof name, "Almeida_Ines_Intra%02d.png", i + 1);
        names.push_back(Folder().File(std::string("bare_") + name));
        texts.push_back(CImageFormatContainer().LoadInfo((source + "/" + name).c_str(), false));
    }
    for (auto _ : state) {
        for (int i = 0; i < kSeries; ++i) {
            CImage& image = *patient.Images[static_cast<std::size_t>(i)];
            png_color_8 sig{};
            // The significant bits as the saver finds them, so that both sides
            // scale the samples alike.
            unsigned bits = image.bits <= 12 ? image.bits : image.ComputeUsedBits();
            // sBIT allows 1 to 16 for 16-bit gray samples, so 0 or a larger value falls back to
            // 16.
            sig.gray = static_cast<png_byte>(bits == 0 || bits > 16 ? 16 : bits);
            std::string out;
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_set_write_fn(png, &out, PngToString, PngNoFlush);
            png_set_IHDR(png, info, kWidth, kHeight, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_sBIT(png, info, &sig);
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<char*>("QVImageInfo");
            text.text = const_cast<char*>(texts[static_cast<std::size_t>(i)].c_str());
            text.text_length = texts[static_cast<std::size_t>(i)].size();
            // Text and sBIT are set before png_write_info, which writes them ahead of the pixels.
            png_set_text(png, info, &text, 1);
            png_write_info(png, info);
            // Scales samples up to the full 16 bits by repeating their high bits: with 12
            // significant bits 0x0ABC is written as 0xABCA.
            png_set_shift(png, &sig);
            // PNG stores 16-bit samples with the high byte first, while the frame holds them in
            // little-endian order.
            png_set_swap(png);
            unsigned char* frame = image.GetFrameBuffer(0);
            for (unsigned r = 0; r < kHeight; ++r) {
                // Rows are packed without padding, 640 bytes each, so the last one starts at byte
                // 152960.
                png_write_row(png, frame + std::size_t{r} * kWidth * 2);
            }
            png_write_end(png, nullptr);
            png_destroy_write_struct(&png, &info);
            SaveFileAtomically(names[static_cast<std::size_t>(i)], out);
        }
    }
}

}  // namespace

// Real time is used because CPU time would leave out the waiting for the disk. One iteration is a
// full pass over all 200 pictures.
BENCHMARK(FullPatientExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BarePngFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    if (!Folder().Valid()) {
        std::fprintf(stderr, "exchange_bench: no temporary folder\n");
        return 1;
    }
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians are looked up by the names of the registered functions, so renaming a benchmark
    // means changing the string here as well.
    qlbench::Summarize({
        {"Full-patient export of 200 PNG pictures vs libpng alone with the same XML texts",
         reporter.Median("FullPatientExport"), reporter.Median("BarePngFiles"), 1.3},
    });
    // A missed target is a row of the table, not a failure of the program.
    return 0;
}
