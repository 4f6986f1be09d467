// The VT export run of the series windows: the program around them (VT
// study query, image-mask query, export dialog and series writer) is a fake
// world that writes real files into a temporary folder, which the folder
// database then reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "database/ExportedImages.h"
#include "database/LiteDatabaseRecords.h"
#include "database/LiteDatabaseTypes.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "tomo/RQProjSeriesDocument.h"
#include "tomo/RQRecoSeriesDocument.h"
#include "tomo/ZQMCaptureArea.h"

namespace zqm_export_run_test {

namespace {

// Written in small letters because tests compare them directly with lowered GUIDs and in one place
// use them directly as keys of the series map.
const std::string kPanoramaGuid = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kProjectionsGuid = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string kReconstructionGuid = "cccccccc-0000-4000-8000-000000000003";
const std::string kVTStudyGuid = "dddddddd-0000-4000-8000-000000000004";
const std::string kSingle1 = "eeeeeeee-0000-4000-8000-000000000005";
const std::string kSingle2 = "eeeeeeee-0000-4000-8000-000000000006";

// GUIDs may come back in another letter case than they were given, so both map keys and
// comparisons go through this. The lambda takes an unsigned char because `std::tolower` is
// undefined for negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The least a window document needs from its viewer: it accepts every series, reports no
// selection, bookmark or filter, and keeps just the matrix size. Its one observable effect is the
// count of image XML updates, by which a test sees that the view state was stored before an
// export.
class NullViewer : public IRQZQMViewerPort
{
public:
    bool ShowSeries(const CSafePtr<CImageSeries>&) override { return true; }
    void SetSingleImageMode(bool) override {}
    TRQFormPoint GetMatrixSize() const override { return Matrix; }
    void SetMatrixSize(int columns, int rows) override { Matrix = {columns, rows}; }
    int GetLastSelectedIndex() const override { return -1; }
    void SetLastSelectedIndex(int) override {}
    bool GetImageBookmarked(int) const override { return false; }
    void SetImageBookmarked(int, bool) override {}
    bool GetDisplayOnlyBookmarked() const override { return false; }
    void SetDisplayOnlyBookmarked(bool) override {}
    bool GetFitToView() const override { return false; }
    bool GetShowOverlayInfo() const override { return false; }
    bool IsFiltered() const override { return false; }
    bool UpdateImageXml() override
    {
        ++XmlUpdates;
        return true;
    }
    TRQFormPoint Matrix{2, 2};
    int XmlUpdates = 0;
};

// A window document that records its busy periods and progress reports.
template <class Base>
class Recording : public Base
{
public:
    // The base class handles the change first, then the progress is read back through the public
    // getters. Only code 20 is recorded, so other state changes do not get into the sequence that
    // the tests compare.
    void StateChanged(int code) override
    {
        Base::StateChanged(code);
        if (code == 20) {
            Progress.emplace_back(this->GetProgressKind(), this->GetProgressPosition());
        }
    }
    // Start and end move one counter, so 0 means every period that was opened has also been
    // closed. A value above 0 after a run would be a period left open.
    void DocumentBusyStart() override { ++Busy; }
    void DocumentBusyEnd() override { --Busy; }
    int Busy = 0;
    // Pairs of progress kind and position, in the order reported. The export runs under kind 4 and
    // ends with the pair (0, 0).
    std::vector<std::pair<int, int>> Progress;
};

// Builds a small image with the metadata an export relies on: modality, date and its own GUID. The
// seed varies the picture, and `placeholder` marks a slot that has no real image, which the mask
// shows as 0 and the export skips.
CSafePtr<CImage> MakeImage(TRQImageType modality, unsigned seed, bool placeholder = false)
{
    CSafePtr<CImage> image = dbsample::MakeIntraoralImage(24, 16, seed);
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    SetImageModality(xml, modality);
    SetImageDateTime(xml, "2024-06-10", "09:45:00", "");
    EnsureImageGuid(xml);
    if (placeholder) {
        SetNonExistingImage(xml, true);
    }
    image->SetInfo(xml);
    return image;
}

// Builds an empty series that is marked as saved and belongs to the common VT study. The caller
// adds the images and, through `SetSeriesStudyGuid`, the link to the patient's study.
CSafePtr<CImageSeries> MakeSeries(const std::string& guid, TRQImageType modality)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(guid)));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesDateTime(series->GetInfo(), "2024-06-10", "09:45:00", "");
    // This is where the run finds the study to ask for; the test compares it with the GUID
    // received by the study query.
    SetVTStudyGuid(series->GetInfo(), kVTStudyGuid);
    return series;
}

// The worked example's study: a panorama, a projection series of four slots
// whose third is a placeholder ("1101") and one reconstruction series.
struct VTWorld {
    VTWorld()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vtexportrun_XXXXXX").string();
        // The trailing slash is added here because the names are made by plain joining of folder
        // and file name.
        Folder = std::string(mkdtemp(pattern.data())) + "/";
        CSafePtr<CImageSeries> panorama = MakeSeries(kPanoramaGuid, rqitPanorama);
        panorama->AddImage(MakeImage(rqitPanorama, 1));
        CSafePtr<CImageSeries> projections = MakeSeries(kProjectionsGuid, rqitProjection);
        for (unsigned i = 0; i < 4; ++i) {
            // The third slot is marked as not existing, so the series has four slots but exports
            // three files, numbered 01, 02 and 04.
            projections->AddImage(MakeImage(rqitProjection, 10 + i, i == 2));
        }
        CSafePtr<CImageSeries> reconstruction = MakeSeries(kReconstructionGuid, rqitReconstruction);
        reconstruction->AddImage(MakeImage(rqitReconstruction, 20));
        for (const auto& series : {panorama, projections, reconstruction}) {
            // Needs `Study`, whose member initializer has already run when the constructor body
            // starts.
            SetSeriesStudyGuid(series);
            Series[Lower(series->GetGuid().GetString())] = series;
        }
        // No image mask is set here. The document has to obtain the masks through
        // `OnQueryImageMask`, which computes them from the series.
        Contents.PanoramaGuid = kPanoramaGuid;
        Contents.ProjectionSeriesGuid = kProjectionsGuid;
        Contents.ReconstructionSeries = {kReconstructionGuid};
    }
    // Removes the folder with everything written, so files must be read back while the world is
    // still alive.
    ~VTWorld() { std::filesystem::remove_all(Folder); }

    void SetSeriesStudyGuid(const CSafePtr<CImageSeries>& series)
    {
        series->SetInfoValue("study_guid", Study->GetGuid().GetString());
    }

    // Looks a series up regardless of letter case. An unknown GUID gives an empty pointer, which
    // the mask query turns into an empty mask and the writer into a failure.
    CSafePtr<CImageSeries> Find(const std::string& guid) const
    {
        auto it = Series.find(Lower(guid));
        return it == Series.end() ? CSafePtr<CImageSeries>() : it->second;
    }

    // Connects the document to this world through four callbacks. They hold `this` and `doc` by
    // reference, so the world must outlive each call the document makes; the tests ensure it by
    // declaring the world before the window.
    void Bind(TRQCustomZQMDocument& doc)
    {
        // The three lists have the same type, so mixing them up would still compile. Their order
        // is reconstruction series, single projections, single reconstructions, followed by the
        // projection series and the panorama.
        doc.OnGetVTStudyInfo = [this](TRQImageDocument*, const std::string& vtStudy, std::vector<std::string>& first,
                                      std::vector<std::string>& second, std::vector<std::string>& third,
                                      std::string& projection, std::string& panorama) {
            AskedStudy = vtStudy;
            // Refusing leaves all output lists untouched; this is how a test plays a study that
            // the program does not know.
            if (!Known) {
                return false;
            }
            first = Contents.ReconstructionSeries;
            second = Contents.SingleProjections;
            third = Contents.SingleReconstructions;
            projection = Contents.ProjectionSeriesGuid;
            panorama = Contents.PanoramaGuid;
            return true;
        };
        // An empty mask is reported as a failed query. It results from a GUID without a series as
        // well as from a series without slots.
        doc.OnQueryImageMask = [this](TRQImageDocument*, const std::string& guid, std::string& mask) {
            mask = ZQMSeriesImageMask(Find(guid));
            return !mask.empty();
        };
        // Plays the user at the dialog. It first notes the busy counter and the parameters as the
        // run prepared them, because the lines below overwrite some of these, and then fills in
        // the answers set by the test.
        doc.OnSelectExportFile = [this, &doc](TRQImageDocument*, TRQExportParams& params) {
            BusyAtDialog = Busy(doc);
            Shown = params;
            // A cancelled dialog returns before the parameters are changed and before any file
            // name is listed.
            if (!Accept) {
                return false;
            }
            params.Folder = Folder;
            params.FileName = "P";
            params.Extension = Extension;
            params.FileFormat = Format;
            params.DialogOptionSetB = Check;
            // Asks for the file list through the callback that the run put into the parameters. It
            // comes after the choices above, since the names depend on folder, name, extension,
            // format and ticked options.
            if (params.OnGetFileNames) {
                params.OnGetFileNames(params, Listed);
            }
            return true;
        };
        doc.OnRequestSeriesRawDataExport = [this, &doc](TRQImageDocument*, const std::string& guid,
                                                        TRQExportParams& params, const CSafePtr<CXmlTreeNode>& index,
                                                        std::vector<std::string>& files, const CSafePtr<CStudy>& study,
                                                        const CSafePtr<CPatient>& patient) {
            return Write(doc, guid, params, index, files, study, patient);
        };
    }

    // The counter sits in the recording subclass and not in the document's own type, so the
    // document is tried against the two recorded window types. Any other document gives -1, which
    // no balanced run can show.
    static int Busy(TRQCustomZQMDocument& doc)
    {
        if (auto* p = dynamic_cast<Recording<TRQProjSeriesDocument>*>(&doc)) {
            return p->Busy;
        }
        if (auto* r = dynamic_cast<Recording<TRQRecoSeriesDocument>*>(&doc)) {
            return r->Busy;
        }
        return -1;
    }

    // Writes the series' images as the program's writer does: the window's
    // own series as the window prepares it, any other from the program's
    // records; each image carries the index and the records and counts one
    // step of the progress.
    bool Write(TRQCustomZQMDocument& doc, const std::string& guid, TRQExportParams& params,
               const CSafePtr<CXmlTreeNode>& index, const std::vector<std::string>& files,
               const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
    {
        // Recorded before the failure check, so a refused call still appears in `Calls` and tests
        // can tell a failed series from one that was not attempted.
        Calls.push_back({guid, files, index.Get() ? index->GetXml() : std::string(), study.Get(), patient.Get()});
        if (Lower(guid) == Lower(FailOn)) {
            return false;
        }
        std::vector<CSafePtr<CImage>> images;
        CSafePtr<CImageSeries> series = Find(guid);
        // The document delivers prepared copies for its own series and returns false for any other
        // GUID. The images of those other series are then taken from the world's records.
        if (!doc.GetSeriesImagesForExport(guid, images)) {
            for (unsigned i = 0; series.Get() && i < series->GetImageCount(); ++i) {
                CSafePtr<CImage> image = series->GetImage(i);
                // Placeholders and empty slots are skipped because the file list has no names for
                // them. They are cloned since the index is written into their info below, which
                // must not reach the world's own images.
                if (image.Get() && !IsNonExistingImage(image->info)) {
                    images.push_back(image->Clone());
                }
            }
        }
        // Image i goes to file i, so differing counts would store images under wrong slot numbers.
        // An empty series also counts as a failure.
        if (images.empty() || images.size() != files.size() || !series.Get()) {
            return false;
        }
        for (std::size_t i = 0; i < images.size(); ++i) {
            tXmlTreeNodePtr& exported = images[i]->info->GetOrAddChild("exported_images");
            // Each image parses its own copy of the index, because the record copies are added to
            // that tree and not to the shared one.
            exported->ParseXml(index->GetXml(), false);
            tXmlTreeNodePtr current = exported->GetChild("current_series");
            // The series, study and patient records travel inside the image's `current_series`
            // entry. They are what the folder database has to work with when it reads the files
            // back, as it gets nothing but the folder.
            AddExportedRecordCopy(current, series->GetXml());
            AddExportedRecordCopy(current, study->GetXml());
            AddExportedRecordCopy(current, patient->GetXml());
            SaveD32Image(files[i].c_str(), images[i].Get(), nullptr);
            // One step per file, not per series. The five files of the worked example therefore
            // move the progress by 20 percent each.
            ++params.ProgressPosition;
            if (params.OnProgress) {
                // The callback gets a snapshot taken after the step, so it sees the new position
                // and cannot be affected by later changes to the writer's parameters.
                const TRQExportParams copy = params;
                params.OnProgress(copy);
            }
        }
        return true;
    }

    std::vector<std::string> FilesOnDisk() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator returns entries in no particular order, so sorting is needed before
        // comparing with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One request to the writer as it arrived. The index is kept as text, so it shows the state at
    // the time of the call.
    struct Call {
        std::string Guid;
        std::vector<std::string> Files;
        std::string Index;
        // Plain pointers used just to compare identity; the world's own members keep the objects
        // alive.
        CStudy* Study = nullptr;
        CPatient* Patient = nullptr;
    };

    std::string Folder;
    // Must stay above `Study`, whose initializer uses the patient: members are initialized in the
    // order of declaration.
    CSafePtr<CPatient> Patient = dbsample::MakePatient("Eva", "Nord", "P-7", "1980-01-01", "female");
    CSafePtr<CStudy> Study = dbsample::MakeStudy(Patient, "2024-06-10", "VT");
    // Keyed by the GUID in small letters, which is the form `Find` looks up.
    std::map<std::string, CSafePtr<CImageSeries>> Series;
    TZQMVTStudyContents Contents;
    // Whether the study query succeeds.
    bool Known = true;
    std::string AskedStudy;
    // The dialog.
    bool Accept = true;
    // The options the user leaves ticked. They replace whatever the run had preselected, which
    // stays visible in `Shown`.
    std::uint8_t Check = 0x07;
    std::string Extension = ".d32";
    std::uint8_t Format = 4;
    // The parameters as the dialog received them. They keep their defaults if no dialog was
    // opened, which is how a test recognises that the run ended earlier.
    TRQExportParams Shown;
    std::vector<std::string> Listed;
    // The value -1 means that the dialog has not been shown; 0 means it was shown while no busy
    // period was open.
    int BusyAtDialog = -1;
    // The writer.
    std::string FailOn;
    // Requests in the order of arrival, including one that was made to fail.
    std::vector<Call> Calls;
};

// The projection series of the world in its window.
struct ProjectionWindow {
    // Opens the projection series and connects the callbacks afterwards. The viewer port is set
    // first, so the document already has it when the series is opened.
    explicit ProjectionWindow(VTWorld& world)
    {
        doc.SetViewerPort(&viewer);
        EXPECT_TRUE(doc.OpenSeries(0, world.Find(kProjectionsGuid), world.Study, world.Patient));
        world.Bind(doc);
    }
    // Declared before the document, so it is destroyed after it and the document's pointer to the
    // viewer stays valid throughout.
    NullViewer viewer;
    Recording<TRQProjSeriesDocument> doc;
};

std::vector<std::string> Prefixed(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    for (const std::string& name : names) {
        result.push_back(folder + name);
    }
    return result;
}

// The folder database's view of the export: its VT studies.
std::size_t ReadBackVTStudies(const std::string& folder, std::size_t& seriesOfFirst)
{
    // Reads the folder with a database of its own, so nothing the export holds in memory can help
    // it; only the files count.
    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(folder);
    database->SetFileMask("*.*");
    database->SetRecursive(false);
    database->StartInit();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Loading needs calls to be run on the main thread, which is this one, so the wait processes
    // them itself. It sleeps a millisecond when none was pending and gives up after three minutes.
    while (!database->IsInitialized() && std::chrono::steady_clock::now() < end) {
        if (GetMainThreadInvoker().ProcessPending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(database->IsInitialized());
    const auto& studies = database->GetRoot()->GetVTStudies();
    // The check keeps `front()` from being called on an empty list, so a failed read-back shows up
    // as 0 studies and not as a crash.
    seriesOfFirst = studies.empty() ? 0 : studies.front()->GetSeriesList().size();
    return studies.size();
}

}  // namespace

// Follows a full run from the study query to the files: what the dialog was given, which calls
// reached the writer, what each index says, what lies on disk, how progress went and what the
// folder database makes of it.
TEST(ZQMExportRun, TheWorkedExampleWritesEverySeriesWithItsIndex)
{
    VTWorld world;
    ProjectionWindow window(world);
    ASSERT_TRUE(window.doc.ExportRawData());

    // The dialog as the run set it up, shown outside the busy period.
    EXPECT_EQ(world.AskedStudy, kVTStudyGuid);
    // The dialog waits for the user, so no busy period may be open while it is shown. A value of
    // -1 would mean that it did not appear.
    EXPECT_EQ(world.BusyAtDialog, 0);
    EXPECT_EQ(world.Shown.Title, "VT Export");
    EXPECT_EQ(world.Shown.Kind, rqekTomography);
    EXPECT_FALSE(world.Shown.DialogFlagA);
    EXPECT_FALSE(world.Shown.DialogFlagC);
    // `rfind` with position 0 can match only at the start, so this tests for a prefix and leaves
    // the rest of the proposed name open.
    EXPECT_EQ(world.Shown.FileName.rfind("Nord_Eva", 0), 0u) << world.Shown.FileName;
    // The window shows the only projection series: no projection option.
    EXPECT_EQ(world.Shown.DialogOptionSetA, zqmeoPanorama | zqmeoReconstructions);
    // Set A holds the options that the dialog offers, set B those ticked in advance. The panorama
    // is preselected and the reconstructions are left for the user to add.
    EXPECT_EQ(world.Shown.DialogOptionSetB, zqmeoPanorama);
    const std::vector<std::string> expected =
        Prefixed(world.Folder, {"P_Pan01.d32", "P_ProjSrsImg01.d32", "P_ProjSrsImg02.d32", "P_ProjSrsImg04.d32",
                                "P_RecoSrs01.d32"});
    // The list shown in the dialog must be the same as the files written later, placeholders left
    // out in both.
    EXPECT_EQ(world.Listed, expected);

    // One writer call per series, in list order, with the window's records.
    ASSERT_EQ(world.Calls.size(), 3u);
    EXPECT_EQ(Lower(world.Calls[0].Guid), kPanoramaGuid);
    EXPECT_EQ(Lower(world.Calls[1].Guid), kProjectionsGuid);
    EXPECT_EQ(Lower(world.Calls[2].Guid), kReconstructionGuid);
    // Elements 1 to 3 of the full list, the end iterator being exclusive: the projection series
    // gets its three files and neither the panorama's nor the reconstruction's.
    EXPECT_EQ(world.Calls[1].Files, std::vector<std::string>(expected.begin() + 1, expected.begin() + 4));
    for (const auto& call : world.Calls) {
        // Compares addresses: the writer must receive the window's own records, not equal copies.
        EXPECT_EQ(call.Study, world.Study.Get());
        EXPECT_EQ(call.Patient, world.Patient.Get());
    }
    // Each series' index names it current; the projection series keeps the
    // position of its missing third image.
    CXmlTreeNode projectionIndex;
    projectionIndex.ParseXml(world.Calls[1].Index);
    tXmlTreeNodePtr current = projectionIndex.GetChild("current_series");
    ASSERT_TRUE(current.Get());
    EXPECT_EQ(current->AttributeValueRef("modality"), "VT_projection");
    // Four entries for three files. The empty third one keeps "04" at slot 3, counted from 0.
    EXPECT_EQ(GetExportedEntryFiles(*current, false),
              (std::vector<std::string>{"P_ProjSrsImg01.d32", "P_ProjSrsImg02.d32", "", "P_ProjSrsImg04.d32"}));
    CXmlTreeNode panoramaIndex;
    panoramaIndex.ParseXml(world.Calls[0].Index);
    ASSERT_TRUE(panoramaIndex.GetChild("current_series").Get());
    EXPECT_EQ(panoramaIndex.GetChild("current_series")->AttributeValueRef("modality"), "panorama");
    EXPECT_EQ(panoramaIndex.GetChild("vt_study_guid")->GetValue(), kVTStudyGuid);

    // The files on disk, progress of kind 4 up to 100 and ended, no busy
    // period left open.
    EXPECT_EQ(world.FilesOnDisk(), (std::vector<std::string>{"P_Pan01.d32", "P_ProjSrsImg01.d32", "P_ProjSrsImg02.d32",
                                                             "P_ProjSrsImg04.d32", "P_RecoSrs01.d32"}));
    ASSERT_GE(window.doc.Progress.size(), 3u);
    EXPECT_EQ(window.doc.Progress.front(), std::make_pair(4, 0));
    // The first of five files gives 1 * 100 / 5 = 20.
    EXPECT_EQ(window.doc.Progress[1], std::make_pair(4, 20));
    // The last but one report is the completed export; the last one clears the progress, so that
    // the window does not stay at 100.
    EXPECT_EQ(window.doc.Progress[window.doc.Progress.size() - 2], std::make_pair(4, 100));
    EXPECT_EQ(window.doc.Progress.back(), std::make_pair(0, 0));
    EXPECT_EQ(window.doc.Busy, 0);

    // The folder database reads one VT study with its three series.
    std::size_t series = 0;
    // Five files have to come together as one study. The series count is checked separately, since
    // one study could also result if a series were lost.
    EXPECT_EQ(ReadBackVTStudies(world.Folder, series), 1u);
    EXPECT_EQ(series, 3u);
}

// With nothing ticked, the window's series is still exported, and its names lose the "ProjSrsImg"
// part because there is nothing to tell apart. The slot numbers stay, so the gap at 03 remains.
TEST(ZQMExportRun, WithoutOptionsOnlyTheWindowsSeriesIsWritten)
{
    VTWorld world;
    world.Check = 0;
    ProjectionWindow window(world);
    ASSERT_TRUE(window.doc.ExportRawData());
    EXPECT_EQ(world.Listed, Prefixed(world.Folder, {"P_01.d32", "P_02.d32", "P_04.d32"}));
    ASSERT_EQ(world.Calls.size(), 1u);
    EXPECT_EQ(Lower(world.Calls[0].Guid), kProjectionsGuid);
    EXPECT_EQ(world.FilesOnDisk(), (std::vector<std::string>{"P_01.d32", "P_02.d32", "P_04.d32"}));
    CXmlTreeNode index;
    index.ParseXml(world.Calls[0].Index);
    // The index lists what was exported, not what the study contains, so the panorama and the
    // reconstruction do not appear in it.
    EXPECT_FALSE(index.GetChild("series").Get());
    // The window's images were written with their view state and without
    // temporary data.
    EXPECT_GE(window.viewer.XmlUpdates, 1);
}

// The panorama is not ticked, so two series remain. The reconstruction window holds its slices as
// frames of one image, which must reach the file complete while the shown volume stays as it was.
TEST(ZQMExportRun, AReconstructionWindowWritesItsVolumeAsMngInTheCombinedFormat)
{
    VTWorld world;
    world.Check = zqmeoReconstructions | zqmeoProjections;
    world.Extension = ".png";
    world.Format = 6;
    // The reconstruction as its window holds it: one multi-frame image.
    CSafePtr<CImage> volume(new CImage(8, 6, 8, 0, 3, CImage::TypeGrey));
    for (unsigned f = 0; f < 3; ++f) {
        // Marks the first pixel of the frames with 40, 41 and 42, so a lost or swapped frame can
        // be noticed after reading back.
        volume->GetFrameBuffer(f)[0] = static_cast<unsigned char>(40 + f);
    }
    volume->info = MakeImage(rqitReconstruction, 30)->info;
    // Working data that must not end up in an exported file. It is planted here to see it vanish
    // from the copy and survive in the source.
    tXmlTreeNodePtr temp = volume->info->GetOrAddChild("temp_data");
    temp->SetText("scratch");
    CSafePtr<CImageSeries> reconstruction = world.Find(kReconstructionGuid);
    // Replaces the plain image made by the world. The writer and the window now refer to a series
    // with a single image of three frames.
    reconstruction->ReplaceImage(volume, 0);

    NullViewer viewer;
    Recording<TRQRecoSeriesDocument> doc;
    doc.SetViewerPort(&viewer);
    // This call takes patient, study and series, while `OpenSeries` takes the series first.
    ASSERT_TRUE(doc.InitializeFromSeries(world.Patient, world.Study, reconstruction));
    world.Bind(doc);
    ASSERT_TRUE(doc.ExportRawData());
    // The window shows the only reconstruction: the projections are offered.
    EXPECT_EQ(world.Shown.DialogOptionSetA, zqmeoPanorama | zqmeoProjections);
    // The projections keep ".png" and just the reconstruction changes to ".mng". That series has
    // one file name for all its slices.
    EXPECT_EQ(world.Listed,
              Prefixed(world.Folder, {"P_ProjSrsImg01.png", "P_ProjSrsImg02.png", "P_ProjSrsImg04.png",
                                      "P_RecoSrs01.mng"}));
    ASSERT_EQ(world.Calls.size(), 2u);
    EXPECT_EQ(world.Calls[1].Files, Prefixed(world.Folder, {"P_RecoSrs01.mng"}));
    ASSERT_TRUE(std::filesystem::exists(world.Folder + "P_RecoSrs01.mng"));

    // The written volume: all three frames, the slices' XMLs as frame XMLs,
    // no temporary data; the shown source keeps its own.
    CSafePtr<CImage> written(LoadD32Image((world.Folder + "P_RecoSrs01.mng").c_str()));
    // The fake writer stores D32 data whatever the extension is, so the D32 loader can open the
    // ".mng" file.
    ASSERT_TRUE(written.Get());
    EXPECT_EQ(written->frameCount, 3u);
    // Frame 2 was marked with 40 + 2 = 42.
    EXPECT_EQ(written->GetFrameBuffer(2)[0], 42);
    EXPECT_FALSE(written->info->GetChild("temp_data").Get());
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    EXPECT_TRUE(GetFrameImageXmls(frames, 3, written->info));
    EXPECT_EQ(frames.size(), 3u);
    // Proves that the temporary data was removed from a copy and not from the volume that the
    // window still shows.
    EXPECT_TRUE(volume->info->GetChild("temp_data").Get());
}

// Adds two single projections to the study. They start again at 1 although the projection series
// already has number 1; their names do not clash because series and singles use different name
// parts.
TEST(ZQMExportRun, SingleItemsAreNumberedWithinTheirGroup)
{
    VTWorld world;
    world.Check = zqmeoProjections;
    for (const std::string& guid : {kSingle1, kSingle2}) {
        CSafePtr<CImageSeries> single = MakeSeries(guid, rqitProjection);
        single->AddImage(MakeImage(rqitProjection, 50));
        world.SetSeriesStudyGuid(single);
        // The constant serves directly as a key, which works because it is already in small
        // letters; `Find` would miss a key with capitals.
        world.Series[guid] = single;
    }
    world.Contents.SingleProjections = {kSingle1, kSingle2};
    ProjectionWindow window(world);
    ASSERT_TRUE(window.doc.ExportRawData());
    // More projection items than the window: the option is offered.
    EXPECT_EQ(world.Shown.DialogOptionSetA, zqmeoPanorama | zqmeoProjections | zqmeoReconstructions);
    // Only the projection option is ticked, so the panorama and the reconstruction are missing
    // although both were offered.
    EXPECT_EQ(world.FilesOnDisk(), (std::vector<std::string>{"P_ProjSrsImg01.d32", "P_ProjSrsImg02.d32",
                                                             "P_ProjSrsImg04.d32", "P_SingleProj01.d32",
                                                             "P_SingleProj02.d32"}));
    const TRQZQMExportInfo& info = window.doc.GetExportInfo();
    // Panorama, projection series, reconstruction series and then the two singles, which puts the
    // singles at indexes 3 and 4.
    ASSERT_EQ(info.GetCount(), 5);
    EXPECT_EQ(info.GetItems()[1].Number, 1);  // the projection series
    EXPECT_EQ(info.GetItems()[3].Number, 1);
    EXPECT_EQ(info.GetItems()[4].Number, 2);
}

// After a cancelled dialog the run returns false, with no writer call, no file and no open busy
// period.
TEST(ZQMExportRun, ACancelledDialogWritesNothing)
{
    VTWorld world;
    world.Accept = false;
    ProjectionWindow window(world);
    EXPECT_FALSE(window.doc.ExportRawData());
    EXPECT_TRUE(world.Calls.empty());
    EXPECT_TRUE(world.FilesOnDisk().empty());
    EXPECT_EQ(window.doc.Busy, 0);
    for (const auto& report : window.doc.Progress) {
        // Only kind 4 is ruled out, because that is the kind an export reports; other progress in
        // the window is of no concern here.
        EXPECT_NE(report.first, 4);
    }
}

// The series are written in list order, so a failure at the second one leaves the panorama's file
// on disk and the reconstruction untried. The run still has to clear its progress and close its
// busy period on this path.
TEST(ZQMExportRun, AWriterFailureStopsTheRunAndKeepsWhatWasWritten)
{
    VTWorld world;
    world.FailOn = kProjectionsGuid;
    ProjectionWindow window(world);
    EXPECT_FALSE(window.doc.ExportRawData());
    ASSERT_EQ(world.Calls.size(), 2u);  // the reconstruction is not tried
    EXPECT_EQ(world.FilesOnDisk(), (std::vector<std::string>{"P_Pan01.d32"}));
    EXPECT_EQ(window.doc.Progress.back(), std::make_pair(0, 0));
    EXPECT_EQ(window.doc.Busy, 0);
}

TEST(ZQMExportRun, NothingToExportEndsBeforeTheDialog)
{
    // The study is unknown.
    VTWorld unknown;
    unknown.Known = false;
    ProjectionWindow first(unknown);
    EXPECT_FALSE(first.doc.ExportRawData());
    // The dialog copies its parameters into `Shown`, so an empty title shows that it was not
    // opened.
    EXPECT_EQ(unknown.Shown.Title, "");
    EXPECT_EQ(first.doc.Busy, 0);

    // The study does not list the window's series and nothing else is
    // checked: no file is written, and the run does not report success.
    VTWorld other;
    // Just the panorama is left in the study. That is enough to open the dialog, but with no
    // option ticked a run takes only the window's series, and the list has none marked as current.
    other.Contents.ProjectionSeriesGuid.clear();
    other.Contents.ReconstructionSeries.clear();
    other.Check = 0;
    ProjectionWindow second(other);
    EXPECT_FALSE(second.doc.ExportRawData());
    EXPECT_EQ(other.Shown.Title, "VT Export");
    EXPECT_TRUE(other.Calls.empty());
}

// The export kind decides how names are formed. Tomography uses the item list and the ticked
// options, single image and image stack give the one plain name whatever is ticked, and a full
// mouth series gets no names here. In the third case the projections are listed although only
// reconstructions are ticked, because the window's series goes along with any choice.
TEST(ZQMExportRun, TheFileListerByExportKind)
{
    TRQZQMExportInfo info;
    info.Add(kPanoramaGuid, 1, "1", true, false);
    info.Add(kProjectionsGuid, 5, "101", false, true);
    info.Add(kReconstructionGuid, 6, "1", false, false);
    TRQExportParams params;
    params.Folder = "/out/";
    params.FileName = "P";
    params.Extension = ".png";
    struct Case {
        std::uint8_t Kind;
        std::uint8_t Checked;
        std::vector<std::string> Names;
    };
    const std::vector<Case> cases = {
        {rqekFullMouthSeries, 0x07, {}},
        {rqekTomography, 0, {"/out/P_01.png", "/out/P_03.png"}},
        {rqekTomography, zqmeoReconstructions, {"/out/P_ProjSrsImg01.png", "/out/P_ProjSrsImg03.png", "/out/P_RecoSrs01.png"}},
        {rqekSingleImage, 0x07, {"/out/P.png"}},
        {rqekImageStack, 0, {"/out/P.png"}},
    };
    for (const Case& c : cases) {
        params.Kind = c.Kind;
        params.DialogOptionSetB = c.Checked;
        // Starts with a leftover entry to show that the lister replaces the list and does not
        // append to it, even when the result is empty.
        std::vector<std::string> names = {"stale"};
        ZQMListExportFiles(params, info, names);
        EXPECT_EQ(names, c.Names) << int(c.Kind) << "/" << int(c.Checked);
    }
    // The count of a run: the names without placeholders.
    params.Kind = rqekTomography;
    params.DialogOptionSetB = 0x07;
    // Starts from a non-zero position so that the reset by the count below is visible.
    params.ProgressPosition = 9;
    ZQMCountExportFiles(params, info);
    // One panorama, two images from mask "101" and one reconstruction make 4; the 0 in the mask is
    // not counted.
    EXPECT_EQ(params.ProgressMax, 4);
    EXPECT_EQ(params.ProgressPosition, 0);
}

// The exact halves are the telling cases: 1 of 8 is 12.5 and gives 13, 1 of 200 is 0.5 and gives
// 1, while 1 of 201 lies just below a half and gives 0. Rounding halves to even would give 12 and
// 0 for the first two. A total of 0 gives 0 whatever has been done.
TEST(ZQMExportRun, ProgressRoundsHalvesAwayFromZero)
{
    struct Case {
        int Done, Total, Percent;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, 0}, {3, 0, 0}, {1, 8, 13}, {1, 3, 33}, {2, 3, 67}, {1, 200, 1}, {1, 201, 0}, {5, 5, 100}}) {
        EXPECT_EQ(ZQMExportProgressPercent(c.Done, c.Total), c.Percent) << c.Done << "/" << c.Total;
    }
}

TEST(ZQMExportRun, TheImageMaskOfASeries)
{
    CSafePtr<CImageSeries> series = MakeSeries(kProjectionsGuid, rqitProjection);
    series->AddImage(MakeImage(rqitProjection, 1));
    series->AddImage(MakeImage(rqitProjection, 2, true));
    // An empty slot counts like a placeholder: both give 0 in the mask but keep their position, so
    // the last image stays at slot 3.
    series->AddImage(CSafePtr<CImage>());
    series->AddImage(MakeImage(rqitProjection, 3));
    EXPECT_EQ(ZQMSeriesImageMask(series), "1001");
    // No series gives an empty mask, which the callback in `Bind` reports as a failed query.
    EXPECT_EQ(ZQMSeriesImageMask(CSafePtr<CImageSeries>()), "");
}

// Calls the document's part of the export directly. It delivers images for its own series only,
// leaves out the placeholder and returns copies without temporary data.
TEST(ZQMExportRun, TheProjectionWindowPreparesOnlyItsRealSlots)
{
    VTWorld world;
    ProjectionWindow window(world);
    CSafePtr<CImageSeries> series = world.Find(kProjectionsGuid);
    series->GetImage(0)->info->GetOrAddChild("temp_data")->SetText("scratch");
    // The same object, not a copy: the window and the world share the series, so data planted
    // through one is seen through the other.
    EXPECT_EQ(window.doc.GetSeriesByGuid(Lower(kProjectionsGuid)).Get(), series.Get());
    EXPECT_FALSE(window.doc.GetSeriesByGuid(kPanoramaGuid).Get());
    // Starts with one empty entry, so the check below shows that the list is cleared even when the
    // request is refused.
    std::vector<CSafePtr<CImage>> images = {CSafePtr<CImage>()};
    EXPECT_FALSE(window.doc.GetSeriesImagesForExport(kPanoramaGuid, images));
    EXPECT_TRUE(images.empty());
    ASSERT_TRUE(window.doc.GetSeriesImagesForExport(kProjectionsGuid, images));
    ASSERT_EQ(images.size(), 3u);
    // The third delivered image is slot 3 of the series, because slot 2 is the placeholder.
    EXPECT_EQ(GetImageGuid(images[2]->info), GetImageGuid(series->GetImage(3)->info));
    // A copy must be returned, since the writer adds the export index to the info of the images it
    // receives.
    EXPECT_NE(images[0].Get(), series->GetImage(0).Get());
    EXPECT_FALSE(images[0]->info->GetChild("temp_data").Get());
    // The window's own image keeps its working data after the export copy was stripped.
    EXPECT_TRUE(series->GetImage(0)->info->GetChild("temp_data").Get());
}

// ---- the window of a capture run ----

TEST(ZQMCaptureArea, TheWindowFillsTheAreaUpToItsAspectRatio)
{
    // The frame takes 4 + 4 = 8 columns and 30 + 4 = 34 rows. An area of 1000 by 800 thus leaves
    // 992 by 766 for the picture, and a square picture needs 766 + 8 = 774 columns. The cases show
    // that only the width is reduced; the height stays that of the area.
    const TRQFormRect frame{4, 30, 4, 4};
    struct Case {
        int Width, Height;
        double Ratio;
        TRQSizeInfo Size;
    };
    const std::vector<Case> cases = {
        // Too wide for a square: narrowed to the height.
        {1000, 800, 1.0, {0, 0, 774, 800, true}},
        // Wide enough room for 2:1 in its height: the whole width.
        {1000, 800, 2.0, {0, 0, 1000, 800, true}},
        // 4:3 in 766 rows wants 1021 columns of 992: the whole width.
        {1000, 800, 4.0 / 3.0, {0, 0, 1000, 800, true}},
        // 3:4 in 566 rows: round(424.5) = 425 columns.
        {1000, 600, 0.75, {0, 0, 433, 600, true}},
        // No ratio: nothing narrowed.
        {1000, 800, 0.0, {0, 0, 1000, 800, true}},
    };
    for (const Case& c : cases) {
        // The ratio is printed on failure because it tells the cases apart.
        EXPECT_EQ(ZQMCaptureAreaSizeInfo(c.Width, c.Height, frame, c.Ratio), c.Size) << c.Ratio;
    }
}

namespace {

// A projection window whose placement is recorded.
class PlacedWindow : public TRQProjSeriesDocument
{
public:
    // A fixed parent area of 1000 by 800, the same numbers as in the test above, so the placement
    // of a capture run can be checked against a known result.
    bool GetParentClientSize(int& width, int& height) override
    {
        width = 1000;
        height = 800;
        return true;
    }
    TRQFormRect GetFormFrameRect() override { return {4, 30, 4, 4}; }
    bool GetFormSizeInfo(TRQSizeInfo& info) override
    {
        info = Placement;
        return true;
    }
    // Stores the placement as well as logging it, so a later query returns what was set last, as
    // with a real window.
    void SetFormSizeInfo(const TRQSizeInfo& info) override
    {
        Placement = info;
        Placed.push_back(info);
    }
    // The placement before the capture, unlike any computed one, so that its return can be
    // recognised.
    TRQSizeInfo Placement{20, 10, 300, 200, false};
    std::vector<TRQSizeInfo> Placed;
};

}  // namespace

// The first start of a capture remembers the window's placement and enlarges it, and the end puts
// it back. Each placement is logged, so the count shows whether a call moved the window at all.
TEST(ZQMCaptureArea, ACaptureRunSizesTheWindowAndGivesItsPlacementBack)
{
    VTWorld world;
    NullViewer viewer;
    PlacedWindow doc;
    doc.SetViewerPort(&viewer);
    ASSERT_TRUE(doc.OpenSeries(0, world.Find(kProjectionsGuid), world.Study, world.Patient));
    ASSERT_TRUE(doc.StartCapture(5));
    ASSERT_EQ(doc.Placed.size(), 1u);
    // The result for a ratio of 1 in this area: 766 rows inside the frame need 766 columns, plus 8
    // for the frame.
    EXPECT_EQ(doc.Placed[0], TRQSizeInfo(0, 0, 774, 800, true));
    // A continuation does not place the window again.
    doc.StartCapture(0);
    // If the continuation placed the window again, it could also take the enlarged placement for
    // the original one, and the end would then not restore the real one.
    EXPECT_EQ(doc.Placed.size(), 1u);
    ASSERT_TRUE(doc.EndCapture());
    ASSERT_EQ(doc.Placed.size(), 2u);
    // The values of `Placement` from before the capture, including the false flag.
    EXPECT_EQ(doc.Placed[1], TRQSizeInfo(20, 10, 300, 200, false));
    // Ending again changes nothing.
    EXPECT_TRUE(doc.EndCapture());
    // A second end still reports success but must not place the window again, since the user may
    // have moved it in the meantime.
    EXPECT_EQ(doc.Placed.size(), 2u);
}

}  // namespace zqm_export_run_test
