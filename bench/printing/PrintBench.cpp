// A4 page with four 3000 x 2000 16-bit panoramas at 0.1 mm per pixel, each
// with its information lines (patient, date, scale, physical width with
// its bar), printed to a PDF file at 300 dots per inch through the editor's
// document; beside QPainter drawing the same four images, already converted
// and placed the same, into a QPdfWriter at 300 dots per inch. Also the time
// to open the print editor on twenty images (thumbnails and first preview).
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "image/Image.h"
#include "printing/PreviewDocument.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/QtPrintTarget.h"
#include "printing/qt/RQPrintDialog.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kDpi = 300;

// Creates the application on the first call and hands back the same one afterwards. Each benchmark
// calls it before it touches a document or a widget, since main creates no application itself.
QApplication& App()
{
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "printing_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    InstallQtPrintCanvas();
    return *app;
}

TRQBitmapPtr Panorama(int seed)
{
    auto* image = new CImage(kWidth, kHeight, 12, 2, CImage::TypeGrey);
    std::vector<std::uint16_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        // The modulo keeps samples within 12 bits, 0 to 4095. With seed 0 and y 0, x = 600 gives
        // 4200, which wraps to 104. The seed shifts the pattern, so the four images differ.
        for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>((x * 7 + y * 3 + seed * 500) % 4096);
        // Row y starts at pixel y * 3000, so row 2 goes in at 6000.
        image->WriteFramePixels(0, row.data(), kWidth, static_cast<unsigned>(y * kWidth));
    }
    TRQBitmapPtr record(new TRQBitmap);
    record->Bitmap = CSafePtr<CImage>(image);
    // At 0.1 mm per pixel the 3000 columns stand for 300 mm, so a 90 mm wide print is at 30
    // percent of real size.
    record->ImageXml = "<image><device_data><Attribute name=\"pixel_width\">0.1</Attribute>"
                       "<Attribute name=\"pixel_height\">0.1</Attribute></device_data></image>";
    return record;
}

const std::vector<TRQBitmapPtr>& Panoramas()
{
    // Built on the first call and shared from then on, so callers that fetch the records before
    // their loop keep this work out of the timing.
    static std::vector<TRQBitmapPtr> records = [] {
        std::vector<TRQBitmapPtr> list;
        for (int i = 0; i < 4; ++i) list.push_back(Panorama(i));
        return list;
    }();
    return records;
}

// The document of the page: two columns, two rows, 90 mm wide images.
std::unique_ptr<TPreviewDocument> Page()
{
    auto doc = std::make_unique<TPreviewDocument>();
    for (int i = 0; i < 4; ++i) {
        doc->AddImage(Panoramas()[static_cast<std::size_t>(i)], i);
        doc->SetPropertiesVisible(i, "Doe, Jane", true, II_PATIENT_NAME);
        doc->SetPropertiesVisible(i, "Created: 05/02/2024 09:45:00", true, II_DATE_TIME);
        doc->SetPropertiesVisible(i, "", true, II_SCALE);
        doc->SetPropertiesVisible(i, "", true, II_PHYSICAL_WIDTH);
        TImageElement* image = doc->FindImage(i);
        image->SetWidthAndUpdate(90);
        // The remainder picks the column and the quotient the row: image 3 lands at left 110, top
        // 140. The right column ends at 200 mm, inside the 210 mm of A4.
        image->SetLeft(10 + (i % 2) * 100);
        image->SetTop(10 + (i / 2) * 130);
    }
    return doc;
}

void BM_EditorDocumentToPdf(benchmark::State& state)
{
    App();
    std::unique_ptr<TPreviewDocument> doc = Page();
    qlbench::TempFolder folder;
    const std::string path = folder.Path() + "/page.pdf";
    for (auto _ : state) {
        // Every pass makes a new printer and writes the same path again. The target holds a raw
        // pointer to the printer, so the printer is declared first and destroyed last.
        auto printer = TQtPrintTarget::MakePdfPrinter(path, false, kDpi);
        TQtPrintTarget target(printer.get());
        if (!doc->PrintDocument(&target)) state.SkipWithError("printing failed");
    }
}

void BM_QPainterToPdfWriter(benchmark::State& state)
{
    App();
    // The document is built here only for its converted pictures and its layout; it is never
    // printed.
    std::unique_ptr<TPreviewDocument> doc = Page();
    std::vector<QImage> images;
    std::vector<QRect> targets;
    // Dots per millimetre, about 11.81, so a width of 90 mm becomes 1062 dots after truncation.
    const double r = kDpi / 25.4;
    for (int i = 0; i < 4; ++i) {
        const TImageElement* image = doc->FindImage(i);
        // The cast is unchecked and holds only while the document's pictures are TQtPrintPicture
        // objects.
        images.push_back(static_cast<const TQtPrintPicture*>(image->GetPicture().get())->GetImage());
        const int w = static_cast<int>(image->Width * r);
        // The information lines take up the top of each element, so the picture starts below them.
        // The height multiplies before it divides: 1062 * 2000 / 3000 is 708, while 2000 / 3000
        // alone would be 0 in integers.
        targets.emplace_back(static_cast<int>(image->Left * r), static_cast<int>((image->Top + image->GetInfoTextHeight()) * r), w,
                             w * kHeight / kWidth);
    }
    qlbench::TempFolder folder;
    const QString path = QString::fromStdString(folder.Path() + "/plain.pdf");
    for (auto _ : state) {
        QPdfWriter writer(path);
        // The target rectangles are in 300 dpi dots, so the resolution has to be set to match
        // before painting begins.
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < 4; ++i) painter.drawImage(targets[static_cast<std::size_t>(i)], images[static_cast<std::size_t>(i)]);
        // Ending the painter completes the PDF, so that cost counts in the pass.
        painter.end();
    }
}

void BM_OpenEditorOnTwentyImages(benchmark::State& state)
{
    App();
    std::vector<TRQBitmapPtr> records;
    // Twenty entries share four records: entries 0, 4, 8, 12 and 16 are the same one.
    for (int i = 0; i < 20; ++i) records.push_back(Panoramas()[static_cast<std::size_t>(i % 4)]);
    for (auto _ : state) {
        TRQPrintDialog component;
        TFormPrintDialog form(component);
        for (const TRQBitmapPtr& record : records) form.AddImage(record);
        form.show();
        // Showing a widget only schedules its painting, and no event loop runs here. Grabbing
        // renders it at once, within the timed pass.
        form.grab();  // the first preview painted
        form.hide();
    }
}

}  // namespace

// One iteration is fixed here instead of letting the library choose a count.
BENCHMARK(BM_EditorDocumentToPdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterToPdfWriter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenEditorOnTwentyImages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // A platform already chosen in the environment wins. This runs before the benchmarks, whose
    // first call to App constructs the QApplication that reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The last row has no baseline to compare with, so it passes -1 for the median and 0 for the
    // target.
    qlbench::Summarize(
        {{"4-image page to PDF (editor's document vs QPainter on QPdfWriter)", reporter.Median("BM_EditorDocumentToPdf"),
          reporter.Median("BM_QPainterToPdfWriter"), 2.0},
         {"open the print editor on 20 images (information)", reporter.Median("BM_OpenEditorOnTwentyImages"), -1, 0}});
    benchmark::Shutdown();
    // A missed target is a row of the table, not a failure of the program.
    return 0;
}
