// The file manager's exports end to end through the component container:
// the real file manager created by the container's creator, a writable
// folder database holding the series, the image dialog's export events as
// the container binds them, a scripted export file dialog, and the files
// read back (DICOM files through DCMTK and the DICOM tools).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "support/process/ProgramRun.h"
#include "container/HandlerFixture.h"
#include "database/ExportParams.h"
#include "dicomconv/DcmDataUtils.h"
#include "database/ExportedImages.h"
#include "exchange/FileManager.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageFormatTableAccess.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/MainThreadInvoker.h"
#include "shell/QuickExportSourcePort.h"
#include "support/database/SampleData.h"
#include "support/database/WritableLiteDatabase.h"

namespace fs = std::filesystem;
using namespace handlertest;

namespace {

// The export file dialog as the user answers it: each answer is one
// Execute (false = Cancel); the answer may change the working record.
struct CScriptedExportDialog : IRQExportDialog {
    // One scripted reply of the user. With its defaults it confirms and leaves the proposed name,
    // filter entry and working record as they are, so a test sets just what the user changes.
    struct Answer {
        bool Confirm = true;
        std::string FileName;
        int FilterIndex = 0;  // 0: keep the proposed entry
        std::function<void(TRQExportParams&)> Change;
    };
    // Records what the file manager proposed before the answer alters anything, so Shown holds the
    // dialog as it opened. The answer's changes are applied even when it cancels, which lets a
    // test check that a cancelled dialog's edits do not reach the caller.
    bool Execute() override
    {
        Shown.push_back({Kind, Title, Filter, FilterIndex, FileName});
        // Running out of answers counts as Cancel. A test can therefore cancel by emptying
        // Answers, and a file manager that reopens the dialog more often than scripted ends
        // instead of looping.
        if (Answers.empty()) {
            return false;
        }
        // The answer is copied because erasing the front element would leave a reference to it
        // pointing at the next answer or past the end.
        Answer answer = Answers.front();
        Answers.erase(Answers.begin());
        if (!answer.FileName.empty()) {
            FileName = answer.FileName;
        }
        // Filter entries count from 1, which leaves 0 free to mean that the user kept the proposed
        // entry.
        if (answer.FilterIndex > 0) {
            FilterIndex = answer.FilterIndex;
        }
        if (Params && answer.Change) {
            answer.Change(*Params);
        }
        return answer.Confirm;
    }
    // A copy of the dialog's fields at one Execute. The order of the fields must match the braces
    // in Execute, which fills them by position.
    struct Showing {
        int Kind;
        std::string Title, Filter;
        int FilterIndex;
        std::string FileName;
    };
    std::vector<Answer> Answers;
    std::vector<Showing> Shown;
};

struct CExportAnswers : IRQFileManagerMessages {
    // Gives the same reply to each question and keeps the texts in order. A test that needs
    // different replies in a row has to supply its own message object.
    int ShowMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
    {
        Texts.push_back(text);
        return Yes ? mrYes : mrNo;
    }
    std::vector<std::string> Texts;
    bool Yes = true;
};

// Stands in for the image dialog. The display setters do nothing, since the tests are concerned
// with the export events that come with the second interface and that the test fires itself.
class CDialog : public IRQImageDialog, public IRQImageDialogExports {
public:
    void SetReadOnly(bool) override {}
    void SetShowExportButton(bool) override {}
    void SetShowStoreButton(bool) override {}
    void SetDICOMMode(bool) override {}
    void SetVisibleRows(const std::vector<std::string>&) override {}
    bool Execute(const CSafePtr<CPatient>&) override { return true; }
};

// The quick export's window: starts the job and serves the worker's calls
// until the job closes it.
class CServingWindow : public IRQExportProgressWindow {
public:
    void SetStatusText(const std::string&) override {}
    void SetProgress(int) override {}
    void SetCancelEnabled(bool) override {}
    // Taken as the sign that the job is done: it sets the flag that ShowModal waits for, without
    // running a real timer.
    void StartTimer() override { Closed = true; }
    void ShowModal() override
    {
        // The job has to be started before the wait begins, since nothing else in this method
        // would lead to Closed being set.
        OnStart();
        // The main thread keeps serving calls while it waits. If it merely blocked here, a worker
        // that hands a call to this thread and waits for the result would never go on.
        GetMainThreadInvoker().WaitServing([this] { return Closed; });
    }
    bool Closed = false;
};

// Makes a grey image whose samples follow a fixed formula, so a test can tell images, frames and
// positions apart and gets the same picture on each run. The seed tells images of one size apart;
// the modality goes into the image's information.
CSafePtr<CImage> Grey(unsigned width, unsigned height, unsigned bits, unsigned frames, unsigned seed,
                      TRQImageType modality)
{
    // Depths up to 8 bits take one byte a sample, deeper ones two. The formula below therefore
    // supports depths up to 16 bits.
    const unsigned bytes = bits > 8 ? 2 : 1;
    CSafePtr<CImage> image(new CImage(width, height, bits, bytes, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* buffer = image->GetFrameBuffer(f);
        for (unsigned i = 0; i < width * height; ++i) {
            // The remainder keeps the value inside the bit depth. With seed 1 and 8 bits, frame 0
            // starts 131, 168, 205, 242 and then wraps to 23 (279 - 256), while frame 1 starts at
            // 84 (1108 modulo 256).
            const unsigned value = (seed * 131 + f * 977 + i * 37) % (1u << bits);
            if (bytes == 2) {
                // The index counts samples, not bytes, so the buffer has to be seen as 16-bit
                // words; the value is stored in the machine's own byte order.
                reinterpret_cast<std::uint16_t*>(buffer)[i] = static_cast<std::uint16_t>(value);
            } else {
                buffer[i] = static_cast<unsigned char>(value);
            }
        }
    }
    // Rows from the top, as the file formats deliver pictures.
    image->orientation = 7;
    SetImageModality(image->info, modality);
    // A fixed date and time keeps the image's information independent of the clock.
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
    EnsureImageGuid(image->info);
    return image;
}

// Makes a one-frame colour image of three bytes a pixel. Neighbouring bytes differ by 13, so the
// three channels of a pixel differ and an exchange of channels shows up in a comparison.
CSafePtr<CImage> Colour(unsigned width, unsigned height, unsigned seed)
{
    CSafePtr<CImage> image(new CImage(width, height, 8, 3, 1, CImage::TypeColour));
    for (unsigned i = 0; i < image->frameSize; ++i) {
        // The cast wraps at 256. With seed 1 the first pixel is 7, 20, 33, and byte 20 is 267,
        // stored as 11.
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(seed * 7 + i * 13);
    }
    image->orientation = 7;
    SetImageModality(image->info, rqitPhoto);
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
    EnsureImageGuid(image->info);
    return image;
}

// The lines of the verifier's report that name an error.
std::vector<std::string> VerifierErrors(const fs::path& file)
{
    std::vector<std::string> errors;
    std::string report;
    // Standard output of the verifier is gathered in one string and judged by its lines alone; the
    // exit code plays no part in the result.
    testprocess::RunProgram({"dciodvfy", file.string()}, report);
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        // The last line may lack a newline. For "Error a\nok" the first pass takes characters 0 to
        // 6; the second finds no newline, ends at the size 10 and moves start to 11, which ends
        // the loop.
        if (end == std::string::npos) {
            end = report.size();
        }
        const std::string line = report.substr(start, end - start);
        // Searching backwards from position 0 can match only at the very start of the line, so a
        // line that mentions an error further in is not counted.
        if (line.rfind("Error", 0) == 0) {
            errors.push_back(line);
        }
        start = end + 1;
    }
    return errors;
}

// The pixel data of a DICOM file as DCMTK reads it.
std::vector<unsigned char> DicomPixels(const fs::path& file, unsigned short& bits, unsigned short& samples,
                                       long& frames)
{
    DcmFileFormat format;
    std::vector<unsigned char> pixels;
    // An unreadable file gives an empty result and leaves the three output values as the caller
    // set them. Callers start frames at 0 and can so tell this case from a file that was read.
    if (format.loadFile(file.c_str()).bad()) {
        return pixels;
    }
    DcmDataset* data = format.getDataset();
    bits = samples = 0;
    // Number of Frames is absent from ordinary single-frame objects, so one frame is assumed until
    // the element is found.
    frames = 1;
    data->findAndGetUint16(DCM_BitsAllocated, bits);
    data->findAndGetUint16(DCM_SamplesPerPixel, samples);
    Sint32 count = 1;
    if (data->findAndGetSint32(DCM_NumberOfFrames, count).good()) {
        frames = count;
    }
    // The element belongs to the data set and goes with the file object at the end of this
    // function, which is why the bytes are copied into the result.
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element).good() && element) {
        // DCMTK hands out samples of more than 8 bits as words in the machine's byte order, the
        // same form in which the test images hold them, so the two can be compared byte by byte.
        if (bits > 8) {
            Uint16* words = nullptr;
            if (element->getUint16Array(words).good() && words) {
                // The element's length is in bytes. Added to a word pointer it would reach twice
                // as far as the data, hence the byte pointer.
                const unsigned char* bytes = reinterpret_cast<const unsigned char*>(words);
                pixels.assign(bytes, bytes + element->getLength());
            }
        } else {
            Uint8* bytes = nullptr;
            if (element->getUint8Array(bytes).good() && bytes) {
                pixels.assign(bytes, bytes + element->getLength());
            }
        }
    }
    return pixels;
}

// Rescale slope and intercept of an enhanced object's shared functional
// groups.
bool SharedRescale(const fs::path& file, double& slope, double& intercept)
{
    DcmFileFormat format;
    // On failure, here or at a missing element below, the result is false, and a value that was
    // not found is not one to calculate with.
    if (format.loadFile(file.c_str()).bad()) {
        return false;
    }
    DcmItem* shared = nullptr;
    DcmItem* transformation = nullptr;
    // The steps depend on their order: each lookup starts from the item that the one before it
    // found, and the chain stops at the first failure, so a null item is never followed. The items
    // stay the property of the data set.
    return format.getDataset()->findAndGetSequenceItem(DCM_SharedFunctionalGroupsSequence, shared, 0).good() &&
           shared->findAndGetSequenceItem(DCM_PixelValueTransformationSequence, transformation, 0).good() &&
           transformation->findAndGetFloat64(DCM_RescaleSlope, slope).good() &&
           transformation->findAndGetFloat64(DCM_RescaleIntercept, intercept).good();
}

// A frame's pixels row by row from the top, as a file shows them.
std::vector<unsigned char> FramePixels(const CSafePtr<CImage>& image, unsigned frame)
{
    // The frame size is in bytes, so this covers any sample size: 24 by 16 pixels give 24 bytes a
    // row in 8-bit grey and 72 in colour, and 16 by 12 pixels of 16 bits give 32.
    const unsigned rowBytes = image->frameSize / image->height;
    std::vector<unsigned char> pixels(image->frameSize);
    for (unsigned row = 0; row < image->height; ++row) {
        // Rows are read through the image's orientation instead of straight from its buffer. Two
        // images that show the same picture but store their rows differently then compare equal.
        image->ReadOrientedRow(frame, row, pixels.data() + row * rowBytes, rowBytes);
    }
    return pixels;
}

// Builds a working program around the file manager for each test: folders, database, container,
// and one patient with one study. Tests either fire the image dialog's events or call the file
// manager directly, then look at the folder "out", the collected messages and the errors.
struct ExportFixture : ::testing::Test {
    ExportFixture()
    {
        // The formats must be registered before the table of formats is connected to the settings
        // and before a file manager loads them.
        RegisterAllImageFormats();
        ConnectImageFormatTableToSettings();
        // The export types the program configures at start (a photograph
        // becomes a visible-light object, a volume CT).
        GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test holds a slash, as in
        // "EveryFilePassesTheVerifierAndKeepsItsPixels/Grey8". Left in, it would split the folder
        // name into two levels.
        std::replace(name.begin(), name.end(), '/', '_');
        // Process number and test name together keep tests that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() / ("ql_fm_export_" + std::to_string(::getpid()) + "_" + name);
        // A process number can come round again, so leftovers of an earlier run under the same
        // name are cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "scan");
        fs::create_directories(root / "out");
        fs::create_directories(root / "lists");
        auto db = std::make_unique<dbsample::CWritableLiteDatabase>();
        db->SetDatabaseFolder((root / "scan").string());
        db->StartInit();
        // Initialisation is only started by the call above. The database is handed on once it
        // reports that it is ready, because series are inserted into it without further waiting.
        dbtest::ServeUntil([&] { return db->IsInitialized(); });
        // The plain pointer has to be taken before the move, after which db is empty.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SetMDIParent(&area);
        container.SetMessageDialogs(&messages);
        // The creators must be in place before the Create calls further down. Besides making its
        // object, each one notes a plain pointer to it, since ownership passes to the container.
        container.Creators.PatientList = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto list = std::make_unique<CFakePatientList>();
            patientList = list.get();
            return std::unique_ptr<IRQPatientList>(std::move(list));
        };
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeStudies>();
            studies = s.get();
            return std::unique_ptr<IRQStudyManager>(std::move(s));
        };
        container.Creators.FileManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto manager = std::make_unique<TRQFileManager>();
            fileManager = manager.get();
            // The scripted dialog is owned by the file manager, so exportDialog is valid only as
            // long as that manager lives.
            auto dialog = std::make_unique<CScriptedExportDialog>();
            exportDialog = dialog.get();
            manager->ExportDialog = std::move(dialog);
            // Dialog, messages, list folder, progress window and warning handler are replaced
            // before the manager is handed over, so the container never sees it with the real
            // ones.
            manager->Messages = &answers;
            manager->QuickExportListFolder = (root / "lists").string() + "/";
            manager->CreateProgressWindow = [] { return std::make_unique<CServingWindow>(); };
            manager->ShowWarning = [this](const std::string& text) { warnings.push_back(text); };
            return std::unique_ptr<IRQFileManagerComponent>(std::move(manager));
        };
        container.Creators.ImageDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto d = std::make_unique<CDialog>();
            imageDialog = d.get();
            return std::unique_ptr<IRQImageDialog>(std::move(d));
        };
        // Errors reported to the container are collected here. Tests use the list to demand that
        // there were none, or exactly the ones they expect.
        container.OnError = [this](TRQComponentContainer*, TRQError& error) {
            errors.push_back(error.ErrorMessage.Message);
        };
        // The creators run inside these calls and fill the plain pointers that the code below
        // follows. The file manager and the image dialog must both exist before a test can fire an
        // export event.
        container.CreatePatientList();
        container.CreateStudyManager();
        container.CreateFormManager(&area, nullptr, nullptr);
        container.CreateFileManager();
        container.CreateImageDialog();
        fileManager->LoadSettings();

        patient = dbsample::MakePatient("Anna", "Export", "P-17", "1980-02-03", "F");
        // Patient, study and series are inserted from the top down, because each refers to the one
        // above it: the study is made from the patient's GUID, and AddSeries later needs the
        // study.
        database->InsertPatient(patient);
        study = CSafePtr<CStudy>(new CStudy(patient->GetGuid()));
        database->InsertStudy(study, patient);
        patientList->AddPatient(patient, true);
        // The image dialog's export event carries a patient and a series but no study. The fake
        // study manager therefore holds the study under its GUID and names it as the active one.
        studies->Held[study->GetGuid().GetString()] = study;
        studies->ActiveGuid = study->GetGuid().GetString();
    }
    ~ExportFixture() override { fs::remove_all(root); }

    // Makes a series of the given images under the fixture's study and stores it in the database.
    // The images take their places in the order of the list, so list index 1 is image 1 of the
    // series.
    CSafePtr<CImageSeries> AddSeries(TRQImageType modality, const std::vector<CSafePtr<CImage>>& images)
    {
        dbsample::ExportSeries made = dbsample::MakeExportSeries(modality, images, "2024-03-05");
        for (const auto& image : images) {
            made.Series->AddImage(image);
        }
        database->InsertSeries(made.Series, study);
        return made.Series;
    }
    IRQImageDialogExports* Exports() { return dynamic_cast<IRQImageDialogExports*>(imageDialog); }
    // Lists the entries of one folder, without going into subfolders. The order of a directory
    // iterator is unspecified, so the paths are sorted; numbered names such as "vol_001.dcm" and
    // "vol_002.dcm" then come in export order. Anything left over, a temporary file for instance,
    // shows up in the list too.
    std::vector<fs::path> Written(const fs::path& folder) const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // Both the exact text and the type must match, so the same words shown as a warning would not
    // count as success.
    bool SuccessShown() const
    {
        for (const auto& [text, type] : messages.Messages) {
            if (text == "Image was exported successfully." && type == rqmtInformation) {
                return true;
            }
        }
        return false;
    }

    fs::path root;
    // The container is given pointers to the caption area and the messages, and its file manager
    // one to the answers. Members are destroyed in reverse order, so these three must stay
    // declared before the container to outlive it.
    CCaptionArea area;
    CFakeMessages messages;
    CExportAnswers answers;
    TRQComponentContainer container;
    // These pointers own nothing. Their objects belong to the container or, for the export dialog,
    // to the file manager inside it.
    dbsample::CWritableLiteDatabase* database = nullptr;
    CFakePatientList* patientList = nullptr;
    CFakeStudies* studies = nullptr;
    TRQFileManager* fileManager = nullptr;
    CScriptedExportDialog* exportDialog = nullptr;
    CDialog* imageDialog = nullptr;
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The user picks a folder and base name in the DICOM export dialog.
CScriptedExportDialog::Answer Target(const fs::path& folder, const std::string& name,
                                     std::function<void(TRQExportParams&)> more = {})
{
    CScriptedExportDialog::Answer answer;
    // The change runs later, inside Execute, so folder, name and the extra step are captured by
    // value. The extra step comes last and can therefore override the target set here.
    answer.Change = [folder, name, more](TRQExportParams& params) {
        // Folder, name and extension are separate fields and the folder ends in a slash: "out/",
        // "one" and ".dcm" lead to "out/one.dcm".
        params.Folder = folder.string() + "/";
        params.FileName = name;
        params.Extension = ".dcm";
        if (more) {
            more(params);
        }
    };
    return answer;
}


// ---------------------------------------------------------------- DICOM series

struct DicomCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char* Name;
    TRQImageType Modality;
    int Bits;      // 0: colour
    // More than one frame makes the series a single multi-frame volume; with one frame the test
    // builds two images.
    int Frames;
    // Position in the list of export types offered for volumes: 0 gives one enhanced CT object for
    // the whole volume, 1 a CT object for each frame.
    int TypeIndex; // chosen export type (volumes)
    // The number of files that must be written. A volume of 4 frames gives 1 file as enhanced CT
    // and 4 as CT.
    std::size_t Files;
    // Whether the stored samples are the image's own (else only their count
    // is checked: the enhanced CT object stores them scaled, with a rescale
    // in its functional groups).
    bool SamePixels;
};

class DicomSeriesExport : public ExportFixture, public ::testing::WithParamInterface<DicomCase> {};

// Exports a series through the image dialog's event and checks each written file from three sides:
// the verifier finds no errors, the DICOM tools can dump and render it, and its pixels, read
// independently through DCMTK, match the source images.
TEST_P(DicomSeriesExport, EveryFilePassesTheVerifierAndKeepsItsPixels)
{
    const DicomCase c = GetParam();
    std::vector<CSafePtr<CImage>> images;
    if (c.Bits == 0) {
        images = {Colour(24, 16, 1), Colour(24, 16, 2)};
    } else if (c.Frames > 1) {
        images = {Grey(16, 12, c.Bits, c.Frames, 3, c.Modality)};
    } else {
        // The two images differ in their seed, so files written in the wrong order, or the same
        // image written twice, would fail the comparison.
        images = {Grey(24, 16, c.Bits, 1, 1, c.Modality), Grey(24, 16, c.Bits, 1, 2, c.Modality)};
    }
    // The expected pixels are taken before the export. Were they read afterwards, an export that
    // altered the images themselves could go unnoticed.
    std::vector<std::vector<unsigned char>> expected;
    for (const auto& image : images) {
        for (unsigned f = 0; f < image->frameCount; ++f) {
            expected.push_back(FramePixels(image, f));
            if (c.Bits == 0) {
                // The image holds its colour samples blue first; DICOM RGB.
                for (std::size_t p = 0; p + 2 < expected.back().size(); p += 3) {
                    // Exchanging the outer two samples turns a pixel held as 7, 20, 33 into 33,
                    // 20, 7; the middle one, green, stays where it is.
                    std::swap(expected.back()[p], expected.back()[p + 2]);
                }
            }
        }
    }
    CSafePtr<CImageSeries> series = AddSeries(c.Modality, images);
    exportDialog->Answers = {Target(root / "out", "series", [c](TRQExportParams& p) { p.DicomExportTypeIndex = c.TypeIndex; })};

    ASSERT_NE(Exports(), nullptr);
    ASSERT_TRUE(Exports()->OnExport);
    // The event returns nothing, so its outcome can be seen only in the collected errors, the
    // success message and the folder.
    Exports()->OnExport(imageDialog, patient, series);

    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_TRUE(SuccessShown());
    // One showing for the whole series: the user is asked once, not for each image.
    ASSERT_EQ(exportDialog->Shown.size(), 1u);
    EXPECT_EQ(exportDialog->Shown[0].Kind, 4);
    const std::vector<fs::path> files = Written(root / "out");
    ASSERT_EQ(files.size(), c.Files);
    // The pixels of all files in order, frame by frame.
    std::vector<std::vector<unsigned char>> read;
    for (const fs::path& file : files) {
        EXPECT_EQ(VerifierErrors(file), std::vector<std::string>()) << file;
        std::string output;
        int exitCode = -1;
        EXPECT_TRUE(testprocess::RunProgram({"dcmdump", file.string()}, output, exitCode) && exitCode == 0) << output;
        // Rendering needs consistent image attributes, not just a readable structure, so it
        // catches mistakes that a dump would pass. The picture goes to the root folder, outside
        // the export folder.
        EXPECT_TRUE(testprocess::RunProgram({"dcm2pnm", file.string(), (root / "x.pnm").string()}, output, exitCode) &&
                    exitCode == 0)
            << file << ": " << output;
        unsigned short bits = 0, samples = 0;
        long frames = 0;
        const std::vector<unsigned char> pixels = DicomPixels(file, bits, samples, frames);
        // An unreadable file leaves frames at 0, and the next line divides by it.
        ASSERT_GT(frames, 0);
        const std::size_t frameBytes = pixels.size() / static_cast<std::size_t>(frames);
        for (long f = 0; f < frames; ++f) {
            // Cuts the file's pixel data into frames. The enhanced CT case has 4 frames of 384
            // bytes (16 by 12 samples of 2 bytes), so frame 1 covers bytes 384 to 767.
            read.emplace_back(pixels.begin() + f * frameBytes, pixels.begin() + (f + 1) * frameBytes);
        }
    }
    // The loops below walk both lists with one index, so their lengths must agree before they
    // start.
    ASSERT_EQ(read.size(), expected.size());
    if (!c.SamePixels) {
        // The stored samples with the rescale of the functional groups give
        // the image's own values back.
        double slope = 0, intercept = 0;
        // Reading the first file is enough, because the one case that takes this branch writes a
        // single file. The calculation below makes no sense without both values, hence the
        // assertion.
        ASSERT_TRUE(SharedRescale(files.front(), slope, intercept));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto* original = reinterpret_cast<const std::uint16_t*>(expected[i].data());
            const auto* stored = reinterpret_cast<const std::uint16_t*>(read[i].data());
            for (std::size_t p = 0; p < expected[i].size() / 2; ++p) {
                // The originals are whole numbers, so a result within half a unit still points at
                // the right one after rounding. This is the loss that storing scaled samples may
                // cause.
                ASSERT_NEAR(stored[p] * slope + intercept, original[p], 0.5) << "frame " << i << " sample " << p;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Pixel data is padded to an even length.
        ASSERT_GE(read[i].size(), expected[i].size());
        // Cuts off padding so that the vectors can be compared whole. The size check before it
        // matters: resizing a frame that is too short would fill it up with zeros.
        read[i].resize(expected[i].size());
        EXPECT_EQ(read[i], expected[i]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DicomSeriesExport,
    ::testing::Values(DicomCase{"Grey8", rqitIntra, 8, 1, 0, 2, true},
                      DicomCase{"Grey16", rqitPanorama, 16, 1, 0, 2, true},
                      DicomCase{"Colour", rqitPhoto, 0, 1, 0, 2, true},
                      DicomCase{"VolumeAsEnhancedCT", rqitCBCTVolume, 16, 4, 0, 1, false},
                      DicomCase{"VolumeAsCT", rqitCBCTVolume, 16, 4, 1, 4, true}),
    [](const ::testing::TestParamInfo<DicomCase>& info) { return std::string(info.param.Name); });

// A name gets a number only where it would not be unique otherwise. One image with one object
// becomes "one.dcm"; the three CT objects of a volume get "_001" to "_003".
TEST_F(ExportFixture, DicomExportNamesTheFilesByImageAndObject)
{
    CSafePtr<CImageSeries> single = AddSeries(rqitIntra, {Grey(8, 8, 8, 1, 1, rqitIntra)});
    exportDialog->Answers = {Target(root / "out", "one")};
    ASSERT_TRUE(fileManager->DICOMExport(patient, study, single));
    EXPECT_EQ(Written(root / "out"), std::vector<fs::path>{root / "out" / "one.dcm"});

    // The folder is emptied so that the next listing holds the volume's files alone.
    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    CSafePtr<CImageSeries> volume = AddSeries(rqitCBCTVolume, {Grey(8, 8, 16, 3, 1, rqitCBCTVolume)});
    exportDialog->Answers = {Target(root / "out", "vol", [](TRQExportParams& p) { p.DicomExportTypeIndex = 1; })};
    ASSERT_TRUE(fileManager->DICOMExport(patient, study, volume));
    EXPECT_EQ(Written(root / "out"), (std::vector<fs::path>{root / "out" / "vol_001.dcm", root / "out" / "vol_002.dcm",
                                                            root / "out" / "vol_003.dcm"}));
    // The choice is remembered for the next volume.
    EXPECT_EQ(fileManager->Default3DDcmModality, "CT");
    // Without an answer the dialog is cancelled, so this export returns false; the type remembered
    // from the export before must survive that.
    exportDialog->Answers = {};
    EXPECT_FALSE(fileManager->DICOMExport(patient, study, volume));
    ASSERT_FALSE(exportDialog->Shown.empty());
    // The dialog offered the two volume types with "CT" chosen (the
    // record was cleared after the dialog; the file manager keeps it).
    EXPECT_EQ(fileManager->Default3DDcmModality, "CT");
}

// Cancelling must write no file, show no success message and end the busy state.
TEST_F(ExportFixture, DicomExportCancelledWritesNothingAndLeavesTheBusyStateOff)
{
    CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {Grey(8, 8, 8, 1, 1, rqitIntra)});
    int busyStarts = 0, busyEnds = 0;
    fileManager->Events().OnBusyStart = [&](IRQFileManagerComponent*) { ++busyStarts; };
    fileManager->Events().OnBusyEnd = [&](IRQFileManagerComponent*) { ++busyEnds; };
    exportDialog->Answers = {CScriptedExportDialog::Answer{false, "", 0, {}}};
    Exports()->OnExport(imageDialog, patient, series);
    EXPECT_TRUE(Written(root / "out").empty());
    EXPECT_FALSE(fileManager->Busy);
    // The test asks for balance, not for a certain count: whether or not the busy state is entered
    // before the dialog opens, each start needs its end.
    EXPECT_EQ(busyStarts, busyEnds);
    EXPECT_FALSE(SuccessShown());
}

// Covers a series with an empty place in the middle: the place stays in the prepared list but gets
// no file, no number and no progress step.
TEST_F(ExportFixture, APlaceholderSlotIsSkippedAndTakesNoName)
{
    CSafePtr<CImage> placeholder = Grey(8, 8, 8, 1, 9, rqitIntra);
    SetNonExistingImage(placeholder->info, true);
    CSafePtr<CImageSeries> series =
        AddSeries(rqitIntra, {Grey(8, 8, 8, 1, 1, rqitIntra), placeholder, Grey(8, 8, 8, 1, 2, rqitIntra)});
    std::vector<TImagePtr> prepared;
    ASSERT_TRUE(fileManager->PrepareSeriesExportImages(prepared, series));
    // The list keeps a null entry for the placeholder, so its indexes still match those of the
    // series.
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(prepared[1].Get(), nullptr);
    // The series keeps its own images: the export works on copies.
    EXPECT_NE(prepared[0].Get(), series->GetImage(0).Get());

    // Collects the percentages in order, which checks both the number of steps and that progress
    // never runs backwards.
    std::vector<int> percents;
    fileManager->Events().OnProgress = [&](IRQFileManagerComponent*, int percent) { percents.push_back(percent); };
    exportDialog->Answers = {Target(root / "out", "fms")};
    ASSERT_TRUE(fileManager->DICOMExport(patient, study, series));
    EXPECT_EQ(Written(root / "out"),
              (std::vector<fs::path>{root / "out" / "fms_001.dcm", root / "out" / "fms_002.dcm"}));
    // Two images of one object each: four steps; the empty slot adds none.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(ExportFixture, DicomFileNamesFollowImagesAndObjects)
{
    // One row gives the images by their frame counts, the kind and type of the export, and the
    // names expected. An image number appears with two or more real images, an object number when
    // an image gives several objects, and with both the image number comes first: "a_001_002" is
    // object 2 of image 1.
    struct Row {
        std::vector<int> Frames;  // per image; 0: an empty slot
        int Kind;
        int TypeIndex;
        std::vector<std::string> Names;
    };
    const std::vector<Row> rows = {
        {{1}, rqekDicomSeries, 0, {"/t/a.dcm"}},
        {{3}, rqekDicomSeries, 1, {"/t/a_001.dcm", "/t/a_002.dcm", "/t/a_003.dcm"}},
        {{3}, rqekDicomSeries, 0, {"/t/a.dcm"}},
        {{1, 1}, rqekDicomSeries, 0, {"/t/a_001.dcm", "/t/a_002.dcm"}},
        {{2, 2}, rqekDicomSeries, 1, {"/t/a_001_001.dcm", "/t/a_001_002.dcm", "/t/a_002_001.dcm", "/t/a_002_002.dcm"}},
        {{1, 0, 1}, rqekDicomSeries, 0, {"/t/a_001.dcm", "/t/a_002.dcm"}},
        {{1}, rqekImageStack, 0, {}},
    };
    for (const Row& row : rows) {
        TDicomExportInfo info;
        for (int frames : row.Frames) {
            // A frame count of 0 becomes an empty pointer, the form an empty slot has in the
            // prepared list.
            info.Images.push_back(frames ? Grey(4, 4, 16, static_cast<unsigned>(frames), 1, rqitCBCTVolume)
                                         : CSafePtr<CImage>());
        }
        TRQExportParams params;
        params.Kind = static_cast<std::uint8_t>(row.Kind);
        params.DicomExport = true;
        params.DicomExportTypes = {"Enhanced CT", "CT"};
        params.DicomExportTypeIndex = row.TypeIndex;
        // Only names are computed here and nothing is written, so this folder need not exist.
        params.Folder = "/t/";
        params.FileName = "a";
        params.FileFormat = 9;
        // The record only points to the list of images, which must live until the names have been
        // made.
        params.ExportInfo = &info;
        // The old entry shows that the list is replaced, not added to. This matters most for the
        // last row, where a kind other than a DICOM series has to give an empty list.
        std::vector<std::string> names{"stale"};
        fileManager->GetDicomExportFileNames(names, params);
        EXPECT_EQ(names, row.Names) << row.Frames.size() << " images, kind " << row.Kind;
    }
}

// ---------------------------------------------------------------- stack export of the image dialog

TEST_F(ExportFixture, StackExportTakesItsTargetAndWritesCopiesOfTheLayers)
{
    // The test follows the two calls the dialog makes: first it asks for the target and gets the
    // user's choice back in params, then it hands over a layer to be written under a file name it
    // has formed itself.
    CSafePtr<CImage> layer = Grey(10, 6, 8, 1, 4, rqitPanorama);
    CSafePtr<CImageSeries> series = AddSeries(rqitPanorama, {layer});
    const std::string xmlBefore = layer->info->GetXml();
    TRQExportParams params;
    params.Kind = rqekImageStack;
    params.Title = "Multilayer stack export";
    params.ImageDescriptors = {MakeImageFormatDescriptor(layer)};
    params.FileName = "stack";
    CScriptedExportDialog::Answer answer;
    answer.Change = [this](TRQExportParams& p) {
        p.Folder = (root / "out").string() + "/";
        p.Extension = ".png";
    };
    exportDialog->Answers = {answer};
    // The handler answers through this reference, so it starts as false and must be set by the
    // confirmed dialog.
    bool confirmed = false;
    ASSERT_TRUE(Exports()->OnGetExportParameters);
    Exports()->OnGetExportParameters(imageDialog, params, confirmed);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(exportDialog->Shown[0].Kind, 3);
    EXPECT_EQ(params.Folder, (root / "out").string() + "/");
    EXPECT_EQ(params.FileFormat, 4);  // the PNG entry, the default format's
    // The dialog's entries never include the native format or DICOM.
    EXPECT_EQ(exportDialog->Shown[0].Filter.find("*.dcm"), std::string::npos);
    EXPECT_EQ(exportDialog->Shown[0].Filter.find("*.d32"), std::string::npos);

    // The layer as the dialog prepares it: with the stack's index, whose
    // current series the file manager fills.
    CSafePtr<CImage> prepared = layer->Clone();
    SetExportedCurrentSeries(prepared->info, CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series")));
    // Taken after the index was added, because this state is what the caller must find unchanged
    // after the export.
    const std::string preparedXml = prepared->info->GetXml();
    bool exported = false;
    const std::string file = (root / "out" / "stack_001.png").string();
    Exports()->OnExportSingleImage(imageDialog, patient, series, prepared, file, params, exported);
    ASSERT_TRUE(exported);
    // PNG keeps samples without loss, so the picture read back can be compared exactly.
    CSafePtr<CImage> back = CImageFormatContainer().Load(file.c_str(), true);
    ASSERT_TRUE(back.Get());
    EXPECT_EQ(FramePixels(back, 0), FramePixels(layer, 0));
    // The prepared image's series node was left empty, so the series GUID in the file shows that
    // it was filled in during the export, on a copy.
    EXPECT_NE(back->info->GetXml().find(GetSeriesGuid(series->GetInfo())), std::string::npos);
    // Neither the layer nor the caller's prepared image changed.
    EXPECT_EQ(layer->info->GetXml(), xmlBefore);
    EXPECT_EQ(prepared->info->GetXml(), preparedXml);
}

// The events are called directly here, so they must have handlers even in a container that has no
// file manager; those handlers have to refuse the export.
TEST_F(ExportFixture, WithoutAFileManagerTheImageDialogExportsNothing)
{
    TRQComponentContainer bare;
    CDialog* dialog = nullptr;
    bare.Creators.ImageDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto d = std::make_unique<CDialog>();
        dialog = d.get();
        return std::unique_ptr<IRQImageDialog>(std::move(d));
    };
    bare.CreateImageDialog();
    TRQExportParams params;
    // Both flags start as true, so a handler that simply returned without setting them would fail
    // the checks.
    bool confirmed = true, exported = true;
    dialog->OnGetExportParameters(dialog, params, confirmed);
    dialog->OnExportSingleImage(dialog, patient, CSafePtr<CImageSeries>(), Grey(4, 4, 8, 1, 1, rqitIntra),
                                (root / "out" / "x.png").string(), params, exported);
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(exported);
    EXPECT_TRUE(Written(root / "out").empty());
}

// ---------------------------------------------------------------- save-as of one image

TEST_F(ExportFixture, SaveAsChecksTheNameAndBurnsTheBandIntoTheCopyOnly)
{
    // Takes a save-as through three showings of the dialog: a wrong extension, a missing folder
    // the user declines to create, and the same folder accepted. Only the third writes, and the
    // text band ends up in the file alone.
    CSafePtr<CImage> image = Grey(40, 20, 8, 1, 5, rqitIntra);
    CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {image});
    fileManager->ExportInfoOptions.export_patient_data_enabled = true;
    fileManager->TextRenderer = [](const std::string&, int width, int) {
        // The band is as wide as the picture and 4 rows high, which turns the 20 rows into 24 in
        // the file.
        CSafePtr<CImage> band(new CImage(static_cast<unsigned>(width), 4, 8, 1, CImage::TypeGrey));
        std::memset(band->GetFrameBuffer(0), 0, band->frameSize);
        band->GetFrameBuffer(0)[0] = 255;
        return band;
    };
    // The patient is set for the length of the export and released right after it.
    fileManager->SetPatient(patient);
    const fs::path base = root / "out" / "new" / "deeper" / "pic";
    // This name's folder is missing too, yet the first message is about the extension, which shows
    // that the extension is checked first.
    CScriptedExportDialog::Answer wrongExtension{true, base.string() + ".jpg", 0, {}};
    CScriptedExportDialog::Answer missingFolder{true, base.string(), 0, {}};
    exportDialog->Answers = {wrongExtension, missingFolder, missingFolder};
    answers.Yes = false;  // the first folder question is declined
    IRQFileManager* files = container.GetFormManager()->Exports.FileManager;
    ASSERT_EQ(files, static_cast<IRQFileManager*>(fileManager));
    bool written = false;
    // The second folder question is answered Yes.
    fileManager->Messages = nullptr;
    struct CSequence : IRQFileManagerMessages {
        int ShowMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
        {
            Texts.push_back(text);
            // The text is added before the count is looked at, so messages one and two get No and
            // the third gets Yes.
            return Texts.size() >= 3 ? mrYes : mrNo;
        }
        std::vector<std::string> Texts;
    } sequence;
    fileManager->Messages = &sequence;
    written = files->ExportWithDialog(0, image, series, study, patient);
    fileManager->ReleasePatient();
    ASSERT_TRUE(written);
    ASSERT_EQ(sequence.Texts.size(), 3u);
    EXPECT_EQ(sequence.Texts[0], "Incorrect file extension.");
    EXPECT_NE(sequence.Texts[1].find("doesn't exist"), std::string::npos);
    EXPECT_EQ(exportDialog->Shown.size(), 3u);
    EXPECT_EQ(exportDialog->Shown[0].Kind, 5);
    // The proposal of the first showing comes from the patient and the image's information, before
    // the user has typed anything.
    EXPECT_EQ(exportDialog->Shown[0].FileName, MakeExportFileName(patient, image->info, false));
    const fs::path file = base.string() + ".png";
    ASSERT_TRUE(fs::exists(file));
    CSafePtr<CImage> back = CImageFormatContainer().Load(file.c_str(), true);
    ASSERT_TRUE(back.Get());
    EXPECT_EQ(back->width, 40u);
    EXPECT_EQ(back->height, 24u);  // the band's four rows below the picture
    EXPECT_EQ(image->height, 20u);  // the displayed image keeps its size
    // The record of exported images belongs to the written copy; the displayed image's information
    // must not gain one.
    EXPECT_EQ(image->info->GetChild("exported_images").Get(), nullptr);
    EXPECT_EQ(fileManager->DefaultFormat, ".png");
}

// The request is for DICOM, so the file must be a DICOM object even when the user switches to the
// first filter entry. The typed name with its capital extension is used as it stands, without a
// second ".dcm".
TEST_F(ExportFixture, DicomSaveAsWritesDicomAlsoUnderTheAllFilesEntry)
{
    CSafePtr<CImage> image = Grey(16, 16, 8, 1, 6, rqitIntra);
    CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {image});
    fileManager->DefaultDcmFormat = ".dcm";
    exportDialog->Answers = {CScriptedExportDialog::Answer{true, (root / "out" / "SAVED.DCM").string(), 1, {}}};
    ASSERT_TRUE(fileManager->ExportWithDialog(rqeoDicom, image, series, study, patient));
    ASSERT_EQ(exportDialog->Shown.size(), 1u);
    EXPECT_EQ(exportDialog->Shown[0].FilterIndex, 2);  // opened on the DICOM entry
    EXPECT_EQ(exportDialog->Shown[0].Kind, 0);
    const fs::path file = root / "out" / "SAVED.DCM";
    EXPECT_EQ(VerifierErrors(file), std::vector<std::string>());
    unsigned short bits = 0, samples = 0;
    long frames = 0;
    std::vector<unsigned char> pixels = DicomPixels(file, bits, samples, frames);
    EXPECT_EQ(frames, 1);
    ASSERT_GE(pixels.size(), image->frameSize);
    pixels.resize(image->frameSize);
    EXPECT_EQ(pixels, FramePixels(image, 0));
    EXPECT_EQ(fileManager->DefaultDcmFormat, ".dcm");
}

// ---------------------------------------------------------------- quick export

struct QuickFixture : ExportFixture {
    QuickFixture()
    {
        // Replaces the handlers that the container bound, so these tests need no real form: there
        // are always two pictures, "a" and "b".
        fileManager->Events().OnGetQuickExportFileNames = [](IRQFileManagerComponent*, void*,
                                                             std::vector<std::string>& names) { names = {"a", "b"}; };
        fileManager->Events().OnGetQuickExportImage = [this](IRQFileManagerComponent*, void*, const std::string& name,
                                                             int kind, TImagePtr& image) {
            kinds.push_back(kind);
            // Picture "a" is the same object each time, which lets a test check that exporting
            // leaves it unchanged; "b" is made afresh on each request.
            image = name == "a" ? pictureA : Grey(12, 8, 8, 1, 2, rqitIntra);
            if (kind == 2) {
                // The form hands over its picture as a DICOM image.
                std::vector<TImagePtr> made;
                TDcmCreateImageFlags flags = 0;
                CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {image});
                GetDefaultDcmDataUtils()->CreateDicomImages(made, 0, image, series, study.Get(), patient.Get(), flags);
                // If no DICOM object could be made, a null picture is handed back, which stands
                // for a picture that is not available.
                image = made.empty() ? TImagePtr() : made.front();
            }
        };
        // The handler above reads this member when it is called, not when it is set, so filling it
        // afterwards is fine as long as no export has run.
        pictureA = Grey(12, 8, 8, 1, 1, rqitIntra);
    }
    // Sends the quick export options through the container, the way a change in the options dialog
    // arrives. In these tests type 1 gives PNG files and type 2 DICOM; 4 and 9 are the format
    // codes of PNG and DICOM; autoDelete is 0 for never, 1 for patient close, 2 for program close
    // and 3 for program start.
    void Configure(bool patientFolder, unsigned char type, unsigned char autoDelete)
    {
        TRQOptionsSnapshot options;
        options.QuickExportPath = (root / "quick").string() + "/";
        options.QuickExportSettings = {static_cast<unsigned char>(patientFolder), type, 4, 9, autoDelete};
        container.RQOptionsDialogSettingsChanged(options);
    }
    bool QuickExportActiveForm()
    {
        IRQFileManagerActions* actions = container.Components.Routines.FileManager;
        actions->SetPatient(patient);
        // The caption area serves merely as a non-null handle for a form. The handlers of this
        // fixture ignore that argument, and it must not be used as a real form.
        const bool result = actions->QuickExport({reinterpret_cast<IRQDocumentForm*>(&area)}, false);
        actions->ReleasePatient();
        return result;
    }
    std::vector<fs::path> AllFiles(const fs::path& folder) const
    {
        std::vector<fs::path> files;
        // The quick export folder may not exist, and iterating over a missing folder would throw;
        // it counts as empty here.
        if (fs::exists(folder)) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                // Folders are passed over, so an empty result says that no files remain but
                // nothing about empty patient folders. The order is unspecified, which is why
                // callers check counts or treat the files alike.
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        }
        return files;
    }
    CSafePtr<CImage> pictureA;
    std::vector<int> kinds;
};

// Two exports of the same form must give four separate files in a single patient folder that is
// recorded once, and closing the patient must then delete them.
TEST_F(QuickFixture, PatientFolderIsRecordedOnceAndItsFilesGoWhenThePatientCloses)
{
    Configure(true, 1, 1);
    // The information band goes under every quick-exported picture.
    fileManager->SetExportFlags({true, true, true, true, true, true});
    fileManager->TextRenderer = [](const std::string&, int width, int) {
        CSafePtr<CImage> band(new CImage(static_cast<unsigned>(width), 3, 8, 1, CImage::TypeGrey));
        std::memset(band->GetFrameBuffer(0), 0, band->frameSize);
        band->GetFrameBuffer(0)[1] = 255;
        return band;
    };
    ASSERT_TRUE(QuickExportActiveForm());
    // The second export proposes the same two names again; the count of four files shows that it
    // does not overwrite the first.
    ASSERT_TRUE(QuickExportActiveForm());
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 1, 1}));
    const std::vector<fs::path> files = AllFiles(root / "quick");
    ASSERT_EQ(files.size(), 4u);
    // Any of the files will do to find the patient folder, as the loop checks that they share it.
    const fs::path folder = files.front().parent_path();
    for (const fs::path& file : files) {
        EXPECT_EQ(file.parent_path(), folder);
        EXPECT_EQ(file.extension(), ".png");
    }
    EXPECT_EQ(folder.parent_path(), root / "quick");
    EXPECT_EQ(fileManager->QuickExportFiles.GetCreatedFolders().size(), 1u);
    EXPECT_EQ(fileManager->QuickExportFiles.GetFiles().size(), 4u);
    EXPECT_EQ(fileManager->QuickExportFolders.GetFolders().size(), 1u);
    // The written pictures carry the band; the picture handed over is not
    // changed.
    for (const fs::path& file : files) {
        // Eight picture rows plus the three of the band give 11.
        EXPECT_EQ(CImageFormatContainer().Load(file.c_str(), true)->height, 11u) << file;
    }
    EXPECT_EQ(pictureA->height, 8u);

    // The patient list's deactivation cleans up under the rule "patient close".
    container.RQPatientListPatientDeactivated(patient);
    EXPECT_TRUE(AllFiles(root / "quick").empty());
    EXPECT_TRUE(fileManager->QuickExportFiles.GetFiles().empty());
}

// Under rule 0 the files are not recorded at all, so nothing can delete them later: both are still
// there after the patient has closed. Without the patient folder they lie directly in the quick
// export folder.
TEST_F(QuickFixture, DicomTypeUsesTheDicomFormatAndRuleNeverKeepsNoList)
{
    Configure(false, 2, 0);
    ASSERT_TRUE(QuickExportActiveForm()) << (warnings.empty() ? std::string() : warnings.front());
    EXPECT_EQ(kinds, (std::vector<int>{2, 2}));
    const std::vector<fs::path> files = AllFiles(root / "quick");
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        EXPECT_EQ(file.parent_path(), root / "quick");
        EXPECT_EQ(file.extension(), ".dcm");
    }
    EXPECT_TRUE(fileManager->QuickExportFiles.GetFiles().empty());
    container.RQPatientListPatientDeactivated(patient);
    EXPECT_EQ(AllFiles(root / "quick").size(), 2u);
}

// A file manager of the same list folder and root, as the next program run
// makes it.
std::unique_ptr<TRQFileManager> NextRun(const fs::path& root, unsigned char rule)
{
    auto next = std::make_unique<TRQFileManager>();
    next->QuickExportListFolder = (root / "lists").string() + "/";
    TRQFileManagerQuickExport values;
    values.Folder = (root / "quick").string() + "/";
    values.AutoDelete = rule;
    // Folder and rule must be set before the settings are loaded, because loading is the moment at
    // which the program start rule deletes.
    next->SetQuickExport(values);
    next->LoadSettings();
    return next;
}

// Rule 2 must leave the files alone when the patient closes and when the next manager loads its
// lists, and delete them when that manager is destroyed.
TEST_F(QuickFixture, RuleProgramCloseDeletesWhenTheFileManagerGoes)
{
    Configure(true, 0, 2);
    ASSERT_TRUE(QuickExportActiveForm());
    ASSERT_EQ(AllFiles(root / "quick").size(), 2u);
    container.RQPatientListPatientDeactivated(patient);
    EXPECT_EQ(AllFiles(root / "quick").size(), 2u);
    // A file outside the quick-export root that a tampered list names stays.
    fs::create_directories(root / "keep");
    std::ofstream(root / "keep" / "mine.txt") << "x";
    fileManager->QuickExportFiles.AddFile((root / "keep" / "mine.txt").string());

    // This manager has exported nothing itself. It knows the files only from the list folder, so
    // the first manager must have stored its lists there already.
    std::unique_ptr<TRQFileManager> closing = NextRun(root, 2);
    EXPECT_EQ(AllFiles(root / "quick").size(), 2u);  // loading does not delete under this rule
    // Destroying the manager is what stands for the program's end.
    closing.reset();
    EXPECT_TRUE(AllFiles(root / "quick").empty());
    EXPECT_TRUE(fs::exists(root / "keep" / "mine.txt"));
}

// Rule 3 acts while the settings are loaded. A manager with rule 1 comes and goes first to show
// that the stored lists alone trigger nothing.
TEST_F(QuickFixture, RuleProgramStartDeletesWhenTheNextFileManagerLoadsItsSettings)
{
    Configure(false, 0, 3);
    ASSERT_TRUE(QuickExportActiveForm());
    ASSERT_EQ(AllFiles(root / "quick").size(), 2u);
    // Another rule neither at loading nor at the end.
    NextRun(root, 1).reset();
    EXPECT_EQ(AllFiles(root / "quick").size(), 2u);
    std::unique_ptr<TRQFileManager> start = NextRun(root, 3);
    // The new manager is still alive at this point, so the files went during loading and not in
    // its destructor.
    EXPECT_TRUE(AllFiles(root / "quick").empty());
}

// A volume of three frames needs three names but gets one. The first object is written and stays,
// the export returns false with one error, and the series change is still reported once.
TEST_F(ExportFixture, FewerNamesThanDicomObjectsIsAFailedExport)
{
    CSafePtr<CImageSeries> volume = AddSeries(rqitCBCTVolume, {Grey(8, 8, 16, 3, 1, rqitCBCTVolume)});
    int dataChanges = 0;
    fileManager->Events().OnSeriesDataChange = [&](IRQFileManagerComponent*, TSeriesPtr) { ++dataChanges; };
    // The dialog leaves a name event that names only the first slice.
    exportDialog->Answers = {Target(root / "out", "vol", [this](TRQExportParams& p) {
        p.DicomExportTypeIndex = 1;
        // A name event set in the record takes the place of the usual numbering, so "vol" never
        // appears among the files.
        p.OnGetFileNames = [this](const TRQExportParams&, std::vector<std::string>& names) {
            names = {(root / "out" / "only.dcm").string()};
        };
    })};
    EXPECT_FALSE(fileManager->DICOMExport(patient, study, volume));
    EXPECT_EQ(Written(root / "out"), std::vector<fs::path>{root / "out" / "only.dcm"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Export failed. Not every DICOM image could be given a file name.");
    EXPECT_EQ(dataChanges, 1);
    EXPECT_FALSE(fileManager->Busy);
}

// A code that stands for one format decides by itself, whatever the name says: code 4 writes PNG
// into "by_code.bin". Codes 0 and 6 stand for no single format and leave the choice to the
// extension.
TEST_F(ExportFixture, ExportChoosesTheFormatByCodeOrByTheExtension)
{
    CSafePtr<CImage> image = Grey(8, 6, 8, 1, 3, rqitIntra);
    CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {image});
    struct Row {
        int FormatCode;
        const char* Name;
        std::string Magic;
    };
    const std::vector<Row> rows = {
        {4, "by_code.bin", std::string("\x89PNG", 4)},
        {6, "by_extension.png", std::string("\x89PNG", 4)},  // the combined entry is no single format
        {0, "all_files.png", std::string("\x89PNG", 4)},
        {3, "jpeg.bin", std::string("\xFF\xD8", 2)},
    };
    for (const Row& row : rows) {
        TRQExportParams params;
        params.FileFormat = static_cast<std::uint8_t>(row.FormatCode);
        const fs::path file = root / "out" / row.Name;
        ASSERT_TRUE(fileManager->Export(file.string(), params, patient, study, series, image)) << row.Name;
        std::ifstream in(file, std::ios::binary);
        // The buffer starts as zeros of the signature's length, so a file shorter than that fails
        // the comparison.
        std::string head(row.Magic.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, row.Magic) << row.Name;
    }
    // A DICOM export of the same image through the same routine.
    TRQExportParams dicom;
    dicom.DicomExport = true;
    dicom.FileFormat = 9;
    ASSERT_TRUE(fileManager->Export((root / "out" / "one.dcm").string(), dicom, patient, study, series, image));
    EXPECT_EQ(VerifierErrors(root / "out" / "one.dcm"), std::vector<std::string>());
}

// Covers what happens to the typed name: without an extension it gets the one of the chosen entry,
// and with the name of an existing file the user is asked first.
TEST_F(ExportFixture, SaveAsGivesANameWithoutExtensionTheEntrysAndAsksBeforeReplacing)
{
    CSafePtr<CImage> image = Grey(8, 6, 8, 1, 3, rqitIntra);
    CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {image});
    fileManager->DefaultFormat = ".png";
    fileManager->LoadSettings();  // the all-files format follows the default format
    EXPECT_EQ(fileManager->AllFilesFormatCode, 4);
    const fs::path file = root / "out" / "noextension";
    // Entry 1 of an ordinary save-as is the native format; the all-files
    // entry is not offered there, so the name goes through the PNG entry.
    exportDialog->Answers = {CScriptedExportDialog::Answer{true, file.string(), 0, {}}};
    ASSERT_TRUE(fileManager->ExportWithDialog(0, image, series, study, patient));
    EXPECT_TRUE(fs::exists(file.string() + ".png"));
    // An existing file is replaced only when the user agrees.
    answers.Yes = false;
    exportDialog->Answers = {CScriptedExportDialog::Answer{true, file.string() + ".png", 0, {}}};
    // After the No there are no scripted answers left, so if the dialog opens again it is
    // cancelled and the export ends with false.
    EXPECT_FALSE(fileManager->ExportWithDialog(0, image, series, study, patient));
    ASSERT_FALSE(answers.Texts.empty());
    EXPECT_NE(answers.Texts.back().find("already exists"), std::string::npos);
}

// Each row is a kind of request with the dialog kind and the file types its filter must or must
// not offer. A DICOM request offers DICOM but no PNG, the others the reverse.
TEST_F(ExportFixture, TheExportDialogOffersTheFormatsOfTheRequest)
{
    const TRQImageFormatDescriptor grey = MakeImageFormatDescriptor(Grey(8, 8, 8, 1, 1, rqitIntra));
    struct Row {
        std::uint8_t Kind;
        bool Dicom;
        int DialogKind;
        bool OffersDicom, OffersNative, OffersPng;
    };
    const std::vector<Row> rows = {
        {rqekFullMouthSeries, false, 1, false, false, true},
        {rqekFullMouthSeries, true, 1, true, false, false},
        {rqekImageStack, false, 3, false, false, true},
        {rqekSingleImage, false, 0, false, true, true},  // the native format where it can be written
        {rqekDicomSeries, true, 4, true, false, false},
    };
    for (const Row& row : rows) {
        TRQExportParams params;
        params.Kind = row.Kind;
        params.DicomExport = row.Dicom;
        params.ImageDescriptors = {grey};
        params.FileName = "name";
        // Earlier rows' showings are dropped so that index 0 is the one of this row.
        exportDialog->Shown.clear();
        // An empty name and index 0 confirm the dialog unchanged, so what comes back is the file
        // manager's own proposal.
        exportDialog->Answers = {CScriptedExportDialog::Answer{true, "", 0, {}}};
        ASSERT_TRUE(fileManager->SelectExportFile(params));
        ASSERT_EQ(exportDialog->Shown.size(), 1u);
        const auto& shown = exportDialog->Shown[0];
        const std::string label = std::to_string(row.Kind) + (row.Dicom ? " DICOM" : "");
        EXPECT_EQ(shown.Kind, row.DialogKind) << label;
        EXPECT_EQ(shown.Filter.find("*.dcm") != std::string::npos, row.OffersDicom) << label << " " << shown.Filter;
        // Checked only for rows that must not offer the native format, since whether it is offered
        // otherwise depends on where it can be written.
        if (!row.OffersNative) {
            EXPECT_EQ(shown.Filter.find("*.d32"), std::string::npos) << label << " " << shown.Filter;
        }
        EXPECT_EQ(shown.Filter.find("*.png") != std::string::npos, row.OffersPng) << label << " " << shown.Filter;
        EXPECT_EQ(shown.FileName, "name");
        // The dialog opens on the default format's entry, or on the first.
        TRQFileFormat code = 0;
        // The dialog counts its entries from 1 and the format list from 0, hence the subtraction.
        ASSERT_TRUE(fileManager->FileFormatManager.GetFormatAt(params.FileFormats, shown.FilterIndex - 1, code));
        EXPECT_EQ(code, row.OffersPng ? 4 : 9) << label;
        EXPECT_EQ(params.FileFormat, code) << label;
    }
    EXPECT_EQ(fileManager->DefaultDcmFormat, ".dcm");
    EXPECT_EQ(fileManager->DefaultFormat, ".png");
    // Cancel hands nothing back.
    TRQExportParams params;
    params.FileName = "kept";
    // The cancelled answer still changes the name to "x" in the dialog's working record. The
    // caller's record keeps "kept", and the working record is cleared.
    exportDialog->Answers = {CScriptedExportDialog::Answer{false, "", 0, [](TRQExportParams& p) { p.FileName = "x"; }}};
    EXPECT_FALSE(fileManager->SelectExportFile(params));
    EXPECT_EQ(params.FileName, "kept");
    EXPECT_EQ(fileManager->ExportParams.FileName, "");
}

// A failed write must neither damage a file that is already there nor leave a new or half-written
// one behind.
TEST_F(ExportFixture, AFailedWriteLeavesNoFileAndKeepsTheOldOne)
{
    CSafePtr<CImage> image = Grey(8, 6, 8, 1, 3, rqitIntra);
    const fs::path file = root / "out" / "kept.png";
    // The stream is a temporary and is closed at the end of the statement, so the content is on
    // disk before the write is tried.
    std::ofstream(file) << "old content";
    // A picture the format cannot hold: the write fails.
    CSafePtr<CImage> broken(new CImage(8, 6, 32, 4, 1, CImage::TypeFloat));
    int formatIndex = -1;
    // SaveFile takes a position in the format table, not a format code, so the code has to be
    // looked up first.
    ASSERT_TRUE(fileManager->FileFormatManager.GetFormatIndex(8, formatIndex));
    EXPECT_FALSE(fileManager->SaveFile(file.string(), formatIndex, broken));
    EXPECT_FALSE(fileManager->SaveFile((root / "out" / "new.bmp").string(), formatIndex, broken));
    EXPECT_EQ(errors.size(), 2u);
    // Only the old file is there, unchanged; no temporary file is left.
    EXPECT_EQ(Written(root / "out"), std::vector<fs::path>{file});
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old content");
    // A good write replaces it whole.
    EXPECT_TRUE(fileManager->SaveFile(file.string(), -1, image));
    EXPECT_EQ(Written(root / "out"), std::vector<fs::path>{file});
    EXPECT_EQ(FramePixels(CImageFormatContainer().Load(file.c_str(), true), 0), FramePixels(image, 0));
}

// Here the container, not the test, has to bring the options to the file manager before its
// settings are loaded. In the wrong order the manager would load without knowing rule 3 and the
// files would stay.
TEST_F(QuickFixture, TheContainerGivesTheRuleBeforeTheSettingsSoProgramStartDeletes)
{
    Configure(false, 0, 3);
    ASSERT_TRUE(QuickExportActiveForm());
    ASSERT_EQ(AllFiles(root / "quick").size(), 2u);
    // The next run: a container whose options say "when the program starts".
    TRQComponentContainer next;
    TRQFileManager* manager = nullptr;
    next.Creators.FileManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<TRQFileManager>();
        made->QuickExportListFolder = (root / "lists").string() + "/";
        manager = made.get();
        return std::unique_ptr<IRQFileManagerComponent>(std::move(made));
    };
    // Supplies the stored options of the next run. The last of the five values is the deletion
    // rule, and the path must be the folder the first run exported to.
    next.OnReadOptions = [this](TRQOptionsSnapshot& options) {
        options.QuickExportPath = (root / "quick").string() + "/";
        options.QuickExportSettings = {0, 0, 4, 9, 3};
        return true;
    };
    next.CreateFileManager();
    ASSERT_NE(manager, nullptr);
    next.LoadSettings();
    EXPECT_EQ(manager->QuickExportValues.AutoDelete, 3);
    EXPECT_TRUE(AllFiles(root / "quick").empty());
}



// A document form that hands its pictures to a quick export.
struct CQuickExportForm : CFakeForm, IRQQuickExportSource {
    void GetQuickExportNames(std::vector<std::string>& names) override { names = Names; }
    // The request is noted before the lookup, so Asked also shows requests for pictures the form
    // does not have. An unknown name gives a null picture.
    CSafePtr<CImage> GetQuickExportImage(const std::string& name, int kind) override
    {
        Asked.emplace_back(name, kind);
        auto it = Pictures.find(name);
        return it == Pictures.end() ? CSafePtr<CImage>() : it->second;
    }
    // A form may have no series for a name; it then gives null. These requests are not noted in
    // Asked.
    CSafePtr<CImageSeries> GetQuickExportSeries(const std::string& name) override
    {
        auto it = Series.find(name);
        return it == Series.end() ? CSafePtr<CImageSeries>() : it->second;
    }
    CSafePtr<CPatient> GetPatient() const override { return FormPatient; }
    CSafePtr<CStudy> GetStudy() const override { return FormStudy; }
    std::vector<std::string> Names;
    std::map<std::string, CSafePtr<CImage>> Pictures;
    std::map<std::string, CSafePtr<CImageSeries>> Series;
    CSafePtr<CPatient> FormPatient;
    CSafePtr<CStudy> FormStudy;
    std::vector<std::pair<std::string, int>> Asked;
};


// Uses the handlers the container itself bound, unlike the quick export tests above. They must
// turn to the form for its names and pictures, and one missing picture must not stop the other.
TEST_F(ExportFixture, TheContainerAsksTheFormForItsQuickExportPictures)
{
    TRQOptionsSnapshot options;
    options.QuickExportPath = (root / "quick").string() + "/";
    options.QuickExportSettings = {0, 1, 4, 9, 0};
    container.RQOptionsDialogSettingsChanged(options);
    CQuickExportForm form;
    form.Names = {"series-a", "series-b"};
    const CSafePtr<CImage> picture = Grey(12, 8, 8, 1, 4, rqitIntra);
    form.Pictures["series-a"] = picture;
    IRQFileManagerActions* actions = container.Components.Routines.FileManager;
    ASSERT_NE(actions, nullptr);
    actions->SetPatient(patient);
    // The form has no picture for "series-b": that one fails and is warned
    // about; the other is written.
    actions->QuickExport({&form}, false);
    actions->ReleasePatient();
    // The names are asked for in the form's order, with kind 1 for an image export.
    EXPECT_EQ(form.Asked, (std::vector<std::pair<std::string, int>>{{"series-a", 1}, {"series-b", 1}}));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / "quick")) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    EXPECT_EQ(FramePixels(CImageFormatContainer().Load(files[0].c_str(), true), 0), FramePixels(picture, 0));
    EXPECT_FALSE(warnings.empty());
}

// A form without the quick export interface must give no names and no picture, and the handlers
// must clear what the caller passed in.
TEST_F(ExportFixture, AFormWithoutQuickExportPicturesGivesNoNames)
{
    CFakeForm plain;
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(fileManager->Events().OnGetQuickExportFileNames);
    // The event takes an untyped pointer, so the form is first converted to the document form
    // interface. With several bases the address can differ between them, and the receiver can only
    // convert back to the type that was passed.
    fileManager->Events().OnGetQuickExportFileNames(fileManager, static_cast<IRQDocumentForm*>(&plain), names);
    EXPECT_TRUE(names.empty());
    // Starts as a real image, so a null afterwards shows that the handler reset it.
    CSafePtr<CImage> image = Grey(4, 4, 8, 1, 1, rqitIntra);
    fileManager->Events().OnGetQuickExportImage(fileManager, static_cast<IRQDocumentForm*>(&plain), "x", 0, image);
    EXPECT_EQ(image.Get(), nullptr);
}

// For a DICOM quick export the form supplies the picture as it is, together with its series,
// patient and study, and the container's side makes the DICOM object from these four.
TEST_F(ExportFixture, ADicomQuickExportMakesTheFormsRawPictureADicomObject)
{
    TRQOptionsSnapshot options;
    options.QuickExportPath = (root / "quick").string() + "/";
    options.QuickExportSettings = {0, 2, 4, 9, 0};
    container.RQOptionsDialogSettingsChanged(options);
    const CSafePtr<CImage> picture = Grey(24, 16, 8, 1, 5, rqitIntra);
    const CSafePtr<CImageSeries> series = AddSeries(rqitIntra, {picture});
    CQuickExportForm form;
    // The series' GUID serves as the name, and the same key must be used for the picture and the
    // series so that the two belong together.
    const std::string name = series->GetGuid().GetString();
    form.Names = {name};
    form.Pictures[name] = picture;
    form.Series[name] = series;
    form.FormPatient = patient;
    form.FormStudy = study;
    IRQFileManagerActions* actions = container.Components.Routines.FileManager;
    actions->SetPatient(patient);
    actions->QuickExport({&form}, false);
    actions->ReleasePatient();
    // The form is asked for its raw picture; the DICOM object is made here.
    EXPECT_EQ(form.Asked, (std::vector<std::pair<std::string, int>>{{name, 0}}));
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / "quick")) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".dcm");
    EXPECT_EQ(VerifierErrors(files[0]), std::vector<std::string>());
    unsigned short bits = 0, samples = 0;
    long frames = 0;
    std::vector<unsigned char> pixels = DicomPixels(files[0], bits, samples, frames);
    ASSERT_EQ(frames, 1);
    ASSERT_GE(pixels.size(), picture->frameSize);
    // Drops a possible padding byte; the size was checked just before, so this never lengthens the
    // data.
    pixels.resize(picture->frameSize);
    EXPECT_EQ(pixels, FramePixels(picture, 0));

    // Without the form's patient no object is made: the picture fails.
    form.FormPatient.Release();
    // The first file is removed so that an empty folder proves the second export wrote nothing.
    fs::remove(files[0]);
    actions->SetPatient(patient);
    actions->QuickExport({&form}, false);
    actions->ReleasePatient();
    EXPECT_TRUE(fs::is_empty(root / "quick"));
    EXPECT_FALSE(warnings.empty());
}

}  // namespace
