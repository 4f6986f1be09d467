// The full-patient export's names, index, full-mouth-series element, group
// GUIDs, Autorun.inf and a whole export into a temporary folder, driven on
// the test's thread (its synchronised calls run at once there).

#include "exchange/FullPatientExporter.h"

#include "database/ExportedImages.h"
#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "formats/FormatCommon.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

CSafePtr<CImage> GreyExportImage(unsigned seed, unsigned frames = 1)
{
    CSafePtr<CImage> image(new CImage(8, 6, 8, 1, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned i = 0; i < image->frameSize; ++i) {
            image->GetFrameBuffer(f)[i] = static_cast<unsigned char>(seed * 31 + i + f);
        }
    }
    CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode("image"));
    EnsureImageGuid(xml);
    image->SetInfo(xml);
    return image;
}

CSafePtr<CImageSeries> ExportedSeries(TRQImageType type, const std::vector<CSafePtr<CImage>>& images,
                              const std::string& studyGuid = "")
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), type);
    if (!studyGuid.empty()) {
        series->GetInfo()->SetAttributeChildValue("study_guid", studyGuid);
    }
    for (const auto& image : images) {
        series->AddImage(image);
    }
    return series;
}

struct FullExportFixture {
    FullExportFixture() { RegisterAllImageFormats(); }
    TRQFullPatientExporterThread thread;
    int guids = 0;
    void Use(const CSafePtr<CPatient>& patient, const std::list<CSafePtr<CImageSeries>>& series,
             const std::list<CSafePtr<CFMSeries>>& fms = {})
    {
        thread.FPatient = patient;
        thread.FSeriesList = series;
        thread.FFmsList = fms;
        thread.NewGuid = [this] { return "new-guid-" + std::to_string(++guids); };
    }
};

fs::path Folder(const std::string& name)
{
    fs::path folder = fs::temp_directory_path() / ("ql-export-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(FullPatientExportNames, PrefixTable)
{
    struct Case {
        const char* last;
        const char* first;
        const char* middle;
        const char* prefix;
    };
    const Case cases[] = {
        {"Smith", "John", "A.", "Smith_John_A_"},
        {"", "", "", "_"},
        {"O'Neil / Jr.", "", "", "O'Neil___Jr_"},
        {"  Doe", "Jane\t", "", "Doe_Jane_"},
        {"a:b*c?d", "\"e<f>g|h\\", "", "a_b_c_d__e_f_g_h__"},
    };
    for (const Case& c : cases) {
        CSafePtr<CPatient> patient(new CPatient());
        patient->SetLastName(c.last);
        patient->SetFirstName(c.first);
        patient->SetValue("middle_initials", c.middle);
        EXPECT_EQ(MakePatientFileNamePrefix(patient), c.prefix) << c.last;
    }
}

TEST(FullPatientExportNames, ALongNameIsCutOnACharacterBoundary)
{
    CSafePtr<CPatient> patient(new CPatient());
    std::string last = "A";
    for (int i = 0; i < 60; ++i) {
        last += "\xC3\xA9";  // two bytes each: the cut at 100 bytes falls inside one
    }
    patient->SetLastName(last);
    const std::string prefix = MakePatientFileNamePrefix(patient);
    EXPECT_EQ(prefix.size(), 100u);  // 99 bytes of name and "_"
    EXPECT_EQ(prefix.back(), '_');
    EXPECT_EQ(prefix.substr(prefix.size() - 3, 2), "\xC3\xA9");
    // The base name of the other exports uses the same cut.
    const std::string base = MakeExportFileName(patient, tXmlTreeNodePtr(), false);
    EXPECT_EQ(base.substr(0, prefix.size()), prefix);
}

TEST(FullPatientExportNames, KindsAreNumberedInExportOrderAndCbctIsLeftOut)
{
    FullExportFixture f;
    CSafePtr<CImage> missing = GreyExportImage(9);
    SetNonExistingImage(missing->info, true);
    const auto pan1 = ExportedSeries(rqitPanorama, {GreyExportImage(1)});
    const auto ceph = ExportedSeries(rqitCephalo, {GreyExportImage(2)});
    const auto cbct = ExportedSeries(rqitCBCTVolume, {GreyExportImage(3, 4)});
    const auto pan2 = ExportedSeries(rqitPanorama, {GreyExportImage(4)});
    const auto proj = ExportedSeries(rqitProjection, {GreyExportImage(5), missing, GreyExportImage(6)});
    const auto proj1 = ExportedSeries(rqitProjection, {GreyExportImage(7)});
    const auto recoEmpty = ExportedSeries(rqitReconstruction, {});
    const auto none = ExportedSeries(rqitUnknown, {GreyExportImage(8)});
    f.Use(dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M"),
          {pan1, ceph, cbct, pan2, proj, proj1, recoEmpty, none});
    f.thread.PrepareSeries();
    const auto& infos = f.thread.GetSeriesInfos();
    ASSERT_EQ(infos.size(), 7u);  // the CBCT record does not exist
    using Names = std::vector<std::string>;
    EXPECT_EQ(infos[0].FileNames, Names{"Smith_John_Pan01.png"});
    EXPECT_EQ(infos[1].FileNames, Names{"Smith_John_Ceph01.png"});
    EXPECT_EQ(infos[2].FileNames, Names{"Smith_John_Pan02.png"});
    EXPECT_EQ(infos[3].FileNames, (Names{"Smith_John_Proj01_Img01.png", "", "Smith_John_Proj01_Img03.png"}));
    EXPECT_FALSE(infos[3].SingleImage);
    EXPECT_EQ(infos[4].FileNames, Names{"Smith_John_Proj02.png"});
    EXPECT_TRUE(infos[4].SingleImage);
    EXPECT_FALSE(infos[5].Exportable);  // reconstruction without a first image
    EXPECT_FALSE(infos[6].Exportable);  // no kind
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(infos[i].Exportable) << i;
    }
}

TEST(FullPatientExportIndex, CurrentSeriesHoldsTheRecordsAndTheOthersOnlyTheirFiles)
{
    FullExportFixture f;
    CSafePtr<CPatient> patient = dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    const std::string studyGuid = study->GetGuid().GetString();
    const auto pan = ExportedSeries(rqitPanorama, {GreyExportImage(1)}, studyGuid);
    pan->GetInfo()->AddChildWithValue("temp_data", "scratch");
    const auto intra = ExportedSeries(rqitIntra, {GreyExportImage(2)}, studyGuid);
    f.Use(patient, {pan, intra});
    int studyQuestions = 0;
    f.thread.OnGetStudy = [&](TRQFullPatientExporterThread*, const std::string& guid, CSafePtr<CStudy>& found) {
        ++studyQuestions;
        if (guid == studyGuid) {
            found = study;
        }
    };
    f.thread.OnGetPanoramaVTStudies = [](TRQFullPatientExporterThread*, const std::string&,
                                         std::vector<std::string>& guids) { guids = {"vt-a", "vt-b"}; };
    f.thread.PrepareSeries();
    f.thread.PrepareFullMouthSeries();

    CSafePtr<CXmlTreeNode> xml;
    ASSERT_TRUE(f.thread.BuildExportedImagesXml(1, xml));
    EXPECT_EQ(xml->GetName(), "exported_images");
    EXPECT_EQ(xml->AttributeValue("export_type"), "patient");
    ASSERT_EQ(xml->GetChildCount(), 2u);
    const auto first = xml->GetChildAt(0);
    EXPECT_EQ(first->GetName(), "series");
    EXPECT_EQ(first->AttributeValue("modality"), "panorama");
    EXPECT_EQ(first->AttributeValue("single_image"), "1");
    ASSERT_EQ(first->GetChildCount(), 1u);
    EXPECT_EQ(first->GetChildAt(0)->AttributeValue("index"), "0");
    const auto current = xml->GetChildAt(1);
    EXPECT_EQ(current->GetName(), "current_series");
    EXPECT_EQ(current->AttributeValue("modality"), "intra");
    std::vector<std::string> order;
    for (std::size_t i = 0; i < current->GetChildCount(); ++i) {
        order.push_back(current->GetChildAt(i)->GetName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"file", "thumb_file", "image_series", "study", "patient"}));

    ASSERT_TRUE(f.thread.BuildExportedImagesXml(0, xml));
    const auto panEntry = xml->GetChildAt(0);
    EXPECT_EQ(panEntry->GetName(), "current_series");
    // The copy lacks the series' temporary data, which the series keeps.
    EXPECT_FALSE(panEntry->GetChild("image_series")->GetChild("temp_data").Get());
    EXPECT_TRUE(pan->GetInfo()->GetChild("temp_data").Get());
    EXPECT_EQ(panEntry->GetChild("vt_study_guid", 1)->GetValue(), "vt-b");
    // One question per study and run, however many series share it.
    EXPECT_EQ(studyQuestions, 1);

    ASSERT_TRUE(f.thread.BuildExportedImagesXml(7, xml));
    EXPECT_FALSE(xml->GetChild("current_series").Get());
    EXPECT_EQ(xml->GetChildCount(), 2u);
}

TEST(FullPatientExportFms, SlotsNameTheFirstFileOfTheirSeriesAndTheCountIsCapped)
{
    TRQFullPatientExportSeriesInfoVector records(2);
    records[0].SeriesGuid = "aaaa";
    records[0].FileNames = {"P_Intra01.png"};
    records[1].SeriesGuid = "bbbb";
    records[1].FileNames = {"P_Intra02.png"};
    CSafePtr<CXmlTreeNode> fms(new CXmlTreeNode("full_mouth_series"));
    fms->ParseXml("<full_mouth_series><Attribute name=\"date\">2024-05-02</Attribute>"
                  "<Attribute name=\"time\">10:00:00</Attribute><Attribute name=\"study_guid\">s</Attribute>"
                  "<full_mouth_series_template><Attribute name=\"slot_count\">999999</Attribute>"
                  "<slot index=\"1\"><Attribute name=\"guid\">aaaa</Attribute></slot>"
                  "<slot index=\"2\"><Attribute name=\"guid\">AAAA</Attribute></slot>"
                  "<slot index=\"3\"><Attribute name=\"guid\">foreign</Attribute></slot>"
                  "<slot index=\"4\"><Attribute name=\"guid\">aaaa</Attribute></slot>"
                  "</full_mouth_series_template></full_mouth_series>",
                  false);
    const CSafePtr<CXmlTreeNode> exported = BuildExportedFullMouthSeries(fms, "g-1", records, 3);
    EXPECT_EQ(exported->GetAttributeChildValue("guid"), "g-1");
    EXPECT_EQ(exported->GetAttributeChildValue("date"), "2024-05-02");
    EXPECT_EQ(exported->GetAttributeChildValue("time"), "10:00:00");
    EXPECT_EQ(exported->GetAttributeChildValue("study_guid"), "");
    const auto templ = exported->GetChild("full_mouth_series_template");
    ASSERT_TRUE(templ.Get());
    auto slotGuid = [&](int i) { return templ->GetChildByAttribute("slot", "index", std::to_string(i))->GetAttributeChildValue("guid"); };
    EXPECT_EQ(slotGuid(1), "P_Intra01.png");
    EXPECT_EQ(slotGuid(2), "");  // GUIDs of the slots compare with letter case
    EXPECT_EQ(slotGuid(3), "");  // a series outside the export
    EXPECT_EQ(slotGuid(4), "P_Intra01.png");
    EXPECT_EQ(records[0].FmsIndexes, (std::vector<int>{3, 3}));
    EXPECT_TRUE(records[1].FmsIndexes.empty());
}

TEST(FullPatientExportGroups, OneNewGuidPerOldGroupWithoutLetterCase)
{
    TRQGroupGuidTable table;
    int made = 0;
    auto make = [&] { return "n" + std::to_string(++made); };
    EXPECT_EQ(table.Map("ABCD-1", make), "n1");
    EXPECT_EQ(table.Map("abcd-1", make), "n1");
    EXPECT_EQ(table.Map("other", make), "n2");
    EXPECT_EQ(made, 2);
}

TEST(FullPatientExportAutorun, OtherSectionsStayAndTheFourKeysAreReplaced)
{
    const std::string existing = "; disc\r\n[Other]\r\nkey=1\r\n\r\n[AutoRun]\r\nopen=old.exe\r\nshell=keep\r\nLABEL=old\r\n[Tail]\r\nx=y\r\n";
    const std::string text = MakeAutorunText(existing, "QuentarLite", "QUENTAR Lite");
    TRQIniText ini(text);
    EXPECT_EQ(ini.GetValue("autorun", "open"), "QuentarLite");
    EXPECT_EQ(ini.GetValue("autorun", "icon"), "QuentarLite");
    EXPECT_EQ(ini.GetValue("autorun", "action"), "View images using QUENTAR Lite");
    EXPECT_EQ(ini.GetValue("autorun", "label"), "QUENTAR Lite exported images");
    EXPECT_EQ(ini.GetValue("autorun", "shell"), "keep");
    EXPECT_EQ(ini.GetValue("Other", "key"), "1");
    EXPECT_EQ(ini.GetValue("tail", "x"), "y");
    EXPECT_EQ(text.find("old"), std::string::npos);
    EXPECT_EQ(text.rfind("; disc", 0), 0u);

    const std::string fresh = MakeAutorunText("", "Q", "E");
    EXPECT_EQ(fresh, "[autorun]\r\nopen=Q\r\nicon=Q\r\naction=View images using E\r\nlabel=E exported images\r\n");
}

TEST(FullPatientExportRun, PicturesCarryTheirDescriptionAndTheSupportFilesFollow)
{
    FullExportFixture f;
    const fs::path folder = Folder("run");
    const fs::path program = Folder("program");
    { std::ofstream(program / "QuentarLite") << "program"; }
    fs::permissions(program / "QuentarLite", fs::perms::owner_all);
    { std::ofstream(program / "Translations.mld") << "mld"; }
    { std::ofstream(program / "libFiltrix.so") << "lib"; }
    { std::ofstream(folder / "Autorun.inf") << "[Other]\r\nk=v\r\n"; }

    CSafePtr<CPatient> patient = dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M");
    CSafePtr<CImage> a = GreyExportImage(1), b = GreyExportImage(2);
    SetImageGroup(a->info, "OLD-GROUP", 0, 2);
    SetImageGroup(b->info, "old-group", 1, 2);
    a->info->AddChildWithValue("temp_data", "x");
    const auto pan = ExportedSeries(rqitPanorama, {a});
    const auto ceph = ExportedSeries(rqitCephalo, {b});
    f.Use(patient, {pan, ceph});
    f.thread.FExportPath = folder.string();
    f.thread.FProgram.ExeFileName = "QuentarLite";
    f.thread.FProgram.EditionName = "QUENTAR Lite";
    f.thread.FProgram.SupportFiles = GetExportSupportFiles((program / "QuentarLite").string(),
                                                           (program / "libFiltrix.so").string(), "Help.pdf");
    f.thread.PrepareSeries();
    f.thread.PrepareFullMouthSeries();
    ASSERT_TRUE(f.thread.ExportSeries());
    ASSERT_TRUE(f.thread.CopySupportFiles());

    CImageFormatContainer container;
    CSafePtr<CImage> panFile = container.Load((folder / "Smith_John_Pan01.png").string().c_str(), false);
    ASSERT_TRUE(panFile.Get());
    TRQExportType type = rqetNone;
    EXPECT_TRUE(GetExportType(panFile->info, type));
    EXPECT_EQ(type, rqetPatient);
    EXPECT_FALSE(panFile->info->GetChild("temp_data").Get());
    EXPECT_EQ(std::memcmp(panFile->GetFrameBuffer(0), a->GetFrameBuffer(0), a->frameSize), 0);
    CSafePtr<CImage> cephFile = container.Load((folder / "Smith_John_Ceph01.png").string().c_str(), false);
    ASSERT_TRUE(cephFile.Get());
    std::string g1, g2;
    int index = 0, count = 0;
    ASSERT_TRUE(GetImageGroup(panFile->info, g1, index, count));
    ASSERT_TRUE(GetImageGroup(cephFile->info, g2, index, count));
    EXPECT_EQ(g1, g2);
    EXPECT_NE(g1, "OLD-GROUP");
    EXPECT_EQ(index, 1);
    // The images in memory keep their own XML.
    EXPECT_TRUE(a->info->GetChild("temp_data").Get());
    EXPECT_FALSE(a->info->GetChild("exported_images").Get());
    std::string oldGroup;
    GetImageGroup(a->info, oldGroup, index, count);
    EXPECT_EQ(oldGroup, "OLD-GROUP");

    EXPECT_EQ(ReadFile(folder / "QuentarLite"), "program");
    EXPECT_TRUE((fs::status(folder / "QuentarLite").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(ReadFile(folder / "libFiltrix.so"), "lib");
    EXPECT_FALSE(fs::exists(folder / "Help.pdf"));  // the installation has none
    TRQIniText ini(ReadFile(folder / "Autorun.inf"));
    EXPECT_EQ(ini.GetValue("Other", "k"), "v");
    EXPECT_EQ(ini.GetValue("autorun", "open"), "QuentarLite");
}

TEST(FullPatientExportRun, AFailedPictureKeepsTheSupportFilesOutAndIsListed)
{
    FullExportFixture f;
    const fs::path folder = Folder("failed");
    const auto pan = ExportedSeries(rqitPanorama, {GreyExportImage(1)});
    const auto intra = ExportedSeries(rqitIntra, {GreyExportImage(2)});
    f.Use(dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M"), {pan, intra});
    f.thread.FExportPath = folder.string();
    f.thread.FProgram.SupportFiles = {{"/nonexistent/QuentarLite", "QuentarLite", false}};
    CSafePtr<CImageSeries> broken = pan;
    f.thread.SaveImage = [](const std::string& name, const CSafePtr<CImage>& image) {
        if (name.find("Pan01.png") != std::string::npos) {
            throw std::runtime_error("disk full");
        }
        CImageFormatContainer().Save(name.c_str(), image, nullptr, -1, false);
    };
    f.thread.PrepareSeries();
    f.thread.PrepareFullMouthSeries();
    EXPECT_FALSE(f.thread.ExportSeries());
    EXPECT_TRUE(fs::exists(folder / "Smith_John_Intra01.png"));
    EXPECT_FALSE(fs::exists(folder / "Smith_John_Pan01.png"));
    EXPECT_FALSE(fs::exists(folder / "Smith_John_Pan01_thumb.jpg"));
    EXPECT_EQ(f.thread.GetFailedFiles(), std::vector<std::string>{"Smith_John_Pan01.png"});
    EXPECT_FALSE(f.thread.GetSeriesInfos()[0].Exported);
    EXPECT_TRUE(f.thread.GetSeriesInfos()[1].Exported);
}

namespace {

// The progress window's modal loop over the test's invoker.
class CLoopWindow : public IRQExportProgressWindow {
public:
    explicit CLoopWindow(CQueuedMainThreadInvoker& invoker) : Invoker(invoker) {}
    void SetStatusText(const std::string&) override {}
    void SetProgress(int value) override { Progress.push_back(value); }
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
    void StartTimer() override { Closed = true; }
    void ShowModal() override
    {
        if (OnStart) {
            OnStart();
        }
        if (WhileRunning) {
            WhileRunning(*this);
        }
        Invoker.WaitServing([this] { return Closed; });
    }
    CQueuedMainThreadInvoker& Invoker;
    std::function<void(CLoopWindow&)> WhileRunning;
    std::vector<int> Progress;
    bool CancelEnabled = true;
    bool Closed = false;
};

struct RunFixture {
    RunFixture()
    {
        RegisterAllImageFormats();
        exporter.Invoker = invoker;
        exporter.CreateProgressWindow = [this]() -> std::unique_ptr<IRQExportProgressWindow> {
            ++windows;
            auto window = std::make_unique<CLoopWindow>(*invoker);
            window->WhileRunning = WhileRunning;
            return window;
        };
        exporter.ShowMessage = [this](const std::string& text, int type) { messages.push_back({text, type}); };
        exporter.Patient = dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M");
        for (unsigned i = 0; i < 6; ++i) {
            exporter.Series.push_back(ExportedSeries(i % 2 ? rqitIntra : rqitPanorama, {GreyExportImage(i)}));
        }
    }
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    TRQFullPatientExporter exporter;
    std::function<void(CLoopWindow&)> WhileRunning;
    int windows = 0;
    std::vector<std::pair<std::string, int>> messages;
};

}  // namespace

TEST(FullPatientExporter, TheFolderQuestionCancelledShowsNothing)
{
    RunFixture f;
    f.exporter.ExportFolder = "/remembered/";
    std::string offered;
    f.exporter.SelectFolder = [&](const std::string& title, std::string& folder) {
        EXPECT_EQ(title, "Select export path");
        offered = folder;
        return false;
    };
    EXPECT_FALSE(f.exporter.Execute());
    EXPECT_EQ(offered, "/remembered/");
    EXPECT_EQ(f.exporter.ExportFolder, "/remembered/");
    EXPECT_EQ(f.windows, 0);
    EXPECT_TRUE(f.messages.empty());
}

TEST(FullPatientExporter, ARunExportsIntoTheChosenFolderAndReportsSuccess)
{
    RunFixture f;
    const fs::path folder = Folder("exporter");
    f.exporter.SelectFolder = [&](const std::string&, std::string& chosen) {
        chosen = folder.string() + "/";
        return true;
    };
    EXPECT_TRUE(f.exporter.Execute());
    EXPECT_EQ(f.exporter.ExportFolder, folder.string() + "/");
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], (std::pair<std::string, int>{"Export was completed successfully.", 2}));
    EXPECT_TRUE(fs::exists(folder / "Smith_John_Pan03.png"));
    EXPECT_TRUE(fs::exists(folder / "Smith_John_Intra03.png"));
    EXPECT_TRUE(fs::exists(folder / "Autorun.inf"));
}

TEST(FullPatientExporter, ACancelMidExportLeavesOnlyWholeFilesAndNoSupportFiles)
{
    RunFixture f;
    const fs::path folder = Folder("cancel");
    f.exporter.SelectFolder = [&](const std::string&, std::string& chosen) {
        chosen = folder.string();
        return true;
    };
    std::atomic<int> saved{0};
    f.exporter.SaveImage = [&](const std::string& name, const CSafePtr<CImage>& image) {
        CImageFormatContainer().Save(name.c_str(), image, nullptr, -1, false);
        ++saved;
    };
    f.WhileRunning = [&](CLoopWindow& window) {
        while (saved < 2 && !window.Closed) {
            f.invoker->ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (window.CancelEnabled && window.OnCancel) {
            window.OnCancel();
        }
    };
    EXPECT_FALSE(f.exporter.Execute());
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].second, 0);
    EXPECT_EQ(f.messages[0].first.rfind("Some problems were encountered during export.", 0), 0u);
    EXPECT_FALSE(fs::exists(folder / "Autorun.inf"));
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("Smith_John_", 0), 0u) << name;
        CSafePtr<CImage> image = CImageFormatContainer().Load(entry.path().string().c_str(), false);
        EXPECT_TRUE(image.Get()) << name;
        ++pictures;
    }
    EXPECT_GE(pictures, 2);
    EXPECT_LT(pictures, 12);  // six pictures and six thumbnails would be all
}
