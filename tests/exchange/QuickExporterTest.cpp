// The quick exporter over fake events: forms answer picture names and
// pictures, unopened series answer DICOM images (plain pictures stand in for
// them here), and the files land in the target folder under free names.

#include "exchange/QuickExporter.h"

#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageFormatTableAccess.h"
#include "metadata/ImageInfo.h"
#include "settings/FileFormatManager.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace quick_exporter_test {

namespace fs = std::filesystem;

namespace {

// Stands in for the modal progress window. ShowModal must block as a real one does while still
// running what the worker queues for the main thread, otherwise both sides would wait for each
// other.
class CLoop : public IRQExportProgressWindow {
public:
    explicit CLoop(CQueuedMainThreadInvoker& invoker) : Invoker(invoker) {}
    void SetStatusText(const std::string&) override {}
    void SetProgress(int value) override { Progress.push_back(value); }
    void SetCancelEnabled(bool) override {}
    // The request to close takes effect at once here; it is the condition that ends the loop in
    // ShowModal.
    void StartTimer() override { Closed = true; }
    void ShowModal() override
    {
        // The start signal comes from inside ShowModal, before the serving loop, so the work
        // begins with the window already up.
        OnStart();
        Invoker.WaitServing([this] { return Closed; });
    }
    CQueuedMainThreadInvoker& Invoker;
    std::vector<int> Progress;
    bool Closed = false;
};

// Builds a 6 by 4 grey picture whose first pixel equals the seed, so a test can tell which picture
// ended up in a file. The fixed time 14:07:09 with the date 2008-03-05 gives the name part
// 05032008_140709.
CSafePtr<CImage> Picture(unsigned seed, const std::string& date)
{
    CSafePtr<CImage> image(new CImage(6, 4, 8, 1, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < image->frameSize; ++i) {
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(seed + i);
    }
    CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode("image"));
    SetImageDateTime(xml, date, "14:07:09", "");
    image->SetInfo(xml);
    return image;
}

// Wires an exporter to in-memory answers: forms offer the pictures "one" and "two", while warnings
// and exported paths are collected in vectors. The callbacks capture this, so the fixture has to
// stay in place while the exporter is used.
struct QuickExporterFixture {
    QuickExporterFixture()
    {
        RegisterAllImageFormats();
        ConnectImageFormatTableToSettings();
        exporter.Invoker = invoker;
        exporter.CreateProgressWindow = [this]() -> std::unique_ptr<IRQExportProgressWindow> {
            return std::make_unique<CLoop>(*invoker);
        };
        exporter.ShowWarning = [this](const std::string& text) { warnings.push_back(text); };
        exporter.Patient = dbsample::MakePatient("John", "Smith", "1", "1970-01-01", "M");
        // The process id keeps parallel test processes apart. The two levels a/b do not exist yet,
        // so a run has to create nested folders, and two parent_path steps lead back to the folder
        // that is cleaned up.
        exporter.TargetFolder = (fs::temp_directory_path() / ("ql-quick-export-" + std::to_string(getpid())) / "a" / "b").string();
        fs::remove_all(fs::path(exporter.TargetFolder).parent_path().parent_path());
        exporter.OnGetImageNames = [](TRQQuickExporter*, IRQDocumentForm*, std::vector<std::string>& names) {
            names = {"one", "two"};
        };
        exporter.OnGetImage = [this](TRQQuickExporter*, IRQDocumentForm*, CSafePtr<CImage>& image,
                                     const std::string& name) {
            // A name equal to missing leaves the image pointer unset, which is how a test provokes
            // GetImageFailed for one picture.
            if (name != missing) {
                image = Picture(name == "one" ? 1 : 2, "2008-03-05");
            }
        };
        exporter.OnFileExported = [this](TRQQuickExporter*, const std::string& file) { exported.push_back(file); };
    }
    // The body runs before the members are destroyed, so TargetFolder can still be read here.
    ~QuickExporterFixture() { fs::remove_all(fs::path(exporter.TargetFolder).parent_path().parent_path()); }
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    TRQQuickExporter exporter;
    std::vector<std::string> warnings, exported;
    std::string missing;
    // Any non-null value will do, because it just has to differ from the null entry that one test
    // puts in Forms.
    IRQDocumentForm* form = reinterpret_cast<IRQDocumentForm*>(0x10);  // never dereferenced
};

}  // namespace

TEST(QuickExporter, FormPicturesGoToTheCreatedFolderUnderFreeNames)
{
    QuickExporterFixture f;
    f.exporter.FileFormat = 4;  // PNG
    // The null entry must be passed over: the two expected files both come from the second entry.
    f.exporter.Forms = {nullptr, f.form};
    EXPECT_TRUE(f.exporter.Run());
    const std::string folder = f.exporter.TargetFolder + "/";
    // Both pictures carry the same patient, date and time, so their names collide and the second
    // one gets _2.
    EXPECT_EQ(f.exported, (std::vector<std::string>{folder + "Smith_John_05032008_140709.png",
                                                      folder + "Smith_John_05032008_140709_2.png"}));
    EXPECT_TRUE(f.warnings.empty());
    CSafePtr<CImage> first = CImageFormatContainer().Load(f.exported[0].c_str(), false);
    ASSERT_TRUE(first.Get());
    // Pixel 0 equals the seed, and seed 1 belongs to "one", so the pictures were written in the
    // order of their names.
    EXPECT_EQ(first->GetFrameBuffer(0)[0], 1);
    // A second run of the same pictures takes the next numbers.
    f.exported.clear();
    EXPECT_TRUE(f.exporter.Run());
    EXPECT_EQ(f.exported, (std::vector<std::string>{folder + "Smith_John_05032008_140709_3.png",
                                                      folder + "Smith_John_05032008_140709_4.png"}));
}

TEST(QuickExporter, FailedPicturesAreReportedByReason)
{
    QuickExporterFixture f;
    f.exporter.FileFormat = 4;
    f.exporter.Forms = {f.form};
    f.missing = "two";
    // One failed picture makes the whole run return false, even though "one" can still be
    // exported.
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.GetResultCountByReason("GetImageFailed"), 1);
    EXPECT_EQ(f.warnings, std::vector<std::string>{"Some images could not be prepared for exporting."});

    f.warnings.clear();
    // With missing cleared both pictures arrive again, so the count of 2 below comes from the
    // format alone. The warning has no line about preparing, which shows that the results of the
    // first run are gone.
    f.missing.clear();
    f.exporter.FileFormat = 42;  // no such format
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.GetResultCountByReason("InvalidFormat"), 2);
    EXPECT_EQ(f.warnings, std::vector<std::string>{"Some images could not be exported using selected file format."});
}

TEST(QuickExporter, UnopenedSeriesAreWrittenAsNumberedFilesThatMoveTogether)
{
    QuickExporterFixture f;
    f.exporter.FileFormat = 4;
    // The study and the series stay null, since the fake handler below ignores them and the
    // patient is enough for the file name.
    f.exporter.UnopenedImages.push_back({f.exporter.Patient, {}, {}});
    f.exporter.OnGetDicomImages = [](TRQQuickExporter*, std::vector<CSafePtr<CImage>>& images,
                                     const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                     const CSafePtr<CImageSeries>&) {
        images = {Picture(1, "2008-03-05"), Picture(2, "2008-03-05"), Picture(3, "2008-03-05")};
    };
    // The folder is made here because an ofstream does not create missing folders, and the
    // blocking file must exist before the run.
    fs::create_directories(f.exporter.TargetFolder);
    std::ofstream(f.exporter.TargetFolder + "/Smith_John_05032008_140709_2.png") << "taken";
    EXPECT_TRUE(f.exporter.Run());
    // The series would be called _1, _2 and _3, but _2 is taken. The whole block therefore moves
    // under _2, giving _2_1, _2_2 and _2_3 instead of skipping one number.
    const std::string base = f.exporter.TargetFolder + "/Smith_John_05032008_140709_2_";
    EXPECT_EQ(f.exported, (std::vector<std::string>{base + "1.png", base + "2.png", base + "3.png"}));
}

TEST(QuickExporter, AFolderThatCannotBeMadeStopsBeforeTheStart)
{
    QuickExporterFixture f;
    // This is the top folder of the test, two levels above the target. A regular file in its place
    // makes it impossible to create a/b below it.
    const fs::path blocker = fs::path(f.exporter.TargetFolder).parent_path().parent_path();
    fs::create_directories(blocker.parent_path());
    std::ofstream(blocker.string()) << "a file where a folder should be";
    f.exporter.Forms = {f.form};
    EXPECT_FALSE(f.exporter.Run());
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_EQ(f.warnings[0], "Path \"" + f.exporter.TargetFolder + "\" does not exist and it could not be created automatically.");
    EXPECT_TRUE(f.exported.empty());
    fs::remove(blocker);
}

TEST(QuickExporter, MessageTemplatesKeepTheirValueWhateverTheTranslation)
{
    // The value goes into the first %s and nothing else is interpreted: later placeholders stay as
    // text, and a template without one gets the value appended after a space. A faulty translation
    // can therefore never lose the path.
    EXPECT_EQ(FormatMessageTemplate("Path \"%s\" is gone.", "/a"), "Path \"/a\" is gone.");
    EXPECT_EQ(FormatMessageTemplate("No placeholder", "/a"), "No placeholder /a");
    EXPECT_EQ(FormatMessageTemplate("%s %s %d", "x"), "x %s %d");
}

}  // namespace quick_exporter_test
