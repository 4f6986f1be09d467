// The export file dialog over Qt as the file manager drives it: what it shows
// per kind of export, and what the user's choices give back to the export
// record and to the file manager (offscreen, answered by the modal driver).

#include "exchange/qt/QtExportDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTemporaryDir>

#include "database/ExportParams.h"
#include "exchange/FileManager.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatTableAccess.h"
#include "metadata/ImageInfo.h"
#include "options/qt/ImportExportFileDialogs.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Puts a real Qt dialog into a file manager and works in a temporary folder. Each test first
// installs a modal driver, then calls the manager, which blocks in the dialog until the driver's
// code has answered it.
struct QtExportDialogFixture : ::testing::Test {
    QtExportDialogFixture()
    {
        // The application object must exist before the first widget is created, so this comes
        // ahead of the dialog.
        qttest::EnsureQtApplication();
        RegisterAllImageFormats();
        ConnectImageFormatTableToSettings();
        // The manager was made before the formats were registered.
        manager.FileFormatManager.Initialize();
        auto owned = std::make_unique<TRQQtExportDialog>();
        // The plain pointer is taken before the move. The manager owns the dialog from then on,
        // and the pointer is valid as long as the manager keeps it.
        dialog = owned.get();
        manager.ExportDialog = std::move(owned);
        manager.DefaultFormat = ".png";
        folder = fs::path(temp.path().toStdString());
    }

    // Types the name into the dialog's name field and confirms.
    static void TypeAndAccept(TRQExportDialog& window, const QString& name)
    {
        auto* edit = window.findChild<QLineEdit*>("fileNameEdit");
        // A failed ASSERT leaves just this helper, not the calling test, but it does prevent the
        // use of a null field.
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        // The accept is queued so that it runs when control is back in the dialog's event loop.
        // The driver's code can finish its checks before the dialog closes.
        QMetaObject::invokeMethod(&window, "accept", Qt::QueuedConnection);
    }

    // Declared first and so destroyed last: the folder is removed after the manager and its dialog
    // are gone.
    QTemporaryDir temp;
    fs::path folder;
    TRQFileManager manager;
    TRQQtExportDialog* dialog = nullptr;
};

// The modality and the date are set because a bare image carries neither. The pixel values wrap at
// 256, which does no harm as the pixels are not compared.
CSafePtr<CImage> GreyImage()
{
    CSafePtr<CImage> image(new CImage(16, 12, 8, 1, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < image->frameSize; ++i) {
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(i * 3);
    }
    SetImageModality(image->info, rqitIntra);
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
    return image;
}


// Filters come as caption and pattern pairs split by "|". Qt reads the patterns from the
// parentheses and wants spaces between them, so "*.jpg;*.jpeg" becomes "*.jpg *.jpeg", and a
// caption without parentheses gets them added.
TEST(QtExportDialogFilters, FilterTextsBecomeQtNameFilters)
{
    struct Row {
        std::string Filter;
        std::vector<std::string> Names;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {"All files (*.*)|*.*|DICOM files (*.dcm)|*.dcm", {"All files (*.*)", "DICOM files (*.dcm)"}},
        {"JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg", {"JPEG (*.jpg *.jpeg)"}},
        {"Plain caption|*.png", {"Plain caption (*.png)"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TRQQtExportDialog::ToNameFilters(row.Filter), row.Names) << row.Filter;
    }
    const std::string filter = "All files (*.*)|*.*|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";
    // The filter index counts from 1. Entry 1 is "*.*" and has no extension to offer, entry 2
    // gives the first of its two patterns, and 3 is past the end and gives an empty text instead
    // of failing.
    EXPECT_EQ(TRQQtExportDialog::DefaultExtension(filter, 1), "");
    EXPECT_EQ(TRQQtExportDialog::DefaultExtension(filter, 2), ".jpg");
    EXPECT_EQ(TRQQtExportDialog::DefaultExtension(filter, 3), "");
}

TEST_F(QtExportDialogFixture, StackExportGivesFolderNameExtensionAndTheStackOption)
{
    TRQExportParams params;
    params.Kind = rqekImageStack;
    params.Title = "Image stack export";
    params.FileName = "proposed";
    params.Folder = folder.string() + "/";
    // This flag makes the one-file-per-picture option available; the DICOM test below leaves it
    // unset and expects the box to be hidden.
    params.DialogFlagC = true;
    params.ImageDescriptors = {MakeImageFormatDescriptor(GreyImage())};
    // Set inside the driver's code and checked after the call, so the test cannot pass without the
    // dialog having been shown.
    bool shown = false;
    // The driver has to be in place before SelectExportFile, because that call does not return
    // until the dialog is closed.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        TRQExportDialog& window = dialog->GetDialog();
        ASSERT_EQ(modal, &window);
        shown = true;
        EXPECT_EQ(window.windowTitle(), "Image stack export");
        EXPECT_EQ(window.findChild<QLineEdit*>("fileNameEdit")->text(), "proposed");
        EXPECT_TRUE(window.selectedNameFilter().contains("*.png")) << window.selectedNameFilter().toStdString();
        // The stack shows its one-file-per-picture option (enabled, as the
        // record allows it) and the anonymising; nothing of the other kinds.
        EXPECT_TRUE(window.OptionBoxes[2]->isVisibleTo(&window));
        EXPECT_TRUE(window.OptionBoxes[2]->isEnabled());
        EXPECT_TRUE(window.OptionBoxes[3]->isVisibleTo(&window));
        EXPECT_FALSE(window.OptionBoxes[0]->isVisibleTo(&window));
        EXPECT_FALSE(window.PatientData->isVisibleTo(&window));
        EXPECT_FALSE(window.Choices->isVisibleTo(&window));
        EXPECT_FALSE(window.AdditionalLabel->isVisibleTo(&window));
        window.OptionBoxes[2]->setChecked(true);
        qttest::SaveScreenshot(modal, "export_dialog_stack");
        TypeAndAccept(window, "stack_a");
    });
    ASSERT_TRUE(manager.SelectExportFile(params));
    EXPECT_TRUE(shown);
    // The folder comes back with its trailing slash, so a file name can be appended directly.
    EXPECT_EQ(params.Folder, folder.string() + "/");
    EXPECT_EQ(params.FileName, "stack_a");
    // No extension was typed, so the selected PNG entry supplies it.
    EXPECT_EQ(params.Extension, ".png");
    EXPECT_EQ(params.FileFormat, 4);
    EXPECT_TRUE(params.OneFilePerImage);
    EXPECT_FALSE(params.Anonymous);
}

TEST_F(QtExportDialogFixture, DicomVolumeExportTakesTheChosenTypeAndAnonymising)
{
    TRQExportParams params;
    params.Kind = rqekDicomSeries;
    params.DicomExport = true;
    params.FileName = "volume";
    params.Folder = folder.string() + "/";
    // The texts fill the choice box in this order, and the index below selects the entry shown
    // first.
    params.DicomExportTypes = {"Enhanced CT", "CT"};
    params.DicomExportTypeIndex = 0;
    qttest::ModalDialogDriver driver([&](QWidget*) {
        TRQExportDialog& window = dialog->GetDialog();
        EXPECT_TRUE(window.Choices->isVisibleTo(&window));
        ASSERT_EQ(window.Choices->count(), 2);
        EXPECT_EQ(window.Choices->currentIndex(), 0);
        // One-file-per-picture is not offered: the record does not allow it.
        EXPECT_FALSE(window.OptionBoxes[2]->isVisibleTo(&window));
        // A DICOM export offers a single file type, so the user cannot switch to another format
        // here.
        EXPECT_EQ(window.nameFilters().size(), 1);
        window.Choices->setCurrentIndex(1);
        window.OptionBoxes[3]->setChecked(true);
        // Typed with a capital extension: kept as typed.
        TypeAndAccept(window, "series.DCM");
    });
    ASSERT_TRUE(manager.SelectExportFile(params));
    // The typed "series.DCM" is split at the extension: the name comes back without it, and its
    // capitals do not stop the format from being recognised.
    EXPECT_EQ(params.FileName, "series");
    EXPECT_EQ(params.Extension, ".DCM");
    EXPECT_EQ(params.FileFormat, 9);
    EXPECT_EQ(params.DicomExportTypeIndex, 1);
    EXPECT_TRUE(params.Anonymous);
    // The manager remembers the chosen type by its text, not by its index, so it has to be entry 1
    // of the list above.
    EXPECT_EQ(manager.Default3DDcmModality, "CT");
}

TEST_F(QtExportDialogFixture, TomographyOptionsAreTheOnesOfEachExport)
{
    // First a projection window's export: reconstructions offered and ticked.
    TRQExportParams first;
    first.Kind = rqekTomography;
    first.FileName = "vt";
    first.Folder = folder.string() + "/";
    // Set A says which options are offered and set B which are ticked. Bit n belongs to
    // Additional[n], so 0x04 enables Additional[2] and leaves Additional[1] disabled.
    first.DialogOptionSetA = 0x04;
    first.DialogOptionSetB = 0;
    {
        qttest::ModalDialogDriver driver([&](QWidget*) {
            TRQExportDialog& window = dialog->GetDialog();
            EXPECT_TRUE(window.AdditionalLabel->isVisibleTo(&window));
            EXPECT_FALSE(window.Additional[1]->isEnabled());
            EXPECT_TRUE(window.Additional[2]->isEnabled());
            window.Additional[2]->setChecked(true);
            TypeAndAccept(window, "vt");
        });
        ASSERT_TRUE(manager.SelectExportFile(first));
    }
    // The tick on Additional[2] comes back as 1 << 2 = 4.
    EXPECT_EQ(first.DialogOptionSetB, 0x04);

    // Then a reconstruction window's: projections offered, nothing ticked;
    // the last tick, now on an option not offered, is gone and not chosen.
    TRQExportParams second = first;
    second.DialogOptionSetA = 0x02;
    second.DialogOptionSetB = 0;
    {
        qttest::ModalDialogDriver driver([&](QWidget*) {
            TRQExportDialog& window = dialog->GetDialog();
            EXPECT_TRUE(window.Additional[1]->isEnabled());
            // Here 0x02 offers Additional[1], and the box ticked last time is disabled. It must be
            // cleared too, or its bit would return in set B although the user had no way to remove
            // it.
            EXPECT_FALSE(window.Additional[2]->isEnabled());
            EXPECT_FALSE(window.Additional[2]->isChecked());
            TypeAndAccept(window, "vt");
        });
        ASSERT_TRUE(manager.SelectExportFile(second));
    }
    EXPECT_EQ(second.DialogOptionSetB, 0);
}

TEST_F(QtExportDialogFixture, CancelHandsNothingBack)
{
    TRQExportParams params;
    params.Kind = rqekImageStack;
    params.FileName = "kept";
    params.ImageDescriptors = {MakeImageFormatDescriptor(GreyImage())};
    qttest::ModalDialogDriver driver([&](QWidget*) {
        TRQExportDialog& window = dialog->GetDialog();
        // The field is changed before the dialog is rejected, so the unchanged name below proves
        // that a cancel discards edits already made.
        window.findChild<QLineEdit*>("fileNameEdit")->setText("other");
        QMetaObject::invokeMethod(&window, "reject", Qt::QueuedConnection);
    });
    EXPECT_FALSE(manager.SelectExportFile(params));
    EXPECT_EQ(params.FileName, "kept");
    // The folder was left unset, and a cancelled dialog must not fill in the one it happened to
    // show.
    EXPECT_EQ(params.Folder, "");
}

TEST_F(QtExportDialogFixture, SaveAsWritesTheFileWithTheEntrysExtensionAndReadsThePatientDataOption)
{
    CSafePtr<CImage> image = GreyImage();
    CSafePtr<CPatient> patient = dbsample::MakePatient("Anna", "Export", "P-17", "1980-02-03", "F");
    // Switched off in the manager first, so that the box starts unticked and the true value found
    // at the end can only stem from the tick.
    manager.ExportInfoOptions.export_patient_data_enabled = false;
    const fs::path target = folder / "picture";
    qttest::ModalDialogDriver driver([&](QWidget*) {
        TRQExportDialog& window = dialog->GetDialog();
        EXPECT_TRUE(window.PatientData->isVisibleTo(&window));
        EXPECT_FALSE(window.PatientData->isChecked());
        EXPECT_FALSE(window.OptionBoxes[3]->isVisibleTo(&window));
        window.PatientData->setChecked(true);
        // A full path is typed into the name field, which takes the export to the temporary folder
        // whatever folder the dialog opened in.
        TypeAndAccept(window, QString::fromStdString(target.string()));
    });
    // The series and the study are null, as the export of a single picture has to work with just
    // the image and the patient.
    ASSERT_TRUE(manager.ExportImageAs(0, image, CSafePtr<CImageSeries>(), CSafePtr<CStudy>(), patient));
    // The typed path had no extension, so the written file shows that the one of the selected
    // entry was added.
    EXPECT_TRUE(fs::is_regular_file(folder / "picture.png"));
    // The tick is read from the dialog's InfoOptions after the call, the place where the user's
    // choice is kept once the dialog has closed.
    EXPECT_TRUE(dialog->InfoOptions.export_patient_data_enabled);
    EXPECT_EQ(manager.DefaultFormat, ".png");
}

}  // namespace
