// Export Patient to Viewer end to end: the main window opens a folder holding
// one exported patient, the action asks for the target folder (answered in
// the folder dialog), the export runs under its progress window, and a
// second folder database scans the result: the same patient, series and
// full-mouth series, with equal pixels and the export's file names.

#include "AppFolderDatabase.h"
#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "controls/qt/RQProgressForm.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/Guid.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "database/RecordXml.h"
#include "metadata/ImageGeometry.h"
#include "database/ExportedImages.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/MainThreadInvoker.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "patients/qt/FormPatientSearch.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "thumbnails/qt/FormImageDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace {

// One patient exported whole: panorama, cephalometric, four intraorals held
// by a full-mouth series, a projection series of three pictures of a
// tomography study, a panorama stack of two layers (one group over two
// series) and a CBCT volume, which the export leaves out.
const char* const kVTStudyGuid = "6f1f3c2a-5a8e-4a0e-9a71-3b0c4d5e6f70";

// Writes ten series in a fixed order: 0 the panorama, 1 the cephalometric, 2 to 5 the intraorals,
// 6 the projection series, 7 and 8 the stack's layers, 9 the volume. The tests depend on these
// counts, both for the number of series they expect back and for the numbers in the exported file
// names, so a series added here changes those expectations too.
void WritePatient(const fs::path& folder)
{
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    std::vector<dbsample::ExportSeries> series;
    series.push_back(dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(300, 140, 1)}, "2024-05-02"));
    series.push_back(dbsample::MakeExportSeries(rqitCephalo, {dbsample::MakePanoramicImage(200, 160, 2)}, "2024-05-02"));
    for (unsigned i = 0; i < 4; ++i) {
        series.push_back(
            dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(80, 60, 3 + i)}, "2024-05-02"));
    }
    dbsample::ExportSeries projection = dbsample::MakeExportSeries(
        rqitProjection,
        {dbsample::MakePanoramicImage(120, 60, 8), dbsample::MakePanoramicImage(120, 60, 9),
         dbsample::MakePanoramicImage(120, 60, 10)},
        "2024-05-02");
    // The study's GUID goes both into the export entry and into the series' own info. The first
    // test later expects this series to be linked to exactly one tomography study.
    projection.VTStudyGuids = {kVTStudyGuid};
    projection.Series->GetInfo()->SetAttributeChildValue("vt_study_guid", kVTStudyGuid);
    series.push_back(projection);
    // Created once outside the loop, so that both layers carry the same group; inside it each
    // layer would get a group of its own. The layers differ in their index, 0 and 1 of 2.
    const std::string group = CGuid().GetString();
    for (int layer = 0; layer < 2; ++layer) {
        dbsample::ExportSeries stack = dbsample::MakeExportSeries(
            rqitPanorama, {dbsample::MakePanoramicImage(300, 140, 11 + static_cast<unsigned>(layer))}, "2024-05-02");
        stack.ImageGroupGuid = group;
        stack.GroupIndex = layer;
        stack.GroupCount = 2;
        series.push_back(stack);
    }
    // Added last, so the volume does not shift the positions the full-mouth series refers to.
    series.push_back(dbsample::MakeExportSeries(rqitCBCTVolume, {dbsample::MakeVolumeSlice(64, 64, 0, 4, 13)},
                                                "2024-05-02"));
    dbsample::ExportFms fms;
    fms.Guid = CGuid().GetString();
    // Positions in `series`, here the four intraorals. A series inserted before them would make
    // the slots point at other pictures.
    fms.SlotSeries = {2, 3, 4, 5};
    writer.WritePatientExport("Almeida_export", series, {fms}, patient, study);
}

// What a folder database holds of its only patient: per series GUID the
// modality, how many tomography studies it is linked to (the database gives
// them GUIDs of its own per scan), each picture's pixels and the group GUID
// of the first picture.
struct SeriesContent {
    std::string Modality;
    std::size_t VTStudies = 0;
    std::vector<std::vector<unsigned char>> Pixels;
    std::string Group;
    // The image XML of each picture without the export description, the
    // temporary data and the group GUID (which the export renews).
    std::vector<std::string> Xml;
    // Group is left out on purpose: the export gives the stack a new group GUID, so comparing it
    // would fail for a correct export. The first test checks the groups separately.
    bool operator==(const SeriesContent& other) const
    {
        return Modality == other.Modality && VTStudies == other.VTStudies && Pixels == other.Pixels &&
               Xml == other.Xml;
    }
};

// Reads the only patient of a scanned database into a form that can be compared, keyed by series
// GUID. Without a patient it returns an empty map and leaves `name` and `fmsCount` as the caller
// set them.
std::map<std::string, SeriesContent> PatientContent(TRQLiteDatabase& database, std::string& name, int& fmsCount)
{
    std::map<std::string, SeriesContent> result;
    std::list<CSafePtr<CPatient>> patients;
    database.GetPatientList(patients);
    // ASSERT_EQ cannot be used in a function that returns a value, so the check only records the
    // failure, and the return below keeps front() from being called on an empty list.
    EXPECT_EQ(patients.size(), 1u);
    if (patients.empty()) {
        return result;
    }
    name = patients.front()->GetLastName() + ", " + patients.front()->GetFirstName();
    std::list<CSafePtr<CImageSeries>> series;
    database.GetSeries(series, patients.front(), false);
    for (const auto& one : series) {
        SeriesContent content;
        content.Modality = ImageTypeToText(GetSeriesModality(one->GetInfo()));
        std::vector<std::string> vtStudies;
        database.GetVTStudyGuidsForSeries(one->GetGuid().GetString(), &vtStudies);
        content.VTStudies = vtStudies.size();
        for (unsigned i = 0; i < one->GetImageCount(); ++i) {
            CSafePtr<CImage> image = one->GetImage(i);
            // Stays empty when the picture is missing and is still added to Pixels. Pixels
            // therefore has one entry for each picture of the series, while Xml has entries only
            // for those that were there.
            std::vector<unsigned char> pixels;
            if (image.Get()) {
                // Copies the bytes of the first frame; further frames would not be compared.
                pixels.assign(image->GetFrameBuffer(0), image->GetFrameBuffer(0) + image->frameSize);
                int index = 0, count = 0;
                std::string group;
                // The removals below work on a new node made from the picture's info, so the
                // picture itself is not the one being edited.
                CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode(*image->info));
                // Only the GUID is replaced, by the same text on both sides; index and count are
                // written back unchanged. A layer that lost its place in the stack, say 1 of 2
                // becoming 0 of 2, still shows up as a difference in the XML.
                if (GetImageGroup(xml, group, index, count)) {
                    SetImageGroup(xml, "", index, count);
                }
                // The first picture speaks for the series. The text is empty when that picture
                // belongs to no group, which is how the test later tells stack layers from other
                // series.
                if (i == 0) {
                    content.Group = group;
                }
                DeleteExportedImagesXml(xml);
                RemoveAllTempData(xml);
                content.Xml.push_back(xml->GetXml());
            }
            content.Pixels.push_back(pixels);
        }
        // GUIDs are lower-cased, as the source and the export may spell the same one in different
        // letter case and would then not find each other in the map.
        result[LowerTextAscii(one->GetGuid().GetString())] = content;
    }
    std::list<CSafePtr<CFMSeries>> fms;
    database.GetFMS(fms, patients.front());
    fmsCount = static_cast<int>(fms.size());
    return result;
}

}  // namespace

// Runs the export through the window, then compares source and result by scanning each folder into
// a database of its own. What is compared therefore comes from the files on disk, not from what
// the window holds in memory.
TEST(ExportPatientToViewer, TheMainWindowExportsTheOpenPatientIntoTheChosenFolder)
{
    // A QApplication has to exist before the first widget is created.
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::FreshFolder("ql-export-", "source");
    const fs::path target = apptest::FreshFolder("ql-export-", "target");
    WritePatient(images);
    const fs::path program = apptest::ProgramFolder("ql-export-");
    CFakeMessages messages;
    const TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);

    // The handlers below hold these by reference; declared before the watcher, they outlive it.
    bool folderAsked = false, progressSeen = false, midShot = false;
    apptest::CModalWatcher watcher;
    // The handlers are in place before the window is shown, because a modal dialog blocks its
    // caller until someone answers it. Without a last name the first listed patient is opened,
    // which is enough with only one in the folder.
    watcher.handlers.push_back(apptest::OpenPatientFromSearch());
    watcher.handlers.push_back(apptest::CloseImageDialog());
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            return false;
        }
        folderAsked = true;
        EXPECT_EQ(dialog->windowTitle(), "Select export path");
        EXPECT_TRUE(dialog->fileMode() == QFileDialog::Directory);
        // The target is set twice: as the directory shown and as text in the name field. The field
        // is looked up by its object name inside Qt's own dialog and is skipped if it is not
        // found.
        dialog->setDirectory(QString::fromStdString(target.string()));
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            edit->setText(QString::fromStdString(target.string()));
        }
        // accept() is protected in QFileDialog, so it is called by name. Queued, it runs only
        // after this handler has returned, and the dialog does not close while it is still being
        // worked on here.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* progress = qobject_cast<TRQProgressForm*>(modal);
        if (!progress) {
            return false;
        }
        progressSeen = true;
        // A picture of the window mid-export, once its bar has moved.
        QPointer<TRQProgressForm> window(progress);
        // The handler has to return for the export to go on, so a timer watches the bar instead of
        // a wait. As a child of the progress window the timer is deleted with it.
        auto* poll = new QTimer(progress);
        QObject::connect(poll, &QTimer::timeout, poll, [window, poll, &midShot] {
            // No expectation reads midShot: an export that ends before a tick sees the bar above
            // zero leaves no picture, but does not fail the test.
            if (window && window->ProgressBar()->value() > 0 && !midShot) {
                midShot = true;
                qttest::SaveScreenshot(window.data(), "export_progress");
                poll->stop();
            }
        });
        poll->start(1);
        return true;
    });

    // Declared after `messages`, whose address the options carry, so the window is destroyed
    // first.
    TFormMain form(options);
    ASSERT_TRUE(apptest::ShownWithActivePatient(form, {1000, 700}));
    TRQComponentContainer* container = form.GetContainer();
    // Counted after the start, so that a message shown while opening cannot pass for the export's
    // result.
    const std::size_t messagesBefore = messages.Messages.size();
    // The checks below follow directly, without a wait: they rely on the call returning only after
    // the folder dialog was answered and the export has ended.
    container->ExecuteActionByName("ActionExportPatientToViewer", true);
    EXPECT_TRUE(folderAsked);
    EXPECT_TRUE(progressSeen);
    ASSERT_GT(messages.Messages.size(), messagesBefore);
    EXPECT_EQ(messages.Messages.back().first, "Export was completed successfully.");
    EXPECT_EQ(messages.Messages.back().second, rqmtInformation);
    for (const auto& message : messages.Messages) {
        std::cout << "message: " << message.first << "\n";
    }
    for (const auto& error : messages.Errors) {
        std::cout << "error: " << error << "\n";
    }

    // The names of the export, and the program beside them.
    for (const char* name : {"Almeida_Ines_Pan01.png", "Almeida_Ines_Pan01_thumb.jpg", "Almeida_Ines_Ceph01.png",
                             "Almeida_Ines_Intra01.png", "Almeida_Ines_Intra04.png", "Autorun.inf",
                             "Translations.mld", "libFiltrix.so"}) {
        EXPECT_TRUE(fs::exists(target / name)) << name;
    }
    // No file name may contain ".part", which would be a file left unfinished.
    for (const auto& entry : fs::directory_iterator(target)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
    }

    // A second folder database reads the export back as the source: the
    // same patient, series (by GUID), tomography links, full-mouth series
    // and pixels; the CBCT volume is left out; the stack's layers share a
    // group again, under a new GUID.
    auto source = apptest::ScanFolder(images);
    auto exported = apptest::ScanFolder(target);
    std::string sourceName, exportedName;
    int sourceFms = 0, exportedFms = 0;
    auto before = PatientContent(*source, sourceName, sourceFms);
    const auto after = PatientContent(*exported, exportedName, exportedFms);
    EXPECT_EQ(exportedName, sourceName);
    EXPECT_EQ(exportedFms, 1);
    EXPECT_EQ(sourceFms, 1);
    std::vector<std::string> groups, sourceGroups;
    // The volume is taken out of the source's map while walking it. erase() returns the next
    // element, so only the other branch advances the iterator; advancing in both would skip a
    // series.
    for (auto it = before.begin(); it != before.end();) {
        if (it->second.Modality == "CBCT_volume") {
            EXPECT_EQ(after.count(it->first), 0u);
            it = before.erase(it);
        } else {
            if (!it->second.Group.empty()) {
                sourceGroups.push_back(it->second.Group);
            }
            ++it;
        }
    }
    // The ten series written less the volume: one panorama, one cephalometric, four intraorals,
    // one projection series and two layers.
    EXPECT_EQ(before.size(), 9u);
    // With equal sizes here and each source GUID found in the loop below, the export can hold no
    // additional series either.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [guid, content] : before) {
        auto found = after.find(guid);
        ASSERT_NE(found, after.end()) << content.Modality << " " << guid;
        // The comparison below only says equal or not, so the XML of the first picture is printed
        // from both sides when it differs.
        if (!content.Xml.empty() && !found->second.Xml.empty() && content.Xml[0] != found->second.Xml[0]) {
            ADD_FAILURE() << "image XML of " << content.Modality << "\n" << content.Xml[0] << "\n"
                          << found->second.Xml[0];
        }
        EXPECT_TRUE(found->second == content) << content.Modality << " " << guid << " vt " << content.VTStudies
                                              << "/" << found->second.VTStudies << " pictures "
                                              << content.Pixels.size() << "/" << found->second.Pixels.size();
        // Checks the numbers themselves, because the comparison above would also accept a link or
        // pictures missing on both sides.
        if (content.Modality == "VT_projection") {
            EXPECT_EQ(found->second.VTStudies, 1u);
            EXPECT_EQ(found->second.Pixels.size(), 3u);
        }
        if (!found->second.Group.empty()) {
            groups.push_back(found->second.Group);
        }
    }
    // Only the two layers belong to a group, so exactly two entries are expected. The size is
    // asserted first because the elements are read right after.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], groups[1]);
    ASSERT_EQ(sourceGroups.size(), 2u);
    // Compared in lower case, so that the old GUID in other letters does not count as a new one.
    EXPECT_NE(LowerTextAscii(groups[0]), LowerTextAscii(sourceGroups[0]));
    // The third picture of the projection series. The panoramas are numbered through, the single
    // one and the two layers making Pan01 to Pan03, so a Pan04 would mean one too many.
    EXPECT_TRUE(fs::exists(target / "Almeida_Ines_Proj01_Img03.png"));
    EXPECT_TRUE(fs::exists(target / "Almeida_Ines_Pan03.png"));
    EXPECT_FALSE(fs::exists(target / "Almeida_Ines_Pan04.png"));

    // The window is closed before its folders are removed. If an assertion ends the test earlier,
    // MadeFolders() still removes them when the process ends.
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(target);
    fs::remove_all(program);
}


// Cancels the export from within its progress window. How many files were written by then is not
// fixed, so the test checks what must hold for any number of them: a warning is shown, the program
// files are absent, and each file present can be read.
TEST(ExportPatientToViewer, CancelInTheProgressWindowLeavesOnlyWholeFilesAndReportsProblems)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::FreshFolder("ql-export-cancel-", "source");
    const fs::path target = apptest::FreshFolder("ql-export-cancel-", "target");
    WritePatient(images);
    const fs::path program = apptest::ProgramFolder("ql-export-cancel-");
    CFakeMessages messages;
    const TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);

    bool cancelled = false;
    apptest::CModalWatcher watcher;
    watcher.handlers.push_back(apptest::OpenPatientFromSearch());
    watcher.handlers.push_back(apptest::CloseImageDialog());
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            return false;
        }
        dialog->setDirectory(QString::fromStdString(target.string()));
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            edit->setText(QString::fromStdString(target.string()));
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* progress = qobject_cast<TRQProgressForm*>(modal);
        if (!progress) {
            return false;
        }
        // The user presses Cancel as soon as the window is up, and again:
        // the second press finds the button disabled.
        progress->ButtonCancel()->click();
        // Read right after the first press, before control goes back to the export: the button has
        // to be disabled and the status changed by the press itself. Both must hold for
        // `cancelled` to become true.
        cancelled = !progress->ButtonCancel()->isEnabled() &&
                    progress->LabelStatus()->text() == QStringLiteral("Canceling...");
        // Qt ignores click() on a disabled button, so this press must have no effect.
        progress->ButtonCancel()->click();
        return true;
    });

    TFormMain form(options);
    // An empty QSize is invalid, so the window keeps its default size.
    ASSERT_TRUE(apptest::ShownWithActivePatient(form, {}));
    TRQComponentContainer* container = form.GetContainer();
    container->ExecuteActionByName("ActionExportPatientToViewer", true);
    EXPECT_TRUE(cancelled);
    // Asserted rather than expected, since back() on an empty list is undefined.
    ASSERT_FALSE(messages.Messages.empty());
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the text after it open.
    EXPECT_EQ(messages.Messages.back().first.rfind("Some problems were encountered during export.", 0), 0u);
    EXPECT_EQ(messages.Messages.back().second, rqmtWarning);
    // Neither the program nor Autorun.inf follow a cancelled export, and
    // whatever was written is whole.
    EXPECT_FALSE(fs::exists(target / "Autorun.inf"));
    EXPECT_FALSE(fs::exists(target / "Translations.mld"));
    // The folder may be empty, and the loop then checks nothing. Otherwise each entry must load as
    // an image, so a truncated picture or a file that is no picture fails, as does a name starting
    // with a dot.
    for (const auto& entry : fs::directory_iterator(target)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.front(), '.') << name;
        EXPECT_TRUE(CImageFormatContainer().Load(entry.path().string().c_str(), false).Get()) << name;
    }
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(target);
    fs::remove_all(program);
}

#endif
