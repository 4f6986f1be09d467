// The file manager's tomography import dialog over Qt (offscreen): its two
// settings go through the setting saver and back, the files chosen from an
// exported tomography folder reach the file manager with the type, series
// number and place their export description gives them, a cancelled dialog
// imports nothing, and a file whose image XML cannot be read is reported.

#include "exchange/qt/QtVTImportDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <QCheckBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QTemporaryDir>

#include "container/RQComponentContainer.h"
#include "database/ExportedImages.h"
#include "exchange/qt/FileManagerCreator.h"
#include "exchange/qt/QtExportBindings.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "database/VTStudy.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "options/qt/ImportExportFileDialogs.h"
#include "settings/IniWrapper.h"
#include "settings/SettingSaver.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Drives the tomography import dialog with a map in place of the settings file, a recorder in
// place of message boxes, and a driver that acts as the user. The fixture binds a file manager to
// Qt, writes a small export into a temporary folder and points the dialog there. Tests that open
// the dialog arm ChooseInDialog first, because the call that shows it returns only after the
// dialog is closed. The last two tests show no dialog: one builds file records from a canned XML
// reader, the other creates the manager through the component container and follows its settings
// to the file.
class CVTImportMapSaver : public TRQCustomSettingSaver {
public:
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        // Section and key are joined without a separator, so a section has to end with its own
        // backslash: "Settings\\Other\\" and "value" give "Settings\\Other\\value".
        const auto found = Values.find(section + key);
        value = found == Values.end() ? defaultValue : found->second;
        // A missing key hands out the default but returns false, which lets a caller tell a stored
        // value from a default that happens to be equal.
        return found != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + key] = value;
        return true;
    }
    // Public so that a test can look up a stored key or erase one behind the settings' back.
    std::map<std::string, std::string> Values;
};

// Takes the place of a message box: the text is kept for the test and the answer is OK at once, so
// no second modal window waits for a user.
struct CVTSummaryMessages : IRQFileManagerMessages {
    int ShowMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
    {
        Texts.push_back(text);
        return mrOk;
    }
    std::vector<std::string> Texts;
};

// Makes a small grey picture whose first pixel is seed * 17, rising by one per byte: seed 2 starts
// at 34 and seed 3 at 51, so pictures of different seeds differ in content.
CSafePtr<CImage> VTPicture(unsigned seed, TRQImageType modality)
{
    CSafePtr<CImage> image(new CImage(10, 8, 8, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < image->frameSize; ++i) {
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(seed * 17 + i);
    }
    SetImageModality(image->info, modality);
    return image;
}

// The user types the names into the dialog's file name field and confirms;
// an empty list cancels. The driver acts on the next modal dialog.
std::unique_ptr<qttest::ModalDialogDriver> ChooseInDialog(TRQQtVTImportDialog& adapter, const QString& folder,
                                                          const QStringList& names)
{
    // The lambda runs after this function has returned, so it captures the dialog's address, the
    // folder and the names by value. The adapter must outlive the driver.
    TRQVTImportDialog* shown = &adapter.GetDialog();
    return std::make_unique<qttest::ModalDialogDriver>([shown, folder, names](QWidget* modal) {
        TRQVTImportDialog& dialog = *shown;
        // A failed ASSERT leaves this lambda only; the calling test goes on.
        ASSERT_EQ(modal, &dialog);
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(folder).absolutePath());
        if (names.isEmpty()) {
            // The dialog's slots are called by name through the meta-object, which also reaches
            // accept, a protected member of QFileDialog.
            QMetaObject::invokeMethod(&dialog, "reject");
            return;
        }
        // This is the object name of the name field in Qt's own file dialog; a native system
        // dialog has no such child widget.
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        QStringList quoted;
        for (const QString& name : names) {
            // Several names go into the one field as quoted parts separated by blanks, such as
            // "a.d32" "b.d32"; a single name is entered without quotes.
            quoted << "\"" + name + "\"";
        }
        edit->setText(names.size() == 1 ? names.front() : quoted.join(' '));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
}

// Holds a bound file manager and an export on disk for each test. The tests address the export
// through Name and the series list, and read the outcome from messages and errors.
struct VTImportDialogFixture : ::testing::Test {
    VTImportDialogFixture()
    {
        qttest::EnsureQtApplication();
        RegisterAllImageFormats();
        manager.FileFormatManager.Initialize();
        BindFileManagerToQt(manager, nullptr);
        // Set after the binding, so that a message handler installed by the binding does not
        // replace the recorder.
        manager.Messages = &messages;
        manager.Events().OnError = [this](IRQFileManagerComponent*, TRQError& error) { errors.push_back(error); };
        adapter = dynamic_cast<TRQQtVTImportDialog*>(manager.VTImportDialog.get());
        // Ends with a slash, because tests append file names to it and compare it with the folder
        // of the import records, which ends the same way.
        folder = temp.path().toStdString() + "/";
        adapter->GetDialog().Settings.DefaultDir = temp.path().toStdString();

        // A tomography export: a panorama, a projection series of three
        // pictures and a reconstruction series of two.
        dbsample::CExportFolderWriter writer(temp.path().toStdString());
        // The order of these three entries fixes the first index of Name: 0 is the panorama, 1 the
        // projections, 2 the reconstruction.
        series.push_back(dbsample::MakeExportSeries(rqitPanorama, {VTPicture(1, rqitPanorama)}, "2024-06-10"));
        series.push_back(dbsample::MakeExportSeries(
            rqitProjection,
            {VTPicture(2, rqitProjection), VTPicture(3, rqitProjection), VTPicture(4, rqitProjection)},
            "2024-06-10"));
        series.push_back(dbsample::MakeExportSeries(
            rqitReconstruction, {VTPicture(5, rqitReconstruction), VTPicture(6, rqitReconstruction)}, "2024-06-10"));
        writer.WriteVTExport("vt", series, CGuid(0).GetString(), CSafePtr<CPatient>(), CSafePtr<CStudy>());
    }
    // Both indexes count from zero: Name(2, 1) is the second picture of the reconstruction series.
    QString Name(std::size_t s, std::size_t k) const { return QString::fromStdString(series[s].FileNames[k]); }

    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // manager and its dialog are gone.
    QTemporaryDir temp;
    std::string folder;
    TRQFileManager manager;
    // Borrowed: the manager's VTImportDialog owns the object.
    TRQQtVTImportDialog* adapter = nullptr;
    CVTSummaryMessages messages;
    std::vector<TRQError> errors;
    std::vector<dbsample::ExportSeries> series;
};

TEST_F(VTImportDialogFixture, TheTwoSettingsGoThroughTheSaverAndBack)
{
    CVTImportMapSaver* raw = new CVTImportMapSaver();
    // The smart pointer takes ownership; raw stays usable for looking into the map as long as keys
    // or a settings object holds the saver.
    TRQSettingSaverPtr keys(raw);
    TRQVTImportSettings& settings = adapter->GetDialog().Settings;
    settings.SettingsPath = "Settings\\FileManager\\VTImportDialog\\";
    settings.Saver = keys;
    settings.DefaultDir = "/data/exports";
    settings.DefaultFileExtension = ".d32";
    // The file manager writes them back with its own settings.
    manager.SaveSettings();
    EXPECT_EQ(raw->Values["Settings\\FileManager\\VTImportDialog\\DefaultDir"], "/data/exports");
    EXPECT_EQ(raw->Values["Settings\\FileManager\\VTImportDialog\\DefaultFileExtension"], ".d32");

    // A second manager has a dialog of its own, so the values found there can only have come
    // through the shared saver.
    TRQFileManager next;
    BindFileManagerToQt(next, nullptr);
    auto* other = dynamic_cast<TRQQtVTImportDialog*>(next.VTImportDialog.get());
    ASSERT_NE(other, nullptr);
    TRQVTImportSettings& loaded = other->GetDialog().Settings;
    loaded.SettingsPath = settings.SettingsPath;
    loaded.Saver = keys;
    next.LoadSettings();
    EXPECT_EQ(loaded.DefaultDir, "/data/exports");
    EXPECT_EQ(loaded.DefaultFileExtension, ".d32");

    // A missing key keeps the current value and the load reports it.
    raw->Values.erase("Settings\\FileManager\\VTImportDialog\\DefaultFileExtension");
    // Set to something other than the stored ".d32", so that a kept value can be told from a
    // loaded one. DefaultDir is still in the map: one missing key is enough for the load to return
    // false.
    loaded.DefaultFileExtension = ".png";
    EXPECT_FALSE(loaded.LoadSettings());
    EXPECT_EQ(loaded.DefaultFileExtension, ".png");
}

TEST_F(VTImportDialogFixture, ChosenFilesReachTheFileManagerWithTypeSeriesAndPlace)
{
    // Chosen out of order: the second reconstruction slice, the panorama,
    // the third and first projections (the second is left out).
    const auto driver = ChooseInDialog(*adapter, temp.path(), {Name(2, 1), Name(0, 0), Name(1, 2), Name(1, 0)});
    // Bits 0 and 2 are set and bit 1 is clear, so the first and third controls are enabled and the
    // second is not.
    adapter->Options = 0b101;
    adapter->ImportKind = 0;
    TRQImportFileInfoVector files;
    ASSERT_TRUE(adapter->Execute(files));
    // The three option controls follow the option set.
    EXPECT_TRUE(adapter->GetDialog().Options[0]->isEnabled());
    EXPECT_FALSE(adapter->GetDialog().Options[1]->isEnabled());
    EXPECT_TRUE(adapter->GetDialog().Options[2]->isEnabled());

    // The fields of an import record that depend on the export description; folder and selection
    // are the same for all records and are checked directly in the loop.
    struct Expected {
        std::string File;
        TRQImageType Type;
        int Series;
        bool Single;
    };
    // Series are numbered by first choice: reconstruction 1, panorama 2, projections 3. Inside a
    // series the place decides, so projections chosen as third, first come out as first, third.
    // The second projection, which was not chosen, gets no empty record.
    const std::vector<Expected> expected = {
        {series[2].FileNames[1], rqitReconstruction, 1, false},
        {series[0].FileNames[0], rqitPanorama, 2, true},
        {series[1].FileNames[0], rqitProjection, 3, false},
        {series[1].FileNames[2], rqitProjection, 3, false},
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].File);
        EXPECT_EQ(files[i].Folder, folder);
        EXPECT_EQ(files[i].FileName, expected[i].File);
        EXPECT_EQ(files[i].ImageType, expected[i].Type);
        EXPECT_EQ(files[i].SeriesNumber, expected[i].Series);
        EXPECT_EQ(files[i].Single, expected[i].Single);
        EXPECT_TRUE(files[i].Selected);
    }
    EXPECT_TRUE(errors.empty());
    // The folder of the chosen files is remembered.
    EXPECT_EQ(adapter->GetDialog().Settings.DefaultDir + "/", folder);
}

TEST_F(VTImportDialogFixture, TheImportRunsOverTheChosenSeriesInTypeOrder)
{
    std::vector<std::string> added;
    manager.Study = dbsample::MakeStudy(dbsample::MakePatient("A", "B", "1", "1970-01-01", "F"), "2024-06-10", "");
    manager.Events().OnAddSeries = [&](IRQFileManagerComponent*, CSafePtr<CImageSeries>& s, CSafePtr<CStudy>,
                                       bool& ok) {
        // Notes a series as "type:pictures", so one comparison covers the order of the calls as
        // well as the size of each series.
        added.push_back(std::to_string(GetSeriesModality(s->GetInfo())) + ":" + std::to_string(s->GetImageCount()));
        // Reports the series as added; the summary text below counts on these answers.
        ok = true;
    };
    manager.Events().OnAddVTStudy = [](IRQFileManagerComponent*, CSafePtr<CVTStudy>&, bool& ok) { ok = true; };
    // The reconstruction is chosen first and the panorama last, the reverse of the expected order,
    // so keeping the order of choice would fail the comparison.
    const auto driver = ChooseInDialog(*adapter, temp.path(),
                   {Name(2, 0), Name(2, 1), Name(1, 0), Name(1, 1), Name(1, 2), Name(0, 0)});
    EXPECT_TRUE(manager.ImportVTSeries());
    const std::vector<std::string> order = {std::to_string(rqitPanorama) + ":1",
                                            std::to_string(rqitProjection) + ":3",
                                            std::to_string(rqitReconstruction) + ":2"};
    EXPECT_EQ(added, order);
    ASSERT_EQ(messages.Texts.size(), 1u);
    // The summary counts series, not files: the three projections appear as one series, and so do
    // the two reconstruction slices.
    EXPECT_EQ(messages.Texts[0], "Import was completed successfully.\r\nImported 1 panorama image(s).\r\n"
                                 "Imported 1 VT projection series.\r\nImported 1 VT reconstruction series.");
}

TEST_F(VTImportDialogFixture, CancelImportsNothing)
{
    bool anyAdded = false;
    manager.Events().OnAddSeries = [&](IRQFileManagerComponent*, CSafePtr<CImageSeries>&, CSafePtr<CStudy>,
                                       bool&) { anyAdded = true; };
    // A leftover record from before the call. Without it the empty list checked below would not
    // show that a cancelled import clears the list.
    manager.ImportFiles.push_back(TRQImportFileInfo());
    const auto driver = ChooseInDialog(*adapter, temp.path(), {});
    EXPECT_FALSE(manager.ImportVTSeries());
    EXPECT_TRUE(manager.ImportFiles.empty());
    EXPECT_FALSE(anyAdded);
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(VTImportDialogFixture, AFileWhoseXmlCannotBeReadIsReportedAndLeftOut)
{
    {
        // The inner block closes the stream, so the bytes are on disk before the dialog's files
        // are read.
        std::ofstream broken(folder + "broken.d32", std::ios::binary);
        broken << "not an image at all";
    }
    struct Case {
        QStringList Chosen;
        std::size_t Records;
    };
    // Alone, the broken file leaves no record and Execute returns false; together with the
    // panorama it leaves one record and Execute returns true. Both cases report exactly one error.
    const std::vector<Case> cases = {{{"broken.d32"}, 0}, {{"broken.d32", Name(0, 0)}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chosen.join(',').toStdString());
        // The fixture's list lives through both cases; without clearing, the second would count
        // two errors.
        errors.clear();
        const auto driver = ChooseInDialog(*adapter, temp.path(), c.Chosen);
        TRQImportFileInfoVector files;
        EXPECT_EQ(adapter->Execute(files), c.Records > 0);
        ASSERT_EQ(files.size(), c.Records);
        if (c.Records > 0) {
            EXPECT_EQ(files[0].FileName, series[0].FileNames[0]);
            EXPECT_EQ(files[0].ImageType, rqitPanorama);
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQFileManager");
        EXPECT_EQ(errors[0].ErrorMessage.Function, "LoadFile");
        EXPECT_FALSE(errors[0].ErrorMessage.Message.empty());
    }
}

TEST(VTImportFileRecords, ATomographySeriesKeepsThePlacesItsExportLeftWithoutFile)
{
    // A projection series exported with its second place empty; the reader
    // gives both chosen files the same description.
    const TRQImageXmlReader reader = [](const std::string&) {
        tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
        SetExportTypeText(xml, "vt");
        // The empty middle name is a place without a file. The capital P of the third name differs
        // from the chosen path on purpose of the case comparison.
        AddExportedEntry(xml, true, "VT_projection", 0, {"p_1.d32", "", "P_3.d32"});
        return xml;
    };
    struct Case {
        int Kind;
        std::vector<std::string> Names;
    };
    // Kind 0 keeps the empty place as a record without a file name, giving three records; kind 2
    // drops it, giving two.
    const std::vector<Case> cases = {{0, {"p_1.d32", "", "p_3.d32"}}, {2, {"p_1.d32", "p_3.d32"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Chosen in reverse; the third file's name differs in case from its
        // description's and keeps its own.
        const TRQImportFileInfoVector files = MakeImportFileInfos({"/x/p_3.d32", "/x/p_1.d32"}, c.Kind, reader);
        ASSERT_EQ(files.size(), c.Names.size());
        // The record of the empty place is checked here too: it carries the folder, type and
        // series number of its neighbours.
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].FileName, c.Names[i]);
            EXPECT_EQ(files[i].Folder, "/x/");
            EXPECT_EQ(files[i].ImageType, rqitProjection);
            EXPECT_EQ(files[i].SeriesNumber, 1);
        }
    }
}

// The workstation's creator keeps the dialog's settings in the file
// manager's section of the settings file, beside what other components wrote
// and have not saved yet.
TEST(VTImportFileRecords, TheWorkstationCreatorKeepsTheDialogsSettingsInTheFileManagersSection)
{
    qttest::EnsureQtApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("ql.xml").toStdString();
    // The temporary stream is closed at the end of this statement, before the saver opens the
    // file.
    std::ofstream(file) << "<Settings><Other><value>1</value></Other></Settings>";
    TRQSettingSaverPtr saver(new TRQIniWrapperSettingSaver(file));
    TRQComponentContainer container;
    // The container's path starts with the settings file's name, while the dialog's path checked
    // below starts at "Settings": the file part does not reach the dialog.
    container.SettingsPath = file + "\\Settings\\";
    container.SetSettingSaver(saver);
    SetFileManagerCreator(container.Creators);
    container.CreateFileManager();
    auto* manager = dynamic_cast<TRQFileManager*>(container.GetFileManager());
    ASSERT_NE(manager, nullptr);
    auto* vt = dynamic_cast<TRQQtVTImportDialog*>(manager->VTImportDialog.get());
    ASSERT_NE(vt, nullptr);
    TRQVTImportSettings& settings = vt->GetDialog().Settings;
    EXPECT_EQ(settings.SettingsPath, "Settings\\FileManager\\VTImportDialog\\");
    // Compares the pointers: the dialog must share the container's saver, because a second one
    // could miss changes that are not saved yet.
    EXPECT_EQ(settings.Saver.Get(), saver.Get());
    // Another component's change, not yet saved, survives the file
    // manager's save.
    ASSERT_TRUE(saver->WriteString("Settings\\Other\\", "value", "2"));
    settings.DefaultDir = "/data/tomography/";
    manager->SaveSettings();
    // Saved and then released before reading back, so the reads below test what the save kept.
    ASSERT_TRUE(SaveIniWrapper());
    ReleaseIniWrapper();
    std::string text;
    EXPECT_TRUE(saver->ReadString("Settings\\FileManager\\VTImportDialog\\", "DefaultDir", text, ""));
    EXPECT_EQ(text, "/data/tomography/");
    EXPECT_TRUE(saver->ReadString("Settings\\Other\\", "value", text, ""));
    // The file started with 1, so reading 2 shows that the pending change was saved along with the
    // dialog's folder.
    EXPECT_EQ(text, "2");
    ReleaseIniWrapper();
    // The tomography filter offers the all-files entry.
    EXPECT_NE(manager->FileFormatManager.GetFilter(FormatBit(0)).find("*.*"), std::string::npos);
}

}  // namespace
