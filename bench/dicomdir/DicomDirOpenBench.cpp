// Opening a DICOMDIR of 2,000 images (made by dcmmkdir here) in the DICOMDIR
// dialog until the browser lists every patient and the first patient's row
// of thumbnails is shown, beside DCMTK's DcmDicomDir walking the same records
// and decoding the same images. Real time.
// Both sides on two threads: the dialog reads the DICOMDIR and sets up its
// lists and slots on the GUI thread while its thumbnail thread decodes the
// row's images; the baseline walks the records on the calling thread and,
// as soon as the first patient's files are known, decodes them on a second
// thread while the walk goes on. The dialog keeps its patient, study and
// series records and the shown pictures; the baseline keeps the walked
// DICOMDIR and the decoded data sets until both threads are done.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cstdio>
#include <filesystem>

#include "../../tests/dicomdir/DcmDirTestFiles.h"
#include "dicomdir/DcmDir.h"
#include "dicomdir/qt/DcmDirBrowser.h"
#include "dicomdir/qt/DcmDirDialogForm.h"
#include "dicomdir/qt/DcmDirDialogGui.h"
#include "image/dicom/ImageDcm.h"
#include "settings/qt/QtMainThreadInvoker.h"

#include "../support/BenchReport.h"

using namespace dcmdirtest;

namespace {

constexpr int kFiles = 2000;
constexpr int kPatients = 20;
constexpr int kPerPatient = kFiles / kPatients;

// 20 patients of 2 studies, 5 series each of 10 images; the DICOMDIR by dcmmkdir.
struct TBenchMedium {
    TTempFolder folder;
    bool ok = false;
    TBenchMedium()
    {
        for (int i = 0; i < kFiles; ++i) {
            TFileSpec spec;
            const int patient = i / kPerPatient, study = i / 50, series = i / 10;
            spec.PatientId = "PAT" + std::to_string(patient);
            spec.PatientName = "Bench^" + std::to_string(patient);
            spec.StudyUid = "1.2.826.0.1.3680043.9.7.2." + std::to_string(study);
            spec.SeriesUid = spec.StudyUid + "." + std::to_string(series);
            spec.SopUid = spec.SeriesUid + "." + std::to_string(i);
            spec.InstanceNumber = std::to_string(i % 10 + 1);
            char name[32];
            std::snprintf(name, sizeof(name), "IMG/IM%06d", i);
            WriteDicomFile(folder / name, spec);
        }
        std::string output;
        int exitCode = -1;
        ok = testprocess::RunProgram({"dcmmkdir", "+r", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "IMG"}, output,
                     exitCode) &&
             exitCode == 0;
    }
};

TBenchMedium& Medium()
{
    static TBenchMedium medium;
    return medium;
}

double gFirstRowSeconds = -1;
double gReadSeconds = -1;

// One opening of the dialog: returns the seconds to the first row of
// thumbnails, or an error text.
double DialogOpens(TBenchMedium& medium, std::string& error)
{
    TDcmDir dir;
    TDcmDirDialogGui gui(dir);
    dir.Dialog().LoadImageFile = [](const std::string& name) { return LoadDicomImage(name.c_str()); };
    TDcmDirDialogForm& form = gui.Form();
    TDcmDirBrowser& browser = *form.Browser;
    dir.Dialog().SetDialogMode(dddmImport);
    form.SetBreakUpSeries(true);
    form.SetColorMode(false);
    form.show();
    QElapsedTimer timer;
    timer.start();
    dir.Dialog().LoadDicomDir(medium.folder / "DICOMDIR");
    const double readSeconds = timer.nsecsElapsed() * 1e-9;
    gReadSeconds = gReadSeconds < 0 ? readSeconds : std::min(gReadSeconds, readSeconds);
    if (browser.Frame->CheckListViewPat->topLevelItemCount() != kPatients) {
        error = "patients missing";
        return 0;
    }
    const QRect row =
        browser.Frame->CheckListViewPat->visualItemRect(browser.Frame->CheckListViewPat->topLevelItem(0));
    browser.OnPatientMouseDown(TDcmDirBrowser::kStateImageWidth + 10, row.center().y());
    auto arrived = [&browser] {
        for (int i = 0; i < browser.GetSlotCount(); ++i)
            if (!browser.SlotHasImage(i))
                return false;
        return browser.GetSlotCount() > 0;
    };
    while (!arrived())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = timer.nsecsElapsed() * 1e-9;
    if (browser.GetSlotCount() != kPerPatient)
        error = "first row incomplete";
    gFirstRowSeconds = gFirstRowSeconds < 0 ? seconds : std::min(gFirstRowSeconds, seconds);
    form.hide();
    return seconds;
}

// One walk of the DICOMDIR with the first patient's images decoded beside
// it: returns the seconds, or an error text.
double DcmtkWalkAndDecode(TBenchMedium& medium, std::string& error)
{
    QElapsedTimer timer;
    timer.start();
    DcmDicomDir dicomDir((medium.folder / "DICOMDIR").c_str());
    DcmDirectoryRecord& root = dicomDir.getRootRecord();
    int patients = 0;
    std::vector<std::string> firstFiles;
    // The first row is decoded on the second thread while the walk goes on.
    std::vector<std::unique_ptr<DcmFileFormat>> decoded;
    bool decodeFailed = false;
    std::thread decoder;
    for (DcmDirectoryRecord* patient = root.nextSub(nullptr); patient; patient = root.nextSub(patient)) {
        ++patients;
        for (DcmDirectoryRecord* study = patient->nextSub(nullptr); study; study = patient->nextSub(study))
            for (DcmDirectoryRecord* series = study->nextSub(nullptr); series; series = study->nextSub(series))
                for (DcmDirectoryRecord* image = series->nextSub(nullptr); image; image = series->nextSub(image)) {
                    OFString id;
                    image->findAndGetOFStringArray(DCM_ReferencedFileID, id);
                    if (patients == 1) {
                        std::string path = id.c_str();
                        std::replace(path.begin(), path.end(), '\\', '/');
                        firstFiles.push_back((medium.folder.Path() / path).string());
                    }
                }
        if (patients == 1) {
            decoder = std::thread([&firstFiles, &decoded, &decodeFailed] {
                for (const std::string& file : firstFiles) {
                    auto format = std::make_unique<DcmFileFormat>();
                    const Uint16* pixels = nullptr;
                    unsigned long count = 0;
                    if (format->loadFile(file.c_str()).bad() ||
                        format->getDataset()->findAndGetUint16Array(DCM_PixelData, pixels, &count).bad())
                        decodeFailed = true;
                    benchmark::DoNotOptimize(pixels);
                    decoded.push_back(std::move(format));
                }
            });
        }
    }
    if (decoder.joinable())
        decoder.join();
    if (decodeFailed)
        error = "decode failed";
    else if (patients != kPatients || firstFiles.size() != static_cast<std::size_t>(kPerPatient) ||
             decoded.size() != firstFiles.size())
        error = "walk incomplete";
    return timer.nsecsElapsed() * 1e-9;
}

template <double (*Open)(TBenchMedium&, std::string&)>
void Measure(benchmark::State& state)
{
    TBenchMedium& medium = Medium();
    if (!medium.ok) {
        state.SkipWithError("dcmmkdir failed");
        return;
    }
    for (auto _ : state) {
        std::string error;
        const double seconds = Open(medium, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_DialogOpensDicomDir(benchmark::State& state) { Measure<DialogOpens>(state); }

void BM_DcmtkDicomDirWalkAndDecode(benchmark::State& state) { Measure<DcmtkWalkAndDecode>(state); }

// Each side opens once before it is measured: the program that opens the
// dialog has shown windows before (Qt's fonts, style and widget classes
// ready), and both sides find the files and the data dictionary loaded.
void WarmUp()
{
    TBenchMedium& medium = Medium();
    if (!medium.ok)
        return;
    std::string error;
    DialogOpens(medium, error);
    DcmtkWalkAndDecode(medium, error);
    gReadSeconds = gFirstRowSeconds = -1;
}

}  // namespace

BENCHMARK(BM_DialogOpensDicomDir)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DcmtkDicomDirWalkAndDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMainThreadInvoker(MakeQtMainThreadInvoker(&app));
    // Eleven openings a side: one takes about 30 ms.
    qlbench::Initialize(&argc, argv, 11);
    WarmUp();
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"Open a DICOMDIR of 2,000 images: patients and first thumbnail row vs DcmDicomDir walk + decode",
         reporter.Median("BM_DialogOpensDicomDir"), reporter.Median("BM_DcmtkDicomDirWalkAndDecode"), 1.5},
    });
    std::printf("Time to the first visible row of thumbnails (best run): %s ms, of which reading the DICOMDIR "
                "into the patient list: %s ms\n",
                qlbench::Milliseconds(gFirstRowSeconds).c_str(), qlbench::Milliseconds(gReadSeconds).c_str());
    benchmark::Shutdown();
    // A missed target is a row of the table, not a failure of the program.
    return 0;
}
