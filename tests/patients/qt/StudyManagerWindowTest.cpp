/*
 * Tests the study manager's list window and its column chooser against the objects that hold their
 * data. The manager gets its studies from a handler and its columns from XML; the window shows
 * both and gives sort order, column widths and visibility changes back to it. The chooser works on
 * its own set of columns and keeps its placement in a settings section. Colours are checked by
 * counting pixels within single cells, and a handler that throws has to end as a reported error.
 */
#include "patients/qt/FormStudyManager.h"
#include "patients/qt/FormStudyManagerColumns.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <QHeaderView>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dicom/DicomDictionary.h"
#include "patients/PatientErrors.h"
#include "patients/PatientTestSupport.h"
#include "support/qt/QtTestSupport.h"

namespace study_manager_window_test {

namespace {

// The date is the same for each study, so it cannot influence the order the tests expect.
TStudyPtr MakeStudy(const std::string& creator, const std::string& status, const std::string& description)
{
    TStudyPtr study(new CStudy());
    study->SetValue("creator", creator);
    study->SetValue("status", status);
    study->SetValue("short_description", description);
    study->SetValue("date", "2024-05-02");
    return study;
}

// Sorts ascending by column 1, counted from 0, which is Description. Time is hidden, so the tests
// also have a column to switch on.
const char* const kColumns = "<studymanager_columns>"
                             "<column type=\"status\" caption=\"Status\" visible=\"1\" width=\"90\"/>"
                             "<column type=\"std_tag\" caption=\"Description\" visible=\"1\" width=\"120\" "
                             "group=\"0x0008\" element=\"0x1030\"/>"
                             "<column type=\"std_tag\" caption=\"Time\" visible=\"0\" width=\"50\" "
                             "group=\"0x0008\" element=\"0x0030\"/>"
                             "<studymanager_sortcolumn>1</studymanager_sortcolumn>"
                             "<studymanager_sortascending>1</studymanager_sortascending>"
                             "</studymanager_columns>";

}  // namespace

TEST(StudyManagerWindow, ListShowsSilverDefaultStatusColoursAndMarkerText)
{
    qttest::EnsureQtApplication();
    EnsureDefaultDcmDictionaryLoaded();
    TRQStudyManager manager;
    manager.FormFactory = StudyManagerWindowFactory();
    manager.EditableColumns().SetXml(kColumns);
    TRQStudyManagerColors colors;
    // These numbers hold red in the low byte and blue in the high one, the reverse of the usual
    // 0xRRGGBB notation.
    colors.Stored = 0x00FF00;    // lime
    colors.Captured = 0x0000FF;  // red
    colors.Marker = 0xFF0000;    // blue text
    manager.SetColors(colors);
    auto def = MakeStudy("default", "waiting", "all images");
    auto stored = MakeStudy("user", "stored", "b stored");
    auto captured = MakeStudy("user", "captured", "a captured");
    manager.OnGetStudies = [&](void*, TStudyList& studies, bool&, CSafePtr<CPatient>) {
        // Handed over in neither the expected order nor its reverse, so the rows can only be right
        // if the window sorts them.
        studies = {stored, def, captured};
    };
    manager.SetMarkedStudy(StudyGuidText(captured));
    manager.SetPatient(MakePatient("Adams"));
    manager.SetVisible(true);
    auto* form = dynamic_cast<TFormStudyManager*>(manager.GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowFlags() & Qt::Tool);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QTreeWidget* list = form->ListView();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The default first, then by description.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "all images");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "a captured");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "b stored");
    // The default study has the status "waiting", but its status cell stays empty.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "");
    EXPECT_EQ(list->topLevelItem(2)->text(0), "Stored");
    // A selected row is painted in the highlight colour, which would hide the colours counted
    // below.
    list->clearSelection();
    form->resize(420, 260);
    QTest::qWait(20);

    const QImage image = qttest::GrabImage(list->viewport());
    qttest::SaveScreenshot(form, "study_manager_list");
    // Cuts a row's rectangle down to one column. With columns 90 and 120 wide, column 1 covers x
    // from 90 to 209. The height of 10000 only has to exceed the list's, so the row decides the
    // height of the result.
    auto cell = [&](int row, int column) { return list->visualItemRect(list->topLevelItem(row)).adjusted(
                                                   list->header()->sectionPosition(column), 0, 0, 0)
                                               .intersected(QRect(list->header()->sectionPosition(column), 0,
                                                                  list->header()->sectionSize(column), 10000)); };
    // Silver across the default row.
    const QRect defaultDescription = cell(0, 1);
    // Text covers part of the cell, so the check asks for more than half of its area and not for
    // all of it.
    EXPECT_GT(qttest::CountPixels(image, defaultDescription, QColor(0xC0, 0xC0, 0xC0), 2),
              defaultDescription.width() * defaultDescription.height() / 2);
    // Status cells in their colours; other cells keep the list's background.
    const QRect capturedStatus = cell(1, 0);
    EXPECT_GT(qttest::CountPixels(image, capturedStatus, QColor(255, 0, 0), 2),
              capturedStatus.width() * capturedStatus.height() / 3);
    const QRect storedStatus = cell(2, 0);
    EXPECT_GT(qttest::CountPixels(image, storedStatus, QColor(0, 255, 0), 2),
              storedStatus.width() * storedStatus.height() / 3);
    // The status colour has to stop at the status column: the description beside it has no lime
    // pixel.
    EXPECT_EQ(qttest::CountPixels(image, cell(2, 1), QColor(0, 255, 0), 2), 0);
    // The marked study's text in blue; no blue text on the other rows.
    EXPECT_GT(qttest::CountPixels(image, cell(1, 1), QColor(0, 0, 255), 90), 3);
    EXPECT_EQ(qttest::CountPixels(image, cell(2, 1), QColor(0, 0, 255), 90), 0);

    // Selecting the default row: Edit and Activate, but no Delete or Move.
    list->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(form->Button(IRQStudyManager::smbEdit)->isEnabled());
    // The default study can be edited and activated but not deleted or moved, so the buttons
    // depend on which row is selected and not just on there being one.
    EXPECT_FALSE(form->Button(IRQStudyManager::smbDelete)->isEnabled());
    EXPECT_FALSE(form->Button(IRQStudyManager::smbMove)->isEnabled());
    EXPECT_EQ(manager.GetSelectedStudyGuid(), StudyGuidText(def));
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(form->Button(IRQStudyManager::smbDelete)->isEnabled());
    EXPECT_TRUE(manager.HasUsableButton(IRQStudyManager::smbMove));

    // The header click reverses the sort and is stored with the manager.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionPosition(1) + 10, list->header()->height() / 2));
    EXPECT_FALSE(manager.GetColumns().SortAscending);
    // Only the rows below the default are reversed. The default study keeps row 0, and "b stored"
    // moves from row 2 to row 1.
    EXPECT_EQ(list->topLevelItem(1)->text(1), "b stored");
    // The selection follows the study to its new row.
    EXPECT_EQ(manager.GetSelectedStudyGuid(), StudyGuidText(stored));

    // Hiding takes the widths back; without a window only Columns is usable.
    list->setColumnWidth(1, 150);
    manager.SetVisible(false);
    // The width set in the view reaches the manager's columns when the window is hidden, so
    // reading it earlier could give the old value.
    EXPECT_EQ(manager.GetColumns().GetColumn(1)->Width, 150);
    EXPECT_EQ(manager.GetUsableButtons(), StudyButtonBit(IRQStudyManager::smbColumns));
}

TEST(StudyManagerWindow, UserCloseTellsTheManager)
{
    qttest::EnsureQtApplication();
    TRQStudyManager manager;
    manager.FormFactory = StudyManagerWindowFactory();
    std::vector<bool> changes;
    manager.OnVisibilityChanged = [&](bool byUser) { changes.push_back(byUser); };
    manager.SetVisible(true);
    auto* form = dynamic_cast<TFormStudyManager*>(manager.GetForm());
    ASSERT_NE(form, nullptr);
    form->close();
    EXPECT_FALSE(manager.GetVisible());
    // The first entry is from SetVisible(true) in code, the second from the user's close.
    EXPECT_EQ(changes, std::vector<bool>({false, true}));
    // Deletes objects waiting for deferred deletion now, since no event loop runs here that would
    // do it before the manager goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StudyManagerWindow, ColumnChooserShowsHidesAndMovesColumns)
{
    qttest::EnsureQtApplication();
    TRQStudyManagerColumnList columns;
    columns.SetXml(kColumns);
    TFormStudyManagerColumns chooser;
    chooser.SetColumns(columns);
    QListWidget* list = chooser.CheckListBox();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Time");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::InternalMove);
    // Ticking the line has to change the column in the chooser's set straight away, without OK.
    list->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(chooser.Columns().GetColumn(2)->GetVisible());
    // Hiding the sorted Description resets the sort to the first column.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(chooser.Columns().SortColumn, 0);
    // A line dropped below the last moves to the end with its column; the
    // last dropped below the end stays.
    chooser.MoveLine(0, 3);
    EXPECT_EQ(list->item(2)->text(), "Status");
    EXPECT_EQ(chooser.Columns().GetColumn(2)->Caption, "Status");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    chooser.MoveLine(2, 3);
    EXPECT_EQ(chooser.Columns().GetColumn(2)->Caption, "Status");
    chooser.show();
    qttest::SaveScreenshot(&chooser, "study_manager_columns");
    // The original set is untouched.
    EXPECT_FALSE(columns.GetColumn(2)->GetVisible());
}

// The chooser keeps its placement in the study manager's section when it
// closes, by OK as by Cancel, and opens there the next time.
TEST(StudyManagerWindow, ColumnChooserKeepsItsPlacementWhenItCloses)
{
    qttest::EnsureQtApplication();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ql-columns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The part before the first backslash is the file's path; the rest names the section inside
    // it.
    const std::string section = folder.string() + "/settings.xml\\Settings\\StudyManager\\";
    // The settings are read from an existing file.
    ASSERT_TRUE(GetIniWrapper(rqiwXml)->WriteString(section, "studymanager_columns", ""));
    ASSERT_TRUE(SaveIniWrapper());
    TRQStudyManagerColumnList columns;
    columns.SetXml(kColumns);
    // Pairs a way of closing with its own bounds. As the two rectangles differ, the Cancel round
    // cannot pass on the values the OK round stored.
    struct Close {
        const char* Name;
        bool Accept;
        QRect Bounds;
    };
    const Close closes[] = {{"OK", true, QRect(40, 50, 400, 300)}, {"Cancel", false, QRect(70, 90, 380, 260)}};
    for (const Close& close : closes) {
        {
            TFormStudyManagerColumns chooser;
            chooser.SetColumns(columns);
            // Loaded before the bounds are set; the other way round, a stored placement from the
            // earlier round could replace them.
            chooser.LoadPlacement(rqiwXml, section);
            chooser.setGeometry(close.Bounds);
            if (close.Accept) {
                chooser.ButtonOK()->click();
            } else {
                chooser.ButtonCancel()->click();
            }
        }
        TRQSizeInfo stored;
        // Read after the inner block has ended, when the chooser is already destroyed, so the
        // values come from the settings and not from a live window.
        ASSERT_TRUE(GetIniWrapper(rqiwXml)->ReadSizeInfo(section, "ColumnsDialog", stored, TRQSizeInfo()))
            << close.Name;
        EXPECT_EQ(stored, TRQSizeInfo(close.Bounds.x(), close.Bounds.y(), close.Bounds.width(),
                                      close.Bounds.height(), false))
            << close.Name;
        // A second chooser, without columns and not shown, has to take over the bounds from the
        // settings alone.
        TFormStudyManagerColumns again;
        again.LoadPlacement(rqiwXml, section);
        EXPECT_EQ(again.geometry(), close.Bounds) << close.Name;
    }
    // Gives up the settings before the folder with their file is deleted.
    ReleaseIniWrapper();
    std::filesystem::remove_all(folder);
}

TEST(StudyManagerWindow, AThrowingHandlerIsReportedNotPassedToTheEventLoop)
{
    qttest::EnsureQtApplication();
    std::vector<std::string> errors;
    // This handler is not tied to the manager and refers to a local vector, so it is taken out
    // again at the end of the test.
    SetPatientErrorDialog([&](TRQError& error) { errors.push_back(error.ErrorMessage.Function); });
    TRQStudyManager manager;
    manager.FormFactory = StudyManagerWindowFactory();
    manager.OnGetStudies = [](void*, TStudyList&, bool&, CSafePtr<CPatient>) {};
    // Qt does not support exceptions that leave a slot and pass through its event loop, so the
    // window has to catch this one itself.
    manager.OnGetNewStudy = [](void*, TStudyPtr&, bool&, CSafePtr<CPatient>) { throw std::runtime_error("refused"); };
    manager.SetPatient(MakePatient("Adams"));
    manager.SetVisible(true);
    auto* form = dynamic_cast<TFormStudyManager*>(manager.GetForm());
    ASSERT_NE(form, nullptr);
    // click() does nothing on a disabled button, and the test would then fail further down for an
    // unclear reason.
    ASSERT_TRUE(form->Button(IRQStudyManager::smbNew)->isEnabled());
    form->Button(IRQStudyManager::smbNew)->click();
    // One entry: the exception is reported once, under the name of the window method that caught
    // it.
    EXPECT_EQ(errors, std::vector<std::string>({"TFormStudyManager::SpeedButtonNewClick"}));
    SetPatientErrorDialog(nullptr);
    manager.SetVisible(false);
}

}  // namespace study_manager_window_test
