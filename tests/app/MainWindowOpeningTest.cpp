// Opening and showing images in the real main window: a panoramic image
// group opens as one stack window with its layers, "Restore original image"
// gives back the pixels as opened and undo takes the restore back, the main
// caption names the active patient, the patient search shows the date of the
// newest image, and a start that finds nothing says which folder and why.

#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "DetailedMessages.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "controls/qt/RQDialogs.h"
#include "database/ExportedImages.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/DateTimeConv.h"
#include "shell/RQFormManager.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)
#include "documents/qt/RQImageForm.h"
#include "documents/qt/RQImageStackForm.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#endif

#if defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "patients/qt/FormPatientSearch.h"
#include "thumbnails/qt/FormImageDialog.h"
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace main_window_opening_test {

namespace fs = std::filesystem;

namespace {

// The caller owns the folder: the tests below remove it with remove_all as their last step.
fs::path OpeningFreshFolder(const std::string& name) { return apptest::FreshFolder("ql-opening-", name); }

// Message boxes that keep the details they were given.
class CDetailedMessages : public CFakeMessages, public IRQDetailedMessageDialogs {
public:
    // Files the details and then forwards to ShowMessageDialog, so one call leaves an entry both
    // in Details and in the message list inherited from CFakeMessages.
    int ShowMessageDialogWithDetails(const std::string& text, const std::string& details, TRQMsgDlgType type,
                                     TRQMsgDlgButtons buttons) override
    {
        Details.push_back(details);
        return ShowMessageDialog(text, type, buttons);
    }
    // Filled only by the call with details. Its indexes match those of Messages as long as no
    // message came through plain ShowMessageDialog.
    std::vector<std::string> Details;
};

// The options hold the plain messages pointer and do not own it. The tests therefore declare the
// message object before the form, so that it is destroyed after the form.
TRQMainFormOptions Options(const fs::path& program, const fs::path& images, IRQMessageDialogs* messages)
{
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    // Switch and path form one argument without a space: the folder /tmp/a is passed as
    // "-p/tmp/a".
    options.Parameters = {"-p" + images.string()};
    options.Messages = messages;
    return options;
}

// Waits until the start has either ended or asked to terminate, which spares a failed start the
// full 60 seconds. The second StartEnded() check then turns a termination into false, so true
// means a window that is ready for use.
bool WaitForStart(TFormMain& form)
{
    return QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000) &&
           form.StartEnded();
}

// The visible sub-windows of the document area.
std::vector<QMdiSubWindow*> VisibleWindows(TFormMain& form)
{
    std::vector<QMdiSubWindow*> list;
    // reinterpret_cast checks nothing: this holds only while GetMDIParent() hands out the address
    // of the QMdiArea itself.
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    for (QMdiSubWindow* sub : area->subWindowList()) {
        // Qt calls a child visible only when its parents are shown too, so the form must have been
        // shown before this list can hold anything.
        if (sub->isVisible()) {
            list.push_back(sub);
        }
    }
    return list;
}

}  // namespace

// ---- the start on a folder that gives nothing ----

TEST(MainWindowStart, NoImagesMessageNamesTheFolderAndTheReason)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path program = apptest::ProgramFolder("ql-opening-");
    const fs::path base = OpeningFreshFolder("start");
    fs::create_directories(base / "empty");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before a window is started on it.
    std::ofstream(base / "notes.txt") << "text";
    fs::create_directories(base / "locked");
    // Mode 0 takes away the right to list the folder, which gives the "permission denied" case.
    // The mode is set back before the clean-up.
    chmod((base / "locked").c_str(), 0);
    struct Case {
        fs::path Folder;
        std::string Reason;
    };
    const bool root = geteuid() == 0;
    // "missing" is deliberately not created above. The four cases are a path that does not exist,
    // an empty folder, a plain file and a folder that may not be read.
    const Case cases[] = {
        {base / "missing", "not found"},
        {base / "empty", "no images"},
        {base / "notes.txt", "not a folder"},
        // The super-user reads every folder: for it the locked folder is
        // merely empty.
        {base / "locked", root ? "no images" : "permission denied"},
    };
    for (const Case& c : cases) {
        // Every case gets its own message object and window, so the counts of exactly one message
        // start from zero each time.
        CDetailedMessages messages;
        TFormMain form(Options(program, c.Folder, &messages));
        ASSERT_FALSE(form.StartupFailed());
        form.show();
        // WaitForStart does not fit here: it returns false for a start that ends in termination,
        // which is the outcome expected in this test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.TerminationRequested(); }, 180000)) << c.Folder;
        // An ASSERT, because the lines below read element 0 and must not run on an empty list.
        ASSERT_EQ(messages.Messages.size(), 1u) << c.Folder;
        // The message itself is the one the user knows; the details add the
        // folder and the reason.
        EXPECT_EQ(messages.Messages[0].first, "No images were found. Viewer will now close.");
        EXPECT_EQ(messages.Messages[0].second, rqmtInformation);
        ASSERT_EQ(messages.Details.size(), 1u);
        // For the first case the text is "Folder: ", the path ending in "/missing", a line break
        // and "Reason: not found".
        EXPECT_EQ(messages.Details[0], "Folder: " + c.Folder.string() + "\nReason: " + c.Reason);
    }
    // remove_all has to open the folder to list it, so an ordinary user needs the rights back
    // first.
    chmod((base / "locked").c_str(), 0700);
    fs::remove_all(base);
    fs::remove_all(program);
}

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)

namespace {

// A panoramic image of an image group, exported with its patient and study.
void WriteGroupedPanorama(const fs::path& folder, const std::string& name, const CSafePtr<CPatient>& patient,
                          const CSafePtr<CStudy>& study, const std::string& group, int index, int count,
                          unsigned seed)
{
    // Builds the image's XML by hand, because the group data belongs in the image's own record.
    // The export series made next serves only as the source of the series XML; the pixels are
    // saved straight from this image.
    CSafePtr<CImage> image = dbsample::MakePanoramicImage(640, 320, seed);
    dbsample::ExportSeries series = dbsample::MakeExportSeries(rqitPanorama, {image}, "2024-05-02");
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    SetImageModality(xml, rqitPanorama);
    SetImageDateTime(xml, "2024-05-02", "09:45:00", "");
    EnsureImageGuid(xml);
    SetImageGroup(xml, group, index, count);
    tXmlTreeNodePtr seriesXml(new CXmlTreeNode());
    // Parsing the text of the series record gives a separate tree, so the image's XML does not
    // share nodes with the series object.
    seriesXml->ParseXml(series.Series->GetXml(), false);
    SetExportedCurrentSeries(xml, seriesXml);
    // Looked up after SetExportedCurrentSeries has put the series in place, since the study and
    // patient copies are added below this node.
    tXmlTreeNodePtr current = GetChildPath(xml, "exported_images/current_series");
    AddExportedRecordCopy(current, study->GetXml());
    AddExportedRecordCopy(current, patient->GetXml());
    // The save call receives the path and the image but not the XML, so the metadata must be
    // attached to the image before it.
    image->SetInfo(xml);
    SaveD32Image((folder / name).string().c_str(), image.Get(), nullptr);
}

// One patient: a single panorama and a group of three panoramic layers.
fs::path OnePatientWithAGroup(const std::string& group)
{
    // Produces four files: the single panorama of 800 x 400 and three layers of 640 x 320 that
    // share the group id and carry the indexes 0, 1 and 2 with a count of 3.
    fs::path folder = OpeningFreshFolder("group");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    dbsample::ExportSeries single =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(800, 400, 3)}, "2024-05-02");
    writer.WriteSingle("Almeida_panorama.d32", single, patient, study);
    for (int i = 0; i < 3; ++i) {
        WriteGroupedPanorama(folder, "Almeida_layer_" + std::to_string(i) + ".d32", patient, study, group, i, 3,
                             20 + static_cast<unsigned>(i));
    }
    return folder;
}

// The main window's components without the image dialog, so the start with
// one patient opens no modal window.
void CreatorsWithoutImageDialog(TRQComponentCreators& creators)
{
    // The order matters: the general fill comes first and the image dialog is cleared afterwards,
    // otherwise the fill could put it back.
    FillViewerCreators(creators);
    creators.ImageDialog = nullptr;
}

// Finds a layer by its zero-based index in the group. The group id is read but not compared, which
// is unambiguous only because the test folder holds a single group.
CSafePtr<CImageSeries> GroupSeries(TRQComponentContainer* container, int index)
{
    return apptest::FirstSeries(container, [index](const CSafePtr<CImageSeries>& one) {
        std::string guid;
        int at = 0, count = 0;
        CSafePtr<CXmlTreeNode> info = one->GetImageInfo(0);
        // The result of GetImageGroup is tested before the index: "at" starts at 0, so without
        // that test the ungrouped panorama could pass for layer 0.
        return info.Get() && GetImageGroup(info, guid, at, count) && at == index;
    });
}

// The counterpart of GroupSeries: takes the first series whose first image has a record but no
// group. A series without a record is passed over, not taken as ungrouped.
CSafePtr<CImageSeries> SinglePanorama(TRQComponentContainer* container)
{
    return apptest::FirstSeries(container, [](const CSafePtr<CImageSeries>& one) {
        std::string guid;
        int at = 0, count = 0;
        CSafePtr<CXmlTreeNode> info = one->GetImageInfo(0);
        return info.Get() && !GetImageGroup(info, guid, at, count);
    });
}

// The largest difference of one colour channel between the pictures (255
// when their sizes differ).
int LargestChannelDifference(const QImage& a, const QImage& b)
{
    // The size check also keeps the loops below from reading outside the second picture.
    if (a.size() != b.size()) {
        return 255;
    }
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Transparency is left out. For the colours (10, 20, 30) and (12, 20, 25) the
            // differences are 2, 0 and 5, so this pixel contributes 5.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// The pixel bytes of the image's first frame.
std::vector<unsigned char> Pixels(const CSafePtr<CImage>& image)
{
    // An image that is null or has no first frame gives an empty list. Two such results would
    // compare equal, so the tests first assert that the pixels as opened are not empty.
    if (!image.Get() || !image->GetFrameBuffer(0)) {
        return {};
    }
    const unsigned char* data = image->GetFrameBuffer(0);
    // Returns a copy, so a filter that later changes the buffer in place cannot change the
    // remembered bytes. The cast makes the product std::size_t from the first factor on. At one
    // byte per pixel, 640 x 320 gives 204800 bytes.
    return std::vector<unsigned char>(data, data + static_cast<std::size_t>(image->width) * image->height *
                                                       image->bytesPerPixel);
}

}  // namespace

TEST(MainWindowOpening, ImageGroupOpensAsOneStackWindowWithItsLayers)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const std::string group = CGuid().GetString();
    const fs::path images = OnePatientWithAGroup(group);
    const fs::path program = apptest::ProgramFolder("ql-opening-");
    CFakeMessages messages;
    TRQMainFormOptions options = Options(program, images, &messages);
    options.FillCreators = CreatorsWithoutImageDialog;
    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(WaitForStart(form));
    TRQComponentContainer* container = form.GetContainer();
    // The multilayer viewer: the group's images lie in one window.
    container->GetFormManager()->StackImageViewMode = 1;

    // Starts with the middle layer, so that showing the opened layer can be told apart from simply
    // showing the first one.
    CSafePtr<CImageSeries> middle = GroupSeries(container, 1);
    ASSERT_TRUE(middle.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(middle, &opened));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFormKind(), rqfkImageStack);
    EXPECT_EQ(opened->GetViewMode(), 1);
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);

    std::vector<QMdiSubWindow*> windows;
    // The predicate assigns the list as it polls, so "windows" holds the result of the last poll
    // once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(windows = VisibleWindows(form)).empty(); }, 180000));
    ASSERT_EQ(windows.size(), 1u);
    auto* stack = dynamic_cast<TRQImageStackForm*>(windows.front()->widget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetItemCount(), 3);
    // The opened layer is the one shown; the scroll bar moves through all three.
    ASSERT_TRUE(stack->HasActiveItem());
    // Compares by series id, as the position of a series in the stack is not assumed to equal its
    // group index.
    EXPECT_TRUE(GuidTextEqual(stack->GetItem(stack->GetActiveIndex()).Series->GetGuid().GetString(),
                              middle->GetGuid().GetString()));
    QScrollBar* bar = stack->GetLayerScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // Positions count from zero, so three layers give the range 0 to 2.
    EXPECT_EQ(bar->maximum(), 2);
    QApplication::processEvents();
    QWidget* shown = stack->GetLayerWidget(stack->GetActiveIndex());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isVisible(); }, 180000));
    const QImage layer = qttest::GrabImage(shown);
    // A picture of one even colour would mean that the window opened but the layer was not drawn.
    EXPECT_FALSE(qttest::IsUniform(layer, layer.rect(), nullptr, 8));
    // Another layer of the group opens no second window.
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(GroupSeries(container, 2)));
    EXPECT_EQ(VisibleWindows(form).size(), 1u);
    // A scroll bar signals only a real change of value. The layers opened so far were 1 and 2, so
    // moving to 0 is such a change, and the active index is expected to follow at once.
    bar->setValue(0);
    EXPECT_EQ(stack->GetActiveIndex(), 0);
    // Restoring the original brings every filtered layer back to its pixels.
    IRQDocumentView* layerView = stack->GetItem(0).View;
    ASSERT_NE(layerView, nullptr);
    // The view is asked for its current image at every comparison instead of keeping the first
    // one, so an image object exchanged by the filter or the restore is still the one read.
    const std::vector<unsigned char> asOpened = Pixels(layerView->GetCurrentImage());
    ASSERT_FALSE(asOpened.empty());
    ASSERT_TRUE(container->ExecuteActionByName("ActionFilterSharpening5x5", true));
    // Proves that the filter changed something; without it the check after the restore would also
    // pass if neither action did anything.
    ASSERT_NE(Pixels(layerView->GetCurrentImage()), asOpened);
    ASSERT_TRUE(container->ExecuteActionByName("ActionRestoreOriginal", true));
    EXPECT_TRUE(Pixels(layerView->GetCurrentImage()) == asOpened);
    qttest::SaveScreenshot(&form, "stack_window");
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

TEST(MainWindowOpening, ImageGroupInIndividualModeOpensItsOwnLayerAndGathersOnToggle)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePatientWithAGroup(CGuid().GetString());
    const fs::path program = apptest::ProgramFolder("ql-opening-");
    CFakeMessages messages;
    TRQMainFormOptions options = Options(program, images, &messages);
    options.FillCreators = CreatorsWithoutImageDialog;
    TFormMain form(options);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(WaitForStart(form));
    TRQComponentContainer* container = form.GetContainer();
    // The viewer starts with groups in one window; the options switch it to
    // one window per image.
    ASSERT_EQ(container->GetFormManager()->StackImageViewMode, 1);
    ASSERT_NE(container->Components.OptionsDialog, nullptr);
    // The mode is set through the options dialog and read back from the form manager, which checks
    // that the setting passes from one to the other.
    container->Components.OptionsDialog->SetStackImageViewMode(0);
    ASSERT_EQ(container->GetFormManager()->StackImageViewMode, 0);

    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(GroupSeries(container, 0), &opened));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFormKind(), rqfkImageStack);
    // Mode 0 still opens a stack form, but with the requested layer alone: one item here, three
    // after the toggle below.
    EXPECT_EQ(opened->GetViewMode(), 0);
    auto* stack = dynamic_cast<TRQImageStackForm*>(opened);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetItemCount(), 1);
    // The multilayer mode gathers the group's other images into the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleWindows(form).size() == 1; }, 180000));
    ASSERT_TRUE(container->ExecuteActionByName("ActionToggleImageGroupViewMode", true));
    EXPECT_EQ(opened->GetViewMode(), 1);
    EXPECT_EQ(stack->GetItemCount(), 3);
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

TEST(MainWindowOpening, RestoreOriginalGivesBackThePixelsAsOpenedAndUndoTakesItBack)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePatientWithAGroup(CGuid().GetString());
    const fs::path program = apptest::ProgramFolder("ql-opening-");
    CFakeMessages messages;
    TRQMainFormOptions options = Options(program, images, &messages);
    options.FillCreators = CreatorsWithoutImageDialog;
    TFormMain form(options);
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(WaitForStart(form));
    TRQComponentContainer* container = form.GetContainer();

    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(SinglePanorama(container), &opened));
    auto* imageForm = dynamic_cast<TRQImageForm*>(opened);
    ASSERT_NE(imageForm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return imageForm->GetViewWidget()->isVisible(); }, 180000));
    QApplication::processEvents();
    IRQDocumentView* view = imageForm->GetView();
    ASSERT_NE(view, nullptr);
    QWidget* viewWidget = imageForm->GetViewWidget();
    const std::vector<unsigned char> asOpened = Pixels(view->GetCurrentImage());
    ASSERT_FALSE(asOpened.empty());
    // Taken after the events have been processed, so pending paint work is done before the picture
    // becomes the reference.
    const QImage pictureAsOpened = qttest::GrabImage(viewWidget);

    // A sharpening filter changes the pixels.
    ASSERT_TRUE(container->ExecuteActionByName("ActionFilterSharpening5x5", true));
    QApplication::processEvents();
    const std::vector<unsigned char> filtered = Pixels(view->GetCurrentImage());
    const QImage pictureFiltered = qttest::GrabImage(viewWidget);
    // The filter must keep the size of the pixel data; the next line then shows that the
    // difference lies in the content.
    ASSERT_EQ(filtered.size(), asOpened.size());
    ASSERT_NE(filtered, asOpened);

    // Restore: exactly the pixels as opened, and the picture as it was.
    ASSERT_TRUE(container->ExecuteActionByName("ActionRestoreOriginal", true));
    QApplication::processEvents();
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both byte lists.
    EXPECT_TRUE(Pixels(view->GetCurrentImage()) == asOpened);
    EXPECT_TRUE(qttest::GrabImage(viewWidget) == pictureAsOpened);

    // Undo takes the restore back: the filtered pixels again.
    ASSERT_TRUE(container->ExecuteActionByName("ActionUndo", true));
    QApplication::processEvents();
    EXPECT_TRUE(Pixels(view->GetCurrentImage()) == filtered);
    // The picture is the filtered one again (the display drawn in slices
    // while the filter ran may differ by a grey level from one drawn whole).
    const QImage pictureUndone = qttest::GrabImage(viewWidget);
    // The two limits work together: at most 1 from the filtered picture and more than 8 from the
    // opened one. Had the undo left the restored picture on screen, the second difference would be
    // 0 and the test would fail.
    EXPECT_LE(LargestChannelDifference(pictureUndone, pictureFiltered), 1);
    EXPECT_GT(LargestChannelDifference(pictureUndone, pictureAsOpened), 8);

    // And a second restore after that works as the first.
    ASSERT_TRUE(container->ExecuteActionByName("ActionRestoreOriginal", true));
    QApplication::processEvents();
    EXPECT_TRUE(Pixels(view->GetCurrentImage()) == asOpened);
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#if defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)

TEST(MainWindowOpening, PatientSearchShowsTheNewestImageAndTheCaptionNamesTheOpenPatient)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OpeningFreshFolder("twopatients");
    {
        // The inner block ends the writer's life before the main window reads the folder.
        dbsample::CExportFolderWriter writer(images.string());
        CSafePtr<CPatient> almeida = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
        CSafePtr<CStudy> study = dbsample::MakeStudy(almeida, "2024-05-02", "Check-up");
        // The newest image is written last and is dated after the study (2024-05-02), so neither
        // the first image's date nor the study's date can pass for the expected value.
        const char* dates[] = {"2023-11-30", "2024-06-17"};
        int n = 0;
        for (const char* date : dates) {
            dbsample::ExportSeries series =
                dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(320, 240, 5 + n)}, date);
            // The counter is raised here, after the seed was taken: the first image has seed 5 and
            // the name Almeida_1, the second seed 6 and Almeida_2.
            writer.WriteSingle("Almeida_" + std::to_string(++n) + ".d32", series, almeida, study);
        }
        CSafePtr<CPatient> tanaka = dbsample::MakePatient("Kenji", "Tanaka", "P-8", "1975-09-02", "M");
        CSafePtr<CStudy> other = dbsample::MakeStudy(tanaka, "2024-05-02", "Check-up");
        dbsample::ExportSeries series =
            dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(320, 240, 9)}, "2022-01-10");
        writer.WriteSingle("Tanaka.d32", series, tanaka, other);
    }
    const fs::path program = apptest::ProgramFolder("ql-opening-");
    CFakeMessages messages;
    TRQMainFormOptions options = Options(program, images, &messages);
    options.FillCreators = FillViewerCreators;

    QString lastImageAlmeida, lastImageTanaka, dialogTitle;
    bool searchSeen = false;
    QTimer watcher;
    watcher.setInterval(50);
    // Plays the user during the start. A modal dialog runs its own event loop while the test code
    // waits, so a timer polls for the active modal window and works its buttons. With no modal
    // window both casts give null and the tick does nothing.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* search = qobject_cast<TFormPatientSearch*>(modal); search && !searchSeen) {
            QTreeView* list = search->ListView();
            QAbstractItemModel* rows = list->model();
            // The list may still be filling; the next tick, 50 ms later, looks again.
            if (rows->rowCount() < 2) {
                return;
            }
            // Keeps later ticks from reading the list and pressing Open again while the search is
            // still the active modal window.
            searchSeen = true;
            // Every row that is not "Almeida" is stored as Tanaka's, which works because the
            // folder holds just these two patients. Column 4 is the one with the image date.
            for (int i = 0; i < rows->rowCount(); ++i) {
                (rows->index(i, 0).data().toString() == "Almeida" ? lastImageAlmeida : lastImageTanaka) =
                    rows->index(i, 4).data().toString();
            }
            const int found = apptest::FindSearchRow(list, "Almeida");
            list->clearSelection();
            if (found >= 0) {
                apptest::SelectSearchRow(list, found);
            }
            search->ButtonOpen()->click();
        } else if (auto* dialog = qobject_cast<TFormImageDialog*>(modal)) {
            // Read before the click that closes the dialog. A non-empty title is also the sign the
            // test waits for further down.
            dialogTitle = dialog->windowTitle();
            dialog->Button(rqbClose)->click();
        }
    });
    // Must run before the form starts, since the search dialog appears during the start and would
    // otherwise wait for an answer.
    watcher.start();

    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1000, 700);
    form.show();
    // Before a patient is open the caption names the program alone.
    EXPECT_EQ(form.windowTitle().indexOf("Almeida"), -1);
    // Message boxes carry the program's caption; no application display name
    // is set, which the window system would append to every window's caption.
    const QString programCaption = form.windowTitle();
    EXPECT_EQ(MessageDialogApplicationTitle()(), programCaption);
    EXPECT_NE(QGuiApplication::applicationDisplayName(), programCaption);
    ASSERT_TRUE(WaitForStart(form));
    // If the start did not bring up the image dialog, the action opens it. The watcher is stopped
    // only after this, because it also has to close a dialog opened here.
    if (!QTest::qWaitFor([&] { return !dialogTitle.isEmpty(); }, 180000)) {
        form.GetContainer()->ExecuteActionByName("ActionOpenImage", true);
    }
    watcher.stop();

    // The "Last image" column: the date of each patient's newest image.
    ASSERT_TRUE(searchSeen);
    // The expected text goes through the same conversion from ISO date to display text, so the
    // test does not fix a particular date format.
    EXPECT_EQ(lastImageAlmeida.toStdString(), IsoDateTextToDisplayText("2024-06-17"));
    EXPECT_EQ(lastImageTanaka.toStdString(), IsoDateTextToDisplayText("2022-01-10"));

    // The open patient's name in the main caption (last name first).
    IRQPatientList* patients = form.GetContainer()->Components.PatientList;
    ASSERT_NE(patients, nullptr);
    ASSERT_TRUE(patients->GetActivePatient().Get());
    EXPECT_NE(form.windowTitle().indexOf("Almeida, Ines"), -1) << form.windowTitle().toStdString();
    // Once, not followed by the program's caption a second time.
    EXPECT_EQ(form.windowTitle().count(programCaption), 1) << form.windowTitle().toStdString();
    // Asked again now that the window caption carries a patient: the title of the message boxes
    // must not have followed it.
    EXPECT_EQ(MessageDialogApplicationTitle()(), programCaption);
    EXPECT_EQ(dialogTitle, "Images");
    qttest::SaveScreenshot(&form, "caption_with_patient");
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
#endif

}  // namespace main_window_opening_test
