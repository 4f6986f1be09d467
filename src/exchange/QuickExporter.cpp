/*
 * Exports pictures to files on a worker thread while the exporter object keeps the settings and
 * talks to the owner. The exporter checks the target folder, copies its settings into a new thread
 * and forwards the thread's events to its own. The thread first collects picture names from the
 * forms, then requests each picture, picks a format index, chooses a free file name and saves.
 * Each outcome is recorded as a result, and the exporter finally turns these into at most one
 * warning.
 */
#include "exchange/QuickExporter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "database/ExportedImages.h"
#include "exchange/QuickExportNames.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "settings/FileFormatManager.h"
#include "settings/Translator.h"

namespace {

// Looks at the entry itself without following links, so that a link whose target is gone still
// counts as a taken name.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

void DefaultSave(const std::string& fileName, const CSafePtr<CImage>& image, int formatIndex)
{
    CImageFormatContainer().Save(fileName.c_str(), image, nullptr, formatIndex, false);
}

}  // namespace

std::string FormatMessageTemplate(const std::string& templ, const std::string& value)
{
    // A plain text replacement, not printf: only the first "%s" is replaced, and other percent
    // signs in the template or the value stay as they are.
    const std::size_t at = templ.find("%s");
    if (at == std::string::npos) {
        return templ + " " + value;
    }
    return templ.substr(0, at) + value + templ.substr(at + 2);
}

// ---- worker ----

TRQQuickExporterThread::TRQQuickExporterThread() : SaveImage(DefaultSave) {}

// The thread has to end here, before the events, lists and exchange fields it uses are destroyed.
// Cancel comes first so that the wait does not last for the whole remaining export.
TRQQuickExporterThread::~TRQQuickExporterThread()
{
    Cancel();
    WaitFor();
}

// Question and answer travel through the exchange fields, which the synchronized call reads and
// fills. They are emptied beforehand, so a missing handler or one that adds nothing gives false.
// One set of fields serves all requests, so only one may run at a time.
bool TRQQuickExporterThread::RequestImageNames(IRQDocumentForm* form, std::vector<std::string>& names)
{
    FForm = form;
    FNames.clear();
    if (OnGetImageNames) {
        Synchronize([this] { OnGetImageNames(this, FForm, FNames); });
    }
    names = FNames;
    FNames.clear();
    FForm = nullptr;
    return !names.empty();
}

bool TRQQuickExporterThread::RequestImage(IRQDocumentForm* form, const std::string& name, CSafePtr<CImage>& image)
{
    FForm = form;
    FName = name;
    // Starting from null makes a handler that delivers nothing count as a failure.
    FImage.Reset();
    if (OnGetImage) {
        Synchronize([this] { OnGetImage(this, FForm, FImage, FName); });
    }
    image = FImage;
    FImage.Reset();
    FName.clear();
    FForm = nullptr;
    return image.Get() != nullptr;
}

// True guarantees at least one image; DoExport relies on this when it takes images.front().
bool TRQQuickExporterThread::RequestDicomImages(const TRQQuickExportUnopenedImageInfo& info,
                                                std::vector<CSafePtr<CImage>>& images)
{
    FImages.clear();
    if (OnGetDicomImages) {
        // The lambda refers to the caller's info, so Synchronize must not return before the
        // handler has run.
        Synchronize([this, &info] { OnGetDicomImages(this, FImages, info.Patient, info.Study, info.Series); });
    }
    images = FImages;
    FImages.clear();
    return !images.empty();
}

void TRQQuickExporterThread::NotifyFileExported(const std::string& path)
{
    if (OnFileExported) {
        Synchronize([this, &path] { OnFileExported(this, path); });
    }
}

// Needs Formats or OwnFormats to be set, which Prepare and DoExport see to. The names are checked
// against the disk at the time of the call.
std::vector<std::string> TRQQuickExporterThread::MakeTargetFileNames(int count, const CSafePtr<CPatient>& patient,
                                                                     const CSafePtr<CXmlTreeNode>& imageXml) const
{
    const std::uint8_t code = FileFormat == 0 ? 9 : FileFormat;
    const TRQFileFormatManager& formats = Formats ? *Formats : *OwnFormats;
    return MakeQuickExportTargetFileNames(TargetFolder, MakeExportFileName(patient, imageXml, false),
                                          formats.GetDefaultExtension(code), count, FileExists);
}

std::string TRQQuickExporterThread::MakeTargetFileName(const CSafePtr<CPatient>& patient,
                                                       const CSafePtr<CXmlTreeNode>& imageXml) const
{
    // A count of 1 always yields one path, so front() is valid.
    return MakeTargetFileNames(1, patient, imageXml).front();
}

bool TRQQuickExporterThread::Prepare()
{
    if (!Formats && !OwnFormats) {
        OwnFormats = std::make_unique<TRQFileFormatManager>();
    }
    for (IRQDocumentForm* form : Forms) {
        if (Terminated()) {
            break;
        }
        if (!form) {
            continue;
        }
        std::vector<std::string> names;
        if (RequestImageNames(form, names)) {
            // Added to the entries the owner preset, not replacing them. A second run on the same
            // thread would list the forms' pictures twice.
            TRQQuickExportImageFormInfo info;
            info.Form = form;
            info.SeriesGuids = names;
            ImageFormInfos.push_back(info);
        }
    }
    return !ImageFormInfos.empty() || !UnopenedImages.empty();
}

// Expects the code after 0 has been mapped to 9. Codes above 9 are refused before the table is
// asked.
bool TRQQuickExporterThread::FormatFor(const CSafePtr<CImage>& image, std::uint8_t code, int& index) const
{
    index = -1;
    const TRQFileFormatManager& formats = Formats ? *Formats : *OwnFormats;
    if (code > 9 || !formats.CanSave(MakeImageFormatDescriptor(image), code)) {
        return false;
    }
    return formats.GetFormatIndex(code, index);
}

// SaveImage reports failure by throwing; a normal return counts as written. Catching everything
// here lets the export go on with the next picture.
bool TRQQuickExporterThread::WriteFile(const CSafePtr<CImage>& image, const std::string& path, int index)
{
    bool written = false;
    try {
        SaveImage(path, image, index);
        written = true;
    } catch (...) {
        written = false;
    }
    // Asked after saving because a cancel can arrive meanwhile. Such a file gets neither a result
    // nor an OnFileExported event.
    if (Terminated()) {
        // A file finished after the cancel does not stay.
        if (written) {
            std::remove(path.c_str());
        }
        return false;
    }
    if (written) {
        NotifyFileExported(path);
        AddSucceededFile(path);
    } else {
        AddFailedFile(path, kQuickExportSaveFailed);
    }
    return written;
}

void TRQQuickExporterThread::Step(int& done, int total, int by)
{
    done += by;
    if (total > 0) {
        // With two pictures the total is 4, so the first one received gives 1 / 4, or 25 percent.
        const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
        SetProgress(static_cast<int>(std::lround(percent)));
    }
}

bool TRQQuickExporterThread::DoExport()
{
    if (!Formats && !OwnFormats) {
        OwnFormats = std::make_unique<TRQFileFormatManager>();
    }
    int total = 0;
    for (const auto& info : ImageFormInfos) {
        // Two units per picture, one for getting it and one for writing it. An unopened series
        // also counts as two, however many images it holds, since their number is not known yet.
        total += 2 * static_cast<int>(info.SeriesGuids.size());
    }
    total += 2 * static_cast<int>(UnopenedImages.size());
    int done = 0;
    const std::uint8_t code = FileFormat == 0 ? 9 : FileFormat;
    bool result = true;
    for (const auto& info : ImageFormInfos) {
        for (const std::string& name : info.SeriesGuids) {
            if (Terminated()) {
                // Leaves only the inner loop; the remaining forms stop at this same test.
                break;
            }
            CSafePtr<CImage> image;
            if (!RequestImage(info.Form, name, image)) {
                // No target name has been chosen yet, so the path is empty. Both units are stepped
                // at once to keep the progress able to reach 100.
                AddFailedFile("", kQuickExportGetImageFailed);
                Step(done, total, 2);
                result = false;
                continue;
            }
            Step(done, total, 1);
            bool written = false;
            if (!Terminated()) {
                int index = -1;
                if (!FormatFor(image, code, index)) {
                    AddFailedFile("", kQuickExportInvalidFormat);
                } else {
                    // The name is made just before the save, so that a second picture with the
                    // same base name sees the first file and moves on to "_2".
                    written = WriteFile(image, MakeTargetFileName(Patient, image->info), index);
                }
            }
            result = result && written;
            Step(done, total, 1);
        }
    }
    for (const auto& info : UnopenedImages) {
        if (Terminated()) {
            break;
        }
        std::vector<CSafePtr<CImage>> images;
        if (!RequestDicomImages(info, images)) {
            AddFailedFile("", kQuickExportGetImageFailed);
            Step(done, total, 2);
            result = false;
            continue;
        }
        Step(done, total, 1);
        if (!Terminated()) {
            int index = -1;
            // The first image settles the format index and the base name for the whole series.
            if (!FormatFor(images.front(), code, index)) {
                AddFailedFile("", kQuickExportInvalidFormat);
                result = false;
            } else {
                const std::vector<std::string> paths =
                    MakeTargetFileNames(static_cast<int>(images.size()), info.Patient, images.front()->info);
                for (std::size_t k = 0; k < images.size() && !Terminated(); ++k) {
                    // WriteFile stands left of && so that the other images are still written after
                    // one has failed.
                    result = WriteFile(images[k], paths[k], index) && result;
                }
            }
        }
        Step(done, total, 1);
    }
    return result && !Terminated();
}

// ---- exporter ----

TRQQuickExporter::TRQQuickExporter() = default;
TRQQuickExporter::~TRQQuickExporter() = default;

// Copies the pointers, not the forms. They are handed back through the events, so the forms must
// live until the export ends. Null empties the list.
void TRQQuickExporter::SetForms(const std::vector<IRQDocumentForm*>* forms)
{
    Forms.clear();
    if (forms) {
        Forms = *forms;
    }
}

bool TRQQuickExporter::Prepare()
{
    std::error_code error;
    if (!TargetFolder.empty() &&
        (std::filesystem::is_directory(TargetFolder, error) || std::filesystem::create_directories(TargetFolder, error))) {
        return true;
    }
    if (ShowWarning) {
        ShowWarning(FormatMessageTemplate(
            Translate("Path \"%s\" does not exist and it could not be created automatically."), TargetFolder));
    }
    return false;
}

std::unique_ptr<TRQCustomExporterThread> TRQQuickExporter::CreateExportThread()
{
    try {
        auto thread = std::make_unique<TRQQuickExporterThread>();
        thread->TargetFolder = TargetFolder;
        thread->FileFormat = FileFormat;
        thread->Patient = Patient;
        thread->Forms = Forms;
        thread->ImageFormInfos = ImageFormInfos;
        thread->UnopenedImages = UnopenedImages;
        thread->Formats = Formats;
        // Without an own function the thread keeps the DefaultSave set by its constructor.
        if (SaveImage) {
            thread->SaveImage = SaveImage;
        }
        // The forwarding lambdas hold this, so the exporter must outlive the thread. The owner's
        // handler is looked up at each call; if it is missing, the answer stays empty and the
        // request fails.
        thread->OnGetImageNames = [this](TRQQuickExporterThread*, IRQDocumentForm* form,
                                         std::vector<std::string>& names) {
            if (OnGetImageNames) {
                OnGetImageNames(this, form, names);
            }
        };
        thread->OnGetImage = [this](TRQQuickExporterThread*, IRQDocumentForm* form, CSafePtr<CImage>& image,
                                    const std::string& name) {
            if (OnGetImage) {
                OnGetImage(this, form, image, name);
            }
        };
        thread->OnGetDicomImages = [this](TRQQuickExporterThread*, std::vector<CSafePtr<CImage>>& images,
                                          const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                          const CSafePtr<CImageSeries>& series) {
            if (OnGetDicomImages) {
                OnGetDicomImages(this, images, patient, study, series);
            }
        };
        thread->OnFileExported = [this](TRQQuickExporterThread*, const std::string& fileName) {
            if (OnFileExported) {
                OnFileExported(this, fileName);
            }
        };
        return thread;
    } catch (...) {
        return nullptr;
    }
}

// The flag is not needed: the per-file results also tell why something failed, and a cancelled
// export stays silent.
void TRQQuickExporter::Finish(bool succeeded)
{
    (void)succeeded;
    const std::string text = MakeQuickExportReport(GetResults(), WasCancelled());
    if (!text.empty() && ShowWarning) {
        ShowWarning(text);
    }
}
