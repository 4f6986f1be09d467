// The outside-viewer launcher against a stand-in viewer program that records
// the arguments and files it was started with.

#include "bridges/ImageViewerLauncher.h"

#include "TestFolder.h"
#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/ExtraFile.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "settings/SystemUtils.h"
#include "settings/TempFileContainer.h"
#include "shell/DicomStoring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Makes a small filled picture. The modality matters most, since the launcher picks the conversion
// options and the plug-in's picture argument by it. The GUID is ensured here because tests expect
// it among the plug-in's arguments.
CSafePtr<CImage> Picture(TRQImageType modality, unsigned frames = 1)
{
    CSafePtr<CImage> image(new CImage(8, 6, 16, 2, frames, CImage::TypeGrey));
    image->Fill(100);
    SetImageModality(image->info, modality);
    EnsureImageGuid(image);
    return image;
}

// The shared DICOM conversion, with the options of every call kept and a
// failure on demand.
class CFakeCreator : public IRQDicomImageCreator {
public:
    bool CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t& flags,
                           const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                           const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study,
                           const CSafePtr<CPatient>& patient) override
    {
        // The options are noted before anything can fail, so a conversion that ends in failure is
        // recorded too.
        Options.push_back(options);
        if (Fail) return false;
        if (!Shared.CreateDicomImages(images, options, flags, image, series, fms, study, patient)) return false;
        // Copies of the first image after it, as a conversion that makes several.
        for (int i = 0; i < Extra && !images.empty(); ++i) images.push_back(images.front()->Clone());
        return true;
    }
    TRQConversionImageCreator Shared;
    bool Fail = false;
    // How many clones of the first image follow the converted ones; with 2, a conversion that
    // yields one image delivers three.
    int Extra = 0;
    // One entry per call, so comparing the whole vector also checks how many conversions ran.
    std::vector<int> Options;
};

struct CRecord {
    std::vector<std::string> Args;
    std::vector<std::string> Files;  // files that existed while the viewer ran
};

std::vector<CRecord> ReadRecords(const std::string& file)
{
    std::vector<CRecord> records;
    std::istringstream in(CBridgeScratch::Read(file));
    std::string line;
    // Lines that come before the first "argc" are ignored, as there is no record to add them to.
    // An argument is the whole rest of its line, so spaces in it survive. A file line ends in one
    // more field, cut off at the last space: "file /w/a.dcm 52" has that space at 13, and 13 - 5 =
    // 8 characters give "/w/a.dcm".
    while (std::getline(in, line)) {
        if (line.rfind("argc ", 0) == 0)
            records.emplace_back();
        else if (line.rfind("arg ", 0) == 0 && !records.empty())
            records.back().Args.push_back(line.substr(4));
        else if (line.rfind("file ", 0) == 0 && !records.empty())
            records.back().Files.push_back(line.substr(5, line.rfind(' ') - 5));
    }
    return records;
}

// The name is made from the GUID, which is why error texts below speak of "Viewer z2". Everything
// not set here, such as the command line template, keeps its default until a test sets it.
TRQImageViewerInfo Viewer(TRQImageViewerType type, const std::string& guid, const std::string& exe)
{
    TRQImageViewerInfo info;
    info.Type = type;
    info.Guid = guid;
    info.Name = "Viewer " + guid;
    info.ExeName = exe;
    return info;
}

// A copy of one reported error, kept by value so that it can be checked after the callback has
// returned.
struct CMessage {
    std::string Text, Details, Function;
    // In the reports checked here, 3 is the log of the launch command, 2 a failed launch and 1 a
    // disk space check that could not be made.
    int Type;
    bool Silent;
};

class LauncherTest : public ::testing::Test {
protected:
    CBridgeScratch Root;
    std::string Work, RecordFile;
    TRQTempFileContainer Temp;
    CFakeCreator Creator;
    // Holds plain pointers to Temp and Creator. It is declared after both, so it is destroyed
    // before them.
    TRQImageViewerLauncher Launcher;
    std::vector<CMessage> Errors;
    std::vector<std::string> Shown;
    CSafePtr<CPatient> Patient{new CPatient()};
    CSafePtr<CStudy> Study{new CStudy()};
    // The GUID is fixed because the temporary file list must name the series it belongs to, and a
    // test compares the two.
    CSafePtr<CImageSeries> Series{new CImageSeries(CGuid(std::string("6a1f7f30-0000-4000-8000-00000000a001")))};

    static void SetUpTestSuite() { RegisterDicomFormat(true, true); }

    void SetUp() override
    {
        // Exported files get a folder of their own below the scratch root, so tests can count the
        // .dcm files in it without meeting the record file.
        Work = Root.Path() + "/work";
        fs::create_directories(Work);
        RecordFile = Root.File("record.txt");
        setenv("QL_VIEWER_RECORD", RecordFile.c_str(), 1);
        // Some tests set this delay and TearDown does not clear it, so it is removed here to keep
        // one test from slowing the next.
        unsetenv("QL_VIEWER_SLEEP_MS");
        Temp.Initialize(Work, "ImageViewerFiles.txt", false);
        Launcher.WorkFolder = Work;
        Launcher.TempFiles = &Temp;
        Launcher.ImageCreator = &Creator;
        // Without this flag Launch returns false at once and reports nothing.
        Launcher.Ready = true;
        // Each report is copied out of the error object and kept in order, since several tests
        // check the sequence.
        Launcher.OnError = [this](void*, TRQError& e) {
            const TRQErrorMessage& m = e.ErrorMessage;
            Errors.push_back({m.Message, m.Details, m.Function, m.Type, m.Silent});
        };
        Launcher.ShowMessage = [this](const std::string& text, int) { Shown.push_back(text); };
        // Launches wait for the started viewer so that its record is complete.
        Launcher.ReleaseProgram = [](int pid) { WaitForProgram(pid, 10000); };
        Patient->SetValue("patient_id", "P-17");
        Patient->SetValue("first_name", "Anna");
        // The space and the quotes are deliberate: the name must reach the plug-in as one
        // unchanged argument.
        Patient->SetValue("last_name", "Berg \"Quote\"");
        // A volume of three frames, which can go out as one Enhanced CT file or as three CT files,
        // depending on the viewer type.
        Series->AddImage(Picture(rqitCBCTVolume, 3));
    }
    void TearDown() override { unsetenv("QL_VIEWER_RECORD"); }

    // The reports so far, for a failure message.
    std::string Dump() const
    {
        std::string out;
        for (const CMessage& m : Errors) out += m.Text + " [" + m.Details + "]\n";
        return out;
    }
    // Leaves out the log entries of type 3, which a successful launch writes too, so an empty
    // result means that nothing went wrong.
    std::vector<CMessage> NonLog() const
    {
        std::vector<CMessage> out;
        for (const CMessage& m : Errors)
            if (m.Type != 3) out.push_back(m);
        return out;
    }
};

// The viewer entry could be started, so the flag alone stops the launch, and it does so without
// any report.
TEST_F(LauncherTest, NotReadyDoesNothing)
{
    Launcher.Ready = false;
    Launcher.Viewers.push_back(Viewer(ivtOther, "a", QL_VIEWER_STANDIN_PATH));
    EXPECT_FALSE(Launcher.Launch("", Patient, Study, Series));
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Shown.empty());
    EXPECT_FALSE(fs::exists(RecordFile));
}

TEST_F(LauncherTest, NoViewersShowsTheConfigurationMessageEvenWithoutSeries)
{
    // The series is null here, yet the configuration message appears, so the list of viewers is
    // looked at before the series. The text goes to ShowMessage and not to the error hook.
    EXPECT_FALSE(Launcher.Launch("", Patient, Study, CSafePtr<CImageSeries>()));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "You must configure external viewers from Image Viewer settings dialog before images can be "
                        "opened.");
}

TEST_F(LauncherTest, OtherViewerGetsItsTemplateWithTheDicomFileAsOneItem)
{
    // The GUID is written in mixed case and asked for in lower case. The search ignores case,
    // while LastUsedGuid takes the spelling of the entry.
    TRQImageViewerInfo other = Viewer(ivtOther, "AbC-1", QL_VIEWER_STANDIN_PATH);
    // The quotes keep the path together as one item and are removed before the start, so the
    // viewer gets exactly three arguments.
    other.CmdLineParams = "--open \"[image_file]\" -x";
    Launcher.Viewers.push_back(other);
    ASSERT_TRUE(Launcher.Launch("abc-1", Patient, Study, Series)) << Dump();
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Args.size(), 3u);
    EXPECT_EQ(records[0].Args[0], "--open");
    EXPECT_EQ(records[0].Args[2], "-x");
    const std::string dicom = records[0].Args[1];
    EXPECT_EQ(fs::path(dicom).parent_path(), fs::path(Work));
    EXPECT_EQ(fs::path(dicom).extension(), ".dcm");
    // The file is named by a GUID in text form: 32 digits and 4 hyphens make 36 characters.
    EXPECT_EQ(fs::path(dicom).stem().string().size(), 36u);
    ASSERT_EQ(records[0].Files, std::vector<std::string>{dicom});
    struct stat st {};
    ASSERT_EQ(stat(dicom.c_str(), &st), 0);
    // The exported file holds patient data, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A volume goes as Enhanced CT; the file is registered with the series.
    EXPECT_EQ(Creator.Options, std::vector<int>{kDcoEnhancedCT});
    int index = Temp.IndexOfFileName(fs::path(dicom).filename().string());
    // A negative index would mean that the file is not in the list, so the test stops before using
    // it.
    ASSERT_GE(index, 0);
    EXPECT_EQ(Temp.GetFiles()[index].ID, fs::path(dicom).stem().string());
    EXPECT_EQ(Temp.GetFiles()[index].CustomData, std::vector<std::string>{Series->GetGuid().GetString()});
    EXPECT_EQ(Launcher.LastUsedGuid, "AbC-1");
    // A successful launch still leaves one silent report, the log of the command line.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Type, 3);
    EXPECT_TRUE(Errors[0].Silent);
    EXPECT_EQ(Errors[0].Text, std::string("Launch command and parameters: \"") + QL_VIEWER_STANDIN_PATH +
                                  "\" --open " + dicom + " -x");
}

// A conversion that delivers several DICOM images: the viewer gets the
// first one, and only that one is written.
TEST_F(LauncherTest, ASingleFileViewerGetsOnlyTheFirstDicomImageWritten)
{
    Creator.Extra = 2;
    TRQImageViewerInfo other = Viewer(ivtOther, "one", QL_VIEWER_STANDIN_PATH);
    other.CmdLineParams = "[image_file]";
    Launcher.Viewers = {other};
    ASSERT_TRUE(Launcher.Launch("", Patient, Study, Series)) << Dump();
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Args.size(), 1u);
    EXPECT_EQ(records[0].Files, std::vector<std::string>{records[0].Args[0]});
    int written = 0;
    // Counts what is on disk, since the viewer's arguments alone would not show extra files that
    // were written but not handed over.
    for (const auto& entry : fs::directory_iterator(Work))
        written += entry.path().extension() == ".dcm" ? 1 : 0;
    EXPECT_EQ(written, 1);
    EXPECT_EQ(Temp.GetFiles().size(), 1u);
}

// This viewer type gets a fixed pair of arguments, "-sf" and the file. The options depend on the
// picture: a volume asks for Enhanced CT with the patient position, a panorama for nothing.
TEST_F(LauncherTest, SimPlantIgnoresTheConfiguredTemplate)
{
    struct Case {
        TRQImageType Modality;
        int Options;
    } cases[] = {{rqitCBCTVolume, kDcoEnhancedCT | kDcoPatientPosition}, {rqitPanorama, 0}};
    for (const Case& c : cases) {
        // The record file and the options are cleared for each case, so the checks below see this
        // launch alone.
        fs::remove(RecordFile);
        Creator.Options.clear();
        // A new series is needed because the one of the fixture already contains a volume.
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid(std::string("6a1f7f30-0000-4000-8000-00000000a002"))));
        series->AddImage(Picture(c.Modality));
        TRQImageViewerInfo simplant = Viewer(ivtSimPlant, "s", QL_VIEWER_STANDIN_PATH);
        simplant.CmdLineParams = "--ignored [image_file]";
        Launcher.Viewers = {simplant};
        ASSERT_TRUE(Launcher.Launch("", Patient, Study, series)) << Dump();
        std::vector<CRecord> records = ReadRecords(RecordFile);
        ASSERT_EQ(records.size(), 1u);
        // Exactly two arguments: nothing of the configured template may get through.
        ASSERT_EQ(records[0].Args.size(), 2u);
        EXPECT_EQ(records[0].Args[0], "-sf");
        EXPECT_EQ(records[0].Files, std::vector<std::string>{records[0].Args[1]});
        EXPECT_EQ(Creator.Options, std::vector<int>{c.Options});
    }
}

// This viewer is not given the images on its command line. It gets a script file that lists them,
// one CT file for each of the three frames.
TEST_F(LauncherTest, OnDemand3DWritesEveryFileAndTheScript)
{
    TRQImageViewerInfo od = Viewer(ivtOnDemand3D, "od", QL_VIEWER_STANDIN_PATH);
    od.Module = odmDentalReformat;
    od.ImportToDbWhenOpening = false;
    Launcher.Viewers = {od};
    ASSERT_TRUE(Launcher.Launch("", Patient, Study, Series)) << Dump();
    EXPECT_EQ(Creator.Options, std::vector<int>{kDcoCT});
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Args.size(), 2u);
    EXPECT_EQ(records[0].Args[0], "/module:{" + OnDemand3DModuleGuid(odmDentalReformat) + "}");
    ASSERT_EQ(records[0].Args[1].rfind("/read:", 0), 0u);
    // Skips the six characters of "/read:", leaving the path of the script.
    const std::string script = records[0].Args[1].substr(6);
    EXPECT_EQ(fs::path(script).extension(), ".txt");
    const std::string text = CBridgeScratch::Read(script);
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    // Collects the text before each CR LF. After the loop, start lies behind the last line end, so
    // it equals the text size only if no unfinished line follows.
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    // Four lines of heading and one path for each of the three frames.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "CMV_ScriptReading_Type001");
    EXPECT_EQ(lines[1], "NUMIMAGES 3");
    EXPECT_EQ(lines[2], "DOIMPORT 0");
    EXPECT_EQ(lines[3], "Filepath");
    for (int i = 4; i < 7; ++i) {
        EXPECT_TRUE(fs::is_regular_file(lines[i])) << lines[i];
        EXPECT_EQ(fs::path(lines[i]).parent_path(), fs::path(Work));
    }
    // The three images and the script are all registered as temporary files.
    EXPECT_EQ(Temp.GetFiles().size(), 4u);
}

// With two viewers and no GUID in the call, the user is asked. A cancel is no error: nothing is
// reported or started, and the same launcher can be used again.
TEST_F(LauncherTest, SelectionByFormAndItsCancel)
{
    Launcher.Viewers = {Viewer(ivtOther, "one", QL_VIEWER_STANDIN_PATH), Viewer(ivtOther, "two", QL_VIEWER_STANDIN_PATH)};
    Launcher.LastUsedGuid = "two";
    std::string preselected;
    bool answer = false;
    // The captured answer switches this one hook from cancel to picking the first viewer, so both
    // launches run through the same path.
    Launcher.ChooseViewer = [&](const TRQImageViewerInfoVector& viewers, const std::string& guid,
                                TRQImageViewerInfo& chosen) {
        preselected = guid;
        if (answer) chosen = viewers[0];
        return answer;
    };
    EXPECT_FALSE(Launcher.Launch("", Patient, Study, Series));
    EXPECT_EQ(preselected, "two");
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(fs::exists(RecordFile));
    answer = true;
    EXPECT_TRUE(Launcher.Launch("", Patient, Study, Series));
    // The choice replaces the remembered "two", which served only as the preselection.
    EXPECT_EQ(Launcher.LastUsedGuid, "one");
}

// Three ways to fail before anything starts: an unknown GUID, a missing program and a type that
// Launch does not handle. The last one uses an existing program, so only its type can be the
// cause.
TEST_F(LauncherTest, SelectionFailures)
{
    struct Case {
        TRQImageViewerInfoVector Viewers;
        std::string Guid;
        std::string Message, Details;
    } cases[] = {
        {{Viewer(ivtOther, "one", QL_VIEWER_STANDIN_PATH)}, "nope",
         "Image viewer launching failed. Requested viewer could not be identified.", "Guid: nope"},
        {{Viewer(ivtOther, "one", "/no/such/viewer")}, "",
         "Image viewer launching failed. Executable file was not found.", "Viewer: /no/such/viewer"},
        {{Viewer(ivtZovuz, "z", QL_VIEWER_STANDIN_PATH)}, "", "Image viewer launching failed.",
         "Error: Unknown viewer type."},
    };
    for (const Case& c : cases) {
        Errors.clear();
        Launcher.Viewers = c.Viewers;
        EXPECT_FALSE(Launcher.Launch(c.Guid, Patient, Study, Series));
        ASSERT_EQ(Errors.size(), 1u) << c.Message;
        EXPECT_EQ(Errors[0].Text, c.Message);
        EXPECT_EQ(Errors[0].Details, c.Details);
        EXPECT_EQ(Errors[0].Type, 2);
    }
    // Checked once after the loop, which is enough because any start in any case would have left a
    // record file.
    EXPECT_FALSE(fs::exists(RecordFile));
}

TEST_F(LauncherTest, DiskSpaceBoundary)
{
    // 512 x 512 pixels, 2 bytes, 400 frames: 200 MiB, so 201 MiB are required.
    CSafePtr<CImage> big(new CImage(1, 1, 16, 2, CImage::TypeGrey));
    // Only the size fields are raised. The pixels were allocated for a single one, so this image
    // serves for the calculation and must not be read or filled.
    big->width = 512;
    big->height = 512;
    big->frameCount = 400;
    std::uint64_t free = 0;
    bool query = true;
    // Free space is given in MB. A return value of false stands for a query that failed, whatever
    // the value says.
    Launcher.GetFreeSpace = [&](const std::string&, std::uint64_t& value) {
        value = free;
        return query;
    };
    // Exactly the required amount is enough: 512 * 512 * 2 * 400 bytes are 200 MB, and one more is
    // asked for.
    free = 201;
    EXPECT_TRUE(Launcher.CheckDiskSpace(TRQImageViewerInfo(), big));
    EXPECT_TRUE(Errors.empty());
    free = 200;
    EXPECT_FALSE(Launcher.CheckDiskSpace(TRQImageViewerInfo(), big));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Text, "Image viewer launching failed. Not enough disk space available.");
    EXPECT_EQ(Errors[0].Details, "Path: " + Work + "\r\nSpace required: 201 MB\r\nSpace available: 200 MB");
    Errors.clear();
    query = false;
    // Unknown free space does not stop the launch. It is only reported, silently and with type 1.
    EXPECT_TRUE(Launcher.CheckDiskSpace(TRQImageViewerInfo(), big));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Text, "Free disk space for image viewer launching could not be checked.");
    EXPECT_TRUE(Errors[0].Silent);
    EXPECT_EQ(Errors[0].Type, 1);
}

// A missing program does not end the check early, so both problems show up in one go, the program
// first.
TEST_F(LauncherTest, CheckPathsReportsBothFailures)
{
    EXPECT_FALSE(Launcher.CheckPaths("Zed", "/no/exe", "/no/folder"));
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Errors[0].Text, "Failed to launch Zed because executable is missing.");
    EXPECT_EQ(Errors[0].Details, "Error: /no/exe");
    EXPECT_EQ(Errors[1].Text, "Failed to launch Zed because worklist folder is missing.");
    EXPECT_EQ(Errors[1].Details, "Error: /no/folder");
    Errors.clear();
    EXPECT_TRUE(Launcher.CheckPaths("Zed", QL_VIEWER_STANDIN_PATH, Work));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LauncherTest, RunningViewersOnePerProductType)
{
    TRQImageViewerInfo ivd1 = Viewer(ivtInVivoDental, "1", "/opt/a/InVivo.exe");
    TRQImageViewerInfo ivd2 = Viewer(ivtInVivoDental, "2", "/opt/b/Other.exe");
    TRQImageViewerInfo oth1 = Viewer(ivtOther, "3", "/opt/c/first");
    TRQImageViewerInfo oth2 = Viewer(ivtOther, "4", "/opt/d/second");
    // The flag matters only to the calls below that pass true, which count just the viewers to be
    // closed before a capture.
    ivd1.ForceClosingBeforeCapture = ivd2.ForceClosingBeforeCapture = true;
    oth2.ForceClosingBeforeCapture = true;
    Launcher.Viewers = {ivd1, ivd2, oth1, oth2};
    // Other.exe runs as a loaded module, FIRST by its command line, second
    // as a program file: only the first InVivoDental entry is tested.
    Launcher.ListProcesses = [] {
        // The three entries are found in three different ways. Only the last part of a path is
        // compared, without regard to case and with either kind of slash, so "C:\viewers\FIRST"
        // matches "/opt/c/first".
        return std::vector<TRQProcessInfo>{{"/usr/bin/wine", {"/x/OTHER.EXE"}, {"wine"}},
                                           {"/usr/bin/wine", {}, {"C:\\viewers\\FIRST"}},
                                           {"/opt/d/second", {}, {}}};
    };
    std::vector<std::string> names;
    // Other.exe is running, but its entry comes second among the InVivoDental ones and is passed
    // over, while entries of type ivtOther are each tested.
    EXPECT_TRUE(Launcher.GetRunningViewers(names, false));
    EXPECT_EQ(names, (std::vector<std::string>{GetImageViewerDisplayName(oth1), GetImageViewerDisplayName(oth2)}));
    // The list of names is replaced and not extended, so the vector can be used again without
    // clearing it.
    EXPECT_TRUE(Launcher.GetRunningViewers(names, true));
    EXPECT_EQ(names, std::vector<std::string>{GetImageViewerDisplayName(oth2)});
    // With the order reversed, the entry for Other.exe is the first of its type and is now found.
    Launcher.Viewers = {ivd2, ivd1};
    EXPECT_TRUE(Launcher.GetRunningViewers(names, true));
    EXPECT_EQ(names, std::vector<std::string>{GetImageViewerDisplayName(ivd2)});
}

TEST_F(LauncherTest, RunningStandInFoundInTheProcessList)
{
    // A copy of the stand-in of this test's own: other tests run the stand-in
    // at the same time, and the list must show this process alone.
    const std::string program = Root.File("standin-of-the-list");
    fs::copy_file(QL_VIEWER_STANDIN_PATH, program);
    fs::permissions(program, fs::perms::owner_all);
    // Keeps the copy running for three seconds, long enough to be seen in the process list.
    setenv("QL_VIEWER_SLEEP_MS", "3000", 1);
    int pid = RunProgram(std::vector<std::string>{program}, std::string());
    ASSERT_GT(pid, 0);
    TRQImageViewerInfo marked = Viewer(ivtOther, "m", program);
    marked.ForceClosingBeforeCapture = true;
    Launcher.Viewers = {marked};
    // The launcher in the container gets only its viewers. No ListProcesses hook is set, so the
    // search runs over the real processes.
    TRQComponentContainer container;
    auto owned = std::make_unique<TRQImageViewerLauncher>();
    owned->Viewers = Launcher.Viewers;
    container.SetViewerLauncher(std::move(owned));
    ASSERT_NE(container.Components.ViewerLauncher, nullptr);
    std::vector<std::string> names;
    EXPECT_TRUE(container.Components.ViewerLauncher->GetRunningViewers(names, true));
    EXPECT_EQ(names, std::vector<std::string>{GetImageViewerDisplayName(marked)});
    kill(pid, SIGTERM);
    // Waiting for the end matters: right after the signal the process could still be in the list
    // that the next call reads.
    WaitForProgram(pid, 5000);
    EXPECT_FALSE(container.Components.ViewerLauncher->GetRunningViewers(names, true));
}

// Adds what the plug-in path needs: a worklist folder, a source for the plug-in's paths and a
// picture with a pixel size. The tests call ExportAndLaunchZovuz, which waits for the plug-in and
// then deletes the exported file.
class ZovuzTest : public LauncherTest {
protected:
    std::string Worklist;
    CSafePtr<CImage> Image;
    void SetUp() override
    {
        // Must come first, since it creates the folders and sets the hooks that the lines below
        // use or replace.
        LauncherTest::SetUp();
        Worklist = Root.Path() + "/worklist";
        fs::create_directories(Worklist);
        // The first entry leads nowhere, and the second is the one in use, as the error texts
        // naming "Viewer z2" show. The two must keep this order for the tests to mean the same.
        TRQImageViewerInfo first = Viewer(ivtZovuz, "z1", "/no/first/plugin");
        TRQImageViewerInfo zovuz = Viewer(ivtZovuz, "z2", QL_VIEWER_STANDIN_PATH);
        zovuz.LocalZovuz = false;
        Launcher.Viewers = {first, zovuz};
        // Supplies the paths for a plug-in that is not local. The kind of patient ID chosen here
        // is why "P-17" follows "-id" in the arguments.
        Launcher.OnGetZovuzPaths = [this](void*, std::string& exe, std::string& wl, TRQPatientIdType& kind,
                                          bool& found) {
            exe = QL_VIEWER_STANDIN_PATH;
            wl = Worklist;
            kind = pitId;
            found = true;
        };
        // The hook of the base fixture waits for the program itself. Without it, the tests see the
        // launcher's own wait.
        Launcher.ReleaseProgram = nullptr;
        Image = Picture(rqitCephalo);
        // This pixel size comes back as the argument after "-scale".
        SetPixelSize(Image->info, 0.125, 0.125, true);
        Patient->SetValue("sex", "female");
        Patient->SetValue("date_of_birth", "1980-02-03");
    }
    // Counts the exported images still on disk, which shows whether the launcher deleted its file
    // or left it.
    int WorkFiles() const
    {
        int n = 0;
        for (auto& e : fs::directory_iterator(Work))
            if (e.path().extension() == ".dcm") ++n;
        return n;
    }
};

TEST_F(ZovuzTest, ArgumentsAndTheFileGoneAfterThePlugInEnded)
{
    ASSERT_TRUE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient)) << Dump();
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& a = records[0].Args;
    // The size is asserted before index 10 is read; a missing argument would also shift all that
    // follow it.
    ASSERT_EQ(a.size(), 22u) << ::testing::PrintToString(a);
    const std::string file = a[10];
    std::vector<std::string> expected{"-id", "P-17", "-fn", "Anna", "-ln", "Berg \"Quote\"", "-bd", "1980-02-03",
                                      "-female", "-im", file, "-imno", GetImageGuid(Image), "-ceph", "-scale",
                                      "0.125", "-imdupact", "overwrite", "-wl", Worklist, "-exe",
                                      QL_VIEWER_STANDIN_PATH};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(fs::path(file).extension(), ".dcm");
    EXPECT_EQ(records[0].Files, (std::vector<std::string>{file, QL_VIEWER_STANDIN_PATH}))
        << "the plug-in saw its image";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Creator.Options, std::vector<int>{kDcoDXPresentation});
    EXPECT_TRUE(Image.Get()) << "the caller keeps its image";
    // This way of starting a viewer leaves the remembered selection alone.
    EXPECT_TRUE(Launcher.LastUsedGuid.empty());
    EXPECT_TRUE(NonLog().empty());
}

TEST_F(ZovuzTest, PhotoWithoutNameOrPixelSize)
{
    CSafePtr<CImage> photo = Picture(rqitPhoto);
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetValue("patient_id", "9");
    // Written with a capital letter, the value adds no "-female" argument, unlike the lower-case
    // one of the fixture.
    patient->SetValue("sex", "Female");
    ASSERT_TRUE(Launcher.ExportAndLaunchZovuz(photo, Series, Study, patient)) << Dump();
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& a = records[0].Args;
    // A missing name is sent as "Unknown", a missing birth date leaves "-bd" out, and a missing
    // pixel size gives a scale of 0. The path is taken from the arguments themselves, with a size
    // test so that a short list fails in the comparison and not on the index.
    std::vector<std::string> expected{"-id", "9", "-fn", "Unknown", "-ln", "Unknown", "-im", a.size() > 7 ? a[7] : "",
                                      "-imno", GetImageGuid(photo), "-photo", "-scale", "0", "-imdupact",
                                      "overwrite", "-wl", Worklist, "-exe", QL_VIEWER_STANDIN_PATH};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(Creator.Options, std::vector<int>{0});
}

TEST_F(ZovuzTest, PastTheWaitTheFileStaysForTheRunningPlugIn)
{
    // The plug-in runs for 1500 ms but the launcher waits only 200 ms, so the wait ends first. The
    // launch still counts as a success.
    setenv("QL_VIEWER_SLEEP_MS", "1500", 1);
    Launcher.ZovuzTimeoutMs = 200;
    int startedPid = 0;
    // Starts the real program and keeps its process ID, so the test can wait for it at the end.
    Launcher.StartProgram = [&](const std::vector<std::string>& arguments) {
        return startedPid = RunProgram(arguments, std::string());
    };
    // An empty hook leaves the running program to the test.
    Launcher.ReleaseProgram = [](int) {};
    ASSERT_TRUE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient)) << Dump();
    ASSERT_GT(startedPid, 0);
    EXPECT_EQ(WorkFiles(), 1) << "not deleted under the running plug-in";
    EXPECT_EQ(Temp.GetFiles().size(), 1u) << "left to the temporary-file clean-up";
    EXPECT_TRUE(WaitForProgram(startedPid, 5000));
}

TEST_F(ZovuzTest, WithinTheWaitUnderAnInjectedClock)
{
    // The plug-in ends on the third look; the clock moves 100 ms per pause.
    std::int64_t now = 0;
    // Looks 1 and 2 say that the program still runs, each followed by a pause of 100 ms; look 3
    // says that it ended, with the clock at 200.
    int looks = 0;
    TRQVDDSWaitHooks hooks;
    hooks.NowMs = [&] { return now; };
    // The pause only moves the clock on, so the test takes no real time.
    hooks.Pause = [&](int ms) {
        now += ms;
        return true;
    };
    Launcher.SetWaitHooks(hooks);
    // No program is started at all; the number only has to come back in ProgramEnded.
    Launcher.StartProgram = [](const std::vector<std::string>&) { return 4242; };
    Launcher.ProgramEnded = [&](int pid) { return pid == 4242 && ++looks >= 3; };
    ASSERT_TRUE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient)) << Dump();
    EXPECT_EQ(now, 200);
    EXPECT_EQ(WorkFiles(), 0);
}

TEST_F(ZovuzTest, FailuresStartNothingAndLeaveNoFile)
{
    // With no source for the paths, both stay unset. The failed launch is reported first and the
    // two missing paths after it.
    Launcher.OnGetZovuzPaths = nullptr;
    EXPECT_FALSE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient));
    ASSERT_EQ(Errors.size(), 3u);
    EXPECT_EQ(Errors[0].Details, "Error: Viewer could not be executed.");
    EXPECT_EQ(Errors[1].Text, "Failed to launch Viewer z2 because executable is missing.");
    EXPECT_EQ(Errors[2].Text, "Failed to launch Viewer z2 because worklist folder is missing.");
    EXPECT_FALSE(fs::exists(RecordFile));

    Errors.clear();
    // The only viewer is of another type. The call does not fall back on it, even though its
    // program exists.
    Launcher.Viewers = {Viewer(ivtOther, "o", QL_VIEWER_STANDIN_PATH)};
    EXPECT_FALSE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Details, "Error: You must configure external viewers from Image Viewer settings dialog "
                                 "before images can be opened.");

    // A local plug-in, its paths from the user's registry store, that cannot
    // be started: reported, the file deleted.
    Errors.clear();
    TRQImageViewerInfo zovuz = Viewer(ivtZovuz, "z", QL_VIEWER_STANDIN_PATH);
    // A local plug-in takes its paths from the registry reader and not from OnGetZovuzPaths.
    zovuz.LocalZovuz = true;
    Launcher.Viewers = {zovuz};
    // The registry gives only the data node, and the worklist folder is expected below it under
    // this name. It has to exist for the path check to pass.
    fs::create_directories(Root.Path() + "/node/WorkList");
    std::vector<std::string> asked;
    // Notes each question in order and answers by the value's name, so the test checks both what
    // was asked and the sequence.
    Launcher.ReadUserRegistry = [&](const std::string& key, const std::string& name, std::string& value) {
        asked.push_back(key + "|" + name);
        value = name == "ZovuzPath" ? QL_VIEWER_STANDIN_PATH : Root.Path() + "/node";
        return true;
    };
    // A process ID of 0 means that the start failed. By then the image is already exported, so the
    // launcher has to delete it.
    Launcher.StartProgram = [](const std::vector<std::string>&) { return 0; };
    EXPECT_FALSE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient));
    ASSERT_EQ(Errors.size(), 1u) << Dump();
    EXPECT_EQ(Errors[0].Details, "Error: Viewer could not be executed.");
    EXPECT_EQ(WorkFiles(), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"Software\\Ilexis AB\\Zovuz\\Zovuz Paths|ZovuzPath",
                                               "Software\\Ilexis AB\\Zovuz\\Settings|Zovuz Data Node"}));
}

TEST_F(ZovuzTest, TheContainerRoutineHandsOneImageToThePlugIn)
{
    TRQComponentContainer container;
    auto owned = std::make_unique<TRQImageViewerLauncher>();
    // Kept because the pointer moves into the container below. It is valid only while the
    // container has this launcher.
    TRQImageViewerLauncher* launcher = owned.get();
    launcher->WorkFolder = Work;
    launcher->ImageCreator = &Creator;
    launcher->Viewers = Launcher.Viewers;
    launcher->OnGetZovuzPaths = Launcher.OnGetZovuzPaths;
    container.SetViewerLauncher(std::move(owned));
    // Handing over the launcher is what fills this routine, and taking it away at the end empties
    // it again.
    ASSERT_TRUE(container.Components.Routines.LaunchViewerWithImages);
    // Two images are not handed over; one is.
    container.Components.Routines.LaunchViewerWithImages({Image, Image}, Series, Study, Patient);
    // The missing record file shows that the call with two images started nothing.
    EXPECT_FALSE(fs::exists(RecordFile));
    container.Components.Routines.LaunchViewerWithImages({Image}, Series, Study, Patient);
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_GE(records[0].Args.size(), 2u);
    EXPECT_EQ(records[0].Args[1], "P-17");
    container.SetViewerLauncher(nullptr);
    EXPECT_EQ(container.Components.ViewerLauncher, nullptr);
    // The routine must go together with the launcher, or a later call would reach an object that
    // is gone.
    EXPECT_FALSE(container.Components.Routines.LaunchViewerWithImages);
}

TEST_F(LauncherTest, InVivoDentalProjectFile)
{
    Launcher.Viewers = {Viewer(ivtInVivoDental, "ivd", QL_VIEWER_STANDIN_PATH)};
    // First without a handler: the project is added but never written.
    ASSERT_TRUE(Launcher.Launch("", Patient, Study, Series)) << Dump();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Project file for InVivoDental is missing. Any changes you make in the InVivoDental are "
                        "not saved to the database.");
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    // Only the image is passed, since no project file was written.
    EXPECT_EQ(records[0].Args.size(), 1u);
    // The project entry stays in the series even so, and the second launch uses this same entry.
    EXPECT_EQ(Series->GetExtraFileCount(), 1u);

    fs::remove(RecordFile);
    Shown.clear();
    std::string askedGuid;
    // Stands for the extraction from the database: it writes the project to the path it is given.
    // Once that file exists, it becomes the viewer's second argument.
    Launcher.OnExtractExtraFile = [&](void*, const std::string& content, const std::string& guid) {
        askedGuid = guid;
        std::ofstream(content) << "project";
    };
    ASSERT_TRUE(Launcher.Launch("", Patient, Study, Series)) << Dump();
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(askedGuid, Series->GetExtraFile(0)->GetGuid().GetString());
    records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Args.size(), 2u);
    EXPECT_EQ(fs::path(records[0].Args[1]).parent_path(), fs::path(Work));
    EXPECT_EQ(records[0].Files.size(), 2u);
    // Two launches, one conversion each.
    EXPECT_EQ(Creator.Options, (std::vector<int>{kDcoEnhancedCT, kDcoEnhancedCT}));
}

}  // namespace

// ---- The desktop side: the selection form and the plug-in wait's Cancel ----

#include "bridges/qt/ViewerLauncherBinding.h"
#include "support/qt/QtTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

TEST_F(LauncherTest, TheSelectionFormStartsTheViewerPickedInIt)
{
    qttest::EnsureQtApplication();
    BindViewerLauncherDialogs(Launcher);
    // Set after the binding, so this is the hook in force when Launch runs and the record is
    // complete when it is read.
    Launcher.ReleaseProgram = [](int pid) { WaitForProgram(pid, 10000); };
    Launcher.Viewers = {Viewer(ivtOther, "one", QL_VIEWER_STANDIN_PATH), Viewer(ivtSimPlant, "two", QL_VIEWER_STANDIN_PATH)};
    // In upper case on purpose: the preselection ignores case and must still find the second row.
    Launcher.LastUsedGuid = "TWO";
    int preselectedRow = -1;
    // Has to exist before Launch, which does not return while the form is open. The driver works
    // on the form from inside that call.
    qttest::ModalDialogDriver driver(
        [&](QWidget* modal) {
            QListWidget* list = modal->findChild<QListWidget*>();
            // A dialog without a list is not the selection form and is left alone.
            if (!list) return;
            preselectedRow = list->currentRow();
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text().contains("OK")) QTest::mouseClick(button, Qt::LeftButton);
        },
        20000);
    ASSERT_TRUE(Launcher.Launch("", Patient, Study, Series)) << Dump();
    EXPECT_EQ(preselectedRow, 1);
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_FALSE(records[0].Args.empty());
    EXPECT_EQ(records[0].Args[0], "-sf") << "the SimPlant entry was started";
    // The remembered GUID now has the spelling of the entry and no longer the "TWO" set above.
    EXPECT_EQ(Launcher.LastUsedGuid, "two");
}

TEST_F(ZovuzTest, CancelOfTheWaitLeavesTheFileToTheRunningPlugIn)
{
    qttest::EnsureQtApplication();
    BindViewerLauncherDialogs(Launcher);
    // The plug-in would run for 20 seconds, so the wait ends by the click and not by the program.
    setenv("QL_VIEWER_SLEEP_MS", "20000", 1);
    int startedPid = 0;
    Launcher.StartProgram = [&](const std::vector<std::string>& arguments) {
        return startedPid = RunProgram(arguments, std::string());
    };
    Launcher.ReleaseProgram = [](int) {};
    bool clicked = false;
    qttest::ModalDialogDriver driver(
        [&](QWidget* modal) {
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                // A disabled Cancel button is passed over without setting clicked. The return
                // after the click keeps the loop away from the other buttons of a dialog that may
                // be closing.
                if (button->text().contains("Cancel") && button->isEnabled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                    return;
                }
            }
        },
        20000);
    // Cancel ends only the wait. The plug-in was started, so the launch succeeds and the file
    // stays on disk and in the temporary file list.
    ASSERT_TRUE(Launcher.ExportAndLaunchZovuz(Image, Series, Study, Patient)) << Dump();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(WorkFiles(), 1);
    EXPECT_EQ(Temp.GetFiles().size(), 1u);
    ASSERT_GT(startedPid, 0);
    kill(startedPid, SIGTERM);
    EXPECT_TRUE(WaitForProgram(startedPid, 5000));
}

}  // namespace

namespace {

// The container offers this function only while it has a launcher: it is empty before, filled by
// SetViewerLauncher and empty again after the launcher is taken away.
TEST_F(LauncherTest, TheContainerOpensA3DSeriesThroughTheLauncher)
{
    TRQComponentContainer container;
    EXPECT_FALSE(container.LaunchOutsideViewer) << "no launcher: the container says 3D is not supported";
    auto owned = std::make_unique<TRQImageViewerLauncher>();
    // Used below to read LastUsedGuid after the container took over; it must not be used once the
    // launcher is removed.
    TRQImageViewerLauncher* launcher = owned.get();
    launcher->WorkFolder = Work;
    launcher->ImageCreator = &Creator;
    launcher->Ready = true;
    launcher->ReleaseProgram = [](int pid) { WaitForProgram(pid, 10000); };
    TRQImageViewerInfo other = Viewer(ivtOther, "g", QL_VIEWER_STANDIN_PATH);
    other.CmdLineParams = "[image_file]";
    launcher->Viewers = {other};
    container.SetViewerLauncher(std::move(owned));
    ASSERT_TRUE(container.LaunchOutsideViewer);
    // The order of arguments is the reverse of Launch: series, study, patient.
    EXPECT_TRUE(container.LaunchOutsideViewer("", Series, Study, Patient));
    std::vector<CRecord> records = ReadRecords(RecordFile);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Args.size(), 1u);
    // Equal lists mean that the single argument was a file on disk while the viewer ran.
    EXPECT_EQ(records[0].Files, records[0].Args);
    EXPECT_EQ(launcher->LastUsedGuid, "g");
    container.SetViewerLauncher(nullptr);
    EXPECT_FALSE(container.LaunchOutsideViewer);
}

}  // namespace
