// The import dialog over a temporary tree: typed quoted names import both
// files, a typed subfolder opens instead of importing, a missing name and a
// second file without multi-selection are refused, "Import as" is required,
// selections coalesce into one preview, a file that cannot be decoded shows
// "No image", the list puts folders first both ways, and the settings are
// written on Cancel too.

#include "options/qt/ImportDialog.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "settings/DateTimeConv.h"
#include "support/qt/QDirImportBrowser.h"
#include "support/qt/QtTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace import_dialog_test {

namespace {

class CMemoryStore : public TRQIniWrapper {
public:
    // The result says whether the key was stored, while v is filled either way, with the default
    // when it was not.
    bool ReadString(const std::string& s, const std::string& k, std::string& v, const std::string& d) override
    {
        auto it = Values.find(s + "|" + k);
        v = it == Values.end() ? d : it->second;
        return it != Values.end();
    }
    bool ReadInteger(const std::string& s, const std::string& k, int& v, int d) override
    {
        auto it = Values.find(s + "|" + k);
        // A stored text that does not start with a number makes stoi throw, so values seeded by a
        // test for integer keys must be digits.
        v = it == Values.end() ? d : std::stoi(it->second);
        return it != Values.end();
    }
    bool ReadBool(const std::string& s, const std::string& k, bool& v, bool d) override
    {
        auto it = Values.find(s + "|" + k);
        // Only the exact text "1" reads as true. The default counts only for a missing key, not
        // for other stored text.
        v = it == Values.end() ? d : it->second == "1";
        return it != Values.end();
    }
    bool WriteString(const std::string& s, const std::string& k, const std::string& v) override
    {
        Values[s + "|" + k] = v;
        return true;
    }
    bool WriteInteger(const std::string& s, const std::string& k, int v) override
    {
        Values[s + "|" + k] = std::to_string(v);
        return true;
    }
    bool WriteBool(const std::string& s, const std::string& k, bool v) override
    {
        Values[s + "|" + k] = v ? "1" : "0";
        return true;
    }
    // Section and key joined by a bar, so section "Import" and key "ShowPreview" become
    // "Import|ShowPreview". Tests seed and read entries under the same joined form.
    std::map<std::string, std::string> Values;
};

// GoogleTest builds a new fixture for each test, so folder, settings, dialog and counters never
// carry over. The callbacks set here capture this and use Previews and busy, so they must not be
// called after the fixture is gone.
struct ImportDialogTest : ::testing::Test {
    ImportDialogTest()
    {
        qttest::EnsureQtApplication();
        // The closing slash lets tests write root + "a.png" for a full path, and the dialog is
        // expected to hand back its directory in this same form.
        root = dir.path().toStdString() + "/";
        QDir(dir.path()).mkpath("sub folder");
        QDir(dir.path()).mkpath("Another");
        for (const char* name : {"a.png", "b.png", "broken.png", "c.bmp"}) {
            QFile file(dir.path() + "/" + name);
            file.open(QIODevice::WriteOnly);
            // One byte is enough, because the files only have to exist and be listed; the preview
            // pixels come from the callback below.
            file.write("x");
        }
        // The raw pointer keeps the concrete type, since Values cannot be reached through the
        // TRQIniWrapper interface.
        store = TRQIniWrapperPtr(memory = new CMemoryStore());
        dialog.SetIniWrapper(store);
        dialog.SettingsPath = "Import";
        dialog.Directory = root;
        dialog.ImportAsType = rqitUnknown;
        // A label, a bar, then patterns parted by semicolons. Filter 0 lists c.bmp, filter 1
        // leaves it out.
        dialog.Filters = {"Image files|*.png;*.bmp", "PNG|*.png"};
        dialog.CreateBrowser = [] { return std::make_unique<CQDirImportBrowser>(); };
        dialog.OnGetPreviewImage = [this](TRQImportDialog*, const std::string& name, CSafePtr<CImage>& image) {
            // Recorded before the throw below, so a file that fails to load still counts as a
            // preview request.
            Previews.push_back(name);
            if (name.find("broken") != std::string::npos)
                throw std::length_error("frame too large");
            image = CSafePtr<CImage>(new CImage(64, 40, 8, 3, CImage::TypeColour));
            unsigned char* p = image->GetFrameBuffer(0);
            // Three bytes per pixel in the order blue, green, red, with rows directly after one
            // another: the last pixel, 2559, ends at byte 7679 of 7680. The bytes 200, 30, 10
            // therefore show as QColor(10, 30, 200).
            for (int i = 0; i < 64 * 40; ++i)
                p[i * 3] = 200, p[i * 3 + 1] = 30, p[i * 3 + 2] = 10;  // blue
            image->orientation = 7;
        };
        // Goes up on each start and down on each end, so it is back at 0 only if the calls were
        // paired.
        dialog.OnBusyStart = [this](TRQImportDialog*) { ++busy; };
        dialog.OnBusyEnd = [this](TRQImportDialog*) { --busy; };
    }
    // Picks the entry by its displayed text; if no entry matches, the selection stays as it was.
    static void ChooseType(TFormImportDialog& form, TRQImageType type)
    {
        for (int i = 0; i < form.ComboBoxImportAs->count(); ++i)
            if (form.ComboBoxImportAs->itemText(i) == QString::fromStdString(ImageTypeDisplayText(type)))
                form.ComboBoxImportAs->setCurrentIndex(i);
    }
    // Gives nullptr for a name that is not listed. Callers pass the result straight on, so the
    // name must be visible under the current filter.
    static QTreeWidgetItem* Item(TFormImportDialog& form, const QString& name)
    {
        for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
            if (form.ListView->topLevelItem(i)->text(0) == name)
                return form.ListView->topLevelItem(i);
        return nullptr;
    }
    // Keeps the order on screen, so comparing the result checks sorting as well as content.
    static QStringList Names(TFormImportDialog& form)
    {
        QStringList names;
        for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
            names << form.ListView->topLevelItem(i)->text(0);
        return names;
    }
    QTemporaryDir dir;
    std::string root;
    CMemoryStore* memory = nullptr;
    TRQIniWrapperPtr store;
    TRQImportDialog dialog;
    std::vector<std::string> Previews;
    int busy = 0;
};


TEST_F(ImportDialogTest, TypedQuotedNamesImportBothAndASubfolderOpensInstead)
{
    std::vector<std::string> errors;
    dialog.OnFormShown = [&](TFormImportDialog& form) {
        form.ShowError = [&](const std::string& text) { errors.push_back(text); };
        EXPECT_EQ(form.windowTitle(), "Import");
        EXPECT_TRUE(form.ComboBoxImportAs->isEnabled());
        EXPECT_EQ(form.ComboBoxImportAs->currentText(), "(not selected)");
        // Folders first, then the files of the first filter.
        EXPECT_EQ(Names(form), (QStringList{"Another", "sub folder", "a.png", "b.png", "broken.png", "c.bmp"}));
        qttest::SaveScreenshot(&form, "import_dialog");

        // Without a type nothing happens but the message.
        QTest::keyClicks(form.EditFilename, "\"a.png\" \"c.bmp\"");
        form.ButtonImport->click();
        // A failed ASSERT leaves only this lambda, not the test. It stands here so that errors[0]
        // is not read from an empty vector.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Modality must be selected before importing.");
        EXPECT_TRUE(form.isVisible());

        // A typed subfolder opens.
        ChooseType(form, rqitIntra);
        form.EditFilename->setText("sub folder");
        form.ButtonImport->click();
        // Still one message, the earlier one: opening a folder reports nothing. The list is then
        // empty because the subfolder has no content.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(form.ListView->topLevelItemCount(), 0);
        EXPECT_TRUE(form.SpeedButtonBack->isEnabled());
        form.SpeedButtonBack->click();
        EXPECT_EQ(form.ListView->topLevelItemCount(), 6);

        // A name that does not exist: the message with the name, nothing imported.
        form.EditFilename->setText("\"a.png\" \"gone%s.png\"");
        form.ButtonImport->click();
        ASSERT_EQ(errors.size(), 2u);
        // The %s must come through unchanged, which would fail if the name were used as a format
        // string. One missing name also holds back a.png, which does exist.
        EXPECT_EQ(errors[1], "File " + root + "gone%s.png does not exist.");

        form.EditFilename->setText("\"a.png\" \"c.bmp\"");
        form.ButtonImport->click();
    };
    ASSERT_TRUE(dialog.Execute());
    // Full paths, in the order the names were typed.
    EXPECT_EQ(dialog.Files, (std::vector<std::string>{root + "a.png", root + "c.bmp"}));
    EXPECT_EQ(dialog.ImportAsType, rqitIntra);
    EXPECT_EQ(dialog.Directory, root);
    EXPECT_EQ(busy, 0);  // every busy start has its end
}

TEST_F(ImportDialogTest, SelectionsCoalesceIntoOnePreviewAndABrokenFileShowsNoImage)
{
    dialog.ImportAsType = rqitPhoto;
    dialog.MultiSelect = false;
    std::vector<std::string> errors;
    dialog.OnFormShown = [&](TFormImportDialog& form) {
        form.ShowError = [&](const std::string& text) { errors.push_back(text); };
        // A preset type cannot be changed.
        EXPECT_FALSE(form.ComboBoxImportAs->isEnabled());
        EXPECT_EQ(form.ComboBoxImportAs->currentText(), "photo");
        EXPECT_FALSE(form.ShowsImage());
        EXPECT_FALSE(form.LabelWidth->isEnabled());

        QElapsedTimer clock;
        clock.start();
        form.ListView->setCurrentItem(Item(form, "a.png"));
        form.ListView->setCurrentItem(Item(form, "b.png"));
        EXPECT_EQ(form.EditFilename->text(), "b.png");
        // No events are processed between the two selections, so a delayed preview cannot have
        // started yet.
        EXPECT_TRUE(Previews.empty());
        // Waiting also runs the event loop, which the delay timer needs. The three minutes are
        // only an upper limit; the wait ends as soon as a preview is requested.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Previews.empty(); }, 180000));
        // Not before the delay: Qt's coarse timers may fire up to 5 % early,
        // and both clocks count whole milliseconds.
        EXPECT_GE(clock.elapsed(), TRQImportPreviewQueue::kDelayMs * 9 / 10);
        // Gives a stray second preview time to arrive; without this pause the check for exactly
        // one could pass too early.
        QTest::qWait(300);
        // One preview only: the file selected last.
        EXPECT_EQ(Previews, std::vector<std::string>{root + "b.png"});
        EXPECT_TRUE(form.ShowsImage());
        EXPECT_EQ(form.LabelWidth->text(), "Width: 64");
        EXPECT_EQ(form.LabelHeight->text(), "Height: 40");
        // A photo keeps its colour.
        const QImage shown = form.PreviewView->pixmap().toImage();
        EXPECT_TRUE(qttest::SameColor(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(10, 30, 200), 6));

        // A file the caller cannot decode: "No image", never a crash.
        form.ListView->setCurrentItem(Item(form, "broken.png"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Previews.size() == 2; }, 180000));
        EXPECT_FALSE(form.ShowsImage());
        EXPECT_TRUE(form.ImageNoPreview->isVisibleTo(&form));
        EXPECT_FALSE(form.LabelWidth->isEnabled());
        EXPECT_EQ(form.PreviewedFile(), "");

        // "Show preview" off: selections change nothing on screen.
        form.CheckBoxShowPreview->setChecked(false);
        form.ListView->setCurrentItem(Item(form, "a.png"));
        QTest::qWait(300);
        EXPECT_EQ(Previews.size(), 2u);
        EXPECT_FALSE(form.ShowsImage());

        // Two typed files without multi-selection are refused.
        form.EditFilename->setText("\"a.png\" \"b.png\"");
        form.ButtonImport->click();
        // The first message of this run, so the failed preview of broken.png was not reported
        // through ShowError.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Only one file can be imported.");
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.Files.empty());
    // Cancel writes the settings too.
    EXPECT_EQ(memory->Values["Import|ShowPreview"], "0");
    EXPECT_EQ(memory->Values["Import|Directory"], root);
}

TEST_F(ImportDialogTest, SortingByNameKeepsFoldersFirstAscendingAndLastDescending)
{
    // Seeded before Execute, which loads them. The form is expected to replace view style 7 with 2
    // and sort column 3 with 0, but to take filter index 1 as it is.
    memory->Values["Import|ViewStyle"] = "7";
    memory->Values["Import|SortColumn2"] = "3";
    memory->Values["Import|FilterIndex"] = "1";
    dialog.OnFormShown = [&](TFormImportDialog& form) {
        EXPECT_EQ(form.Settings().ViewStyle, 2);
        EXPECT_EQ(form.Settings().SortColumn[2], 0);
        // The second filter lists the PNG files only.
        EXPECT_EQ(form.ComboBoxFilter->currentIndex(), 1);
        EXPECT_EQ(Names(form), (QStringList{"Another", "sub folder", "a.png", "b.png", "broken.png"}));
        // Clicking the column already sorted by turns the direction round. The whole list is
        // reversed, folders included, so "Another" moves from first to last.
        form.ColumnClick(0);
        EXPECT_EQ(Names(form), (QStringList{"broken.png", "b.png", "a.png", "sub folder", "Another"}));
        form.SetViewStyle(3);
        EXPECT_FALSE(form.ListView->isHeaderHidden());
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(memory->Values["Import|SortAscending0"], "0");
    // The style set while the form was open replaces the seeded "7", even though the run ended in
    // Cancel.
    EXPECT_EQ(memory->Values["Import|ViewStyle"], "3");
    EXPECT_EQ(memory->Values["Import|FilterIndex"], "1");
}

TEST_F(ImportDialogTest, AbortEndsTheDialogAndASecondExecuteWhileOpenIsRefused)
{
    // Starts as true so that the check below also fails if the callback never runs.
    bool second = true;
    dialog.OnFormShown = [&](TFormImportDialog&) {
        second = dialog.Execute();
        dialog.Abort();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(second);
    EXPECT_EQ(dialog.Form(), nullptr);
}

// The patient read with a previewed file shows its date of birth in the
// program's display form, as the other windows show dates.
TEST_F(ImportDialogTest, PreviewedPatientsBirthDateIsInTheDisplayForm)
{
    // These settings are shared by the whole process, so they are saved here and put back after
    // Execute, before the results are compared.
    const TRQDateFormatSettings saved = GetDateFormatSettings();
    TRQDateFormatSettings dayFirst;
    dayFirst.DateSeparator = '.';
    dayFirst.ShortDateFormat = "dd/mm/yyyy";
    SetDateFormatSettings(dayFirst);
    dialog.ImportAsType = rqitPhoto;
    dialog.ImportPatientData = true;
    dialog.OnGetPreviewImageWithPatient = [](TRQImportDialog*, const std::string& name, CSafePtr<CImage>& image,
                                             TPatientPtr& patient) {
        image = CSafePtr<CImage>(new CImage(32, 20, 8, 1, CImage::TypeGrey));
        patient = TPatientPtr(new CPatient());
        patient->SetValue("last_name", "Almeida");
        // Only a.png gets a readable date. With the pattern dd/mm/yyyy and a dot as separator,
        // 1972-03-14 is expected as 14.03.1972, the dot taking the place of each slash.
        patient->SetValue("date_of_birth", name.find("a.png") != std::string::npos ? "1972-03-14" : "not a date");
    };
    QString shown, unreadable;
    dialog.OnFormShown = [&](TFormImportDialog& form) {
        form.ListView->setCurrentItem(Item(form, "a.png"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.EditDateOfBirth->text().isEmpty(); }, 180000));
        shown = form.EditDateOfBirth->text();
        form.ListView->setCurrentItem(Item(form, "b.png"));
        // The field may still hold the date from a.png, so waiting for any text would end too
        // soon; it has to differ from the first one.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !form.EditDateOfBirth->text().isEmpty() && form.EditDateOfBirth->text() != shown; }, 180000));
        unreadable = form.EditDateOfBirth->text();
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(dialog.Execute());
    SetDateFormatSettings(saved);
    EXPECT_EQ(shown.toStdString(), "14.03.1972");
    // A text that is no date is shown as it stands.
    EXPECT_EQ(unreadable.toStdString(), "not a date");
}

}  // namespace

}  // namespace import_dialog_test
