/*
 * Drives the patient list and patient search windows as a user would, by selecting rows, pressing
 * buttons and typing, and checks that the windows and the objects behind them agree. The list
 * tests reach the window through the TRQPatientList that opened it. Two kinds of search test
 * follow: with CSearchWindowFixture, Execute blocks in a modal loop while a driver lambda works
 * the form; with CSearchViewFixture, the form is shown directly and the test body goes on. In
 * both, a handler on the fixture supplies the patients, so a test decides the hits before a search
 * starts. Painting is checked by counting or boxing pixels in grabbed images.
 */
#include "patients/qt/FormPatientList.h"
#include "patients/qt/FormPatientSearch.h"
#include "patients/qt/ViewerPatients.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "patients/PatientTestSupport.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Reads the items by position, so the result follows the shown order and a list without items
// gives an empty QStringList.
QStringList Column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(column);
    }
    return texts;
}

// The texts of a column of the patient search's list, in shown order.
QStringList SearchColumn(QTreeView* list, int column)
{
    QStringList texts;
    QAbstractItemModel* rows = list->model();
    // Rows are read through the model the view uses, so a sort shows up here at once, even for
    // rows scrolled out of sight.
    for (int i = 0; i < rows->rowCount(); ++i) {
        texts << rows->index(i, column).data().toString();
    }
    return texts;
}

// Selects a row of the patient search's list as a click does.
void SelectSearchRow(QTreeView* list, int row)
{
    // Current row and selection are set in one call, because the tests check both. The Rows flag
    // widens the selection to the full row; selectedRows() reports a row only when all its columns
    // are selected, so without the flag a row could go unreported.
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The rows selected in the patient search's list.
std::vector<int> SelectedSearchRows(QTreeView* list)
{
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    return rows;
}

// Gives null when there is no dialog or it has another type. Callers assert on the result before
// they use it.
TFormPatientList* WindowOf(TRQPatientList& list) { return dynamic_cast<TFormPatientList*>(list.GetDialog()); }

}  // namespace

TEST(PatientListWindow, ListsByNameAndMarksTheActiveRow)
{
    qttest::EnsureQtApplication();
    TRQPatientList list;
    list.DialogFactory = PatientListWindowFactory();
    // Red sits in the low byte of this number, so it has to come out as QColor(255, 0, 0) in the
    // pixel count further down.
    list.SetActiveColor(0x000000FF);  // red
    // Added in the order Clark, Adams, Baker, so the expected order of the rows can only come from
    // sorting.
    auto c = MakePatient("Clark", "Carl"), a = MakePatient("Adams", "Ann"), b = MakePatient("Baker", "Bea");
    list.AddPatient(c, true, false);
    list.AddPatient(a, true, false);
    list.AddPatient(b, true, false);
    list.SetVisible(true);
    TFormPatientList* form = WindowOf(list);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowFlags() & Qt::Tool);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Column(form->ListView(), 0), QStringList({"Ann Adams", "Bea Baker", "Carl Clark"}));

    // Only the active row (Clark, the first added) is bold and red.
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = form->ListView()->topLevelItem(row);
        bool active = item->text(0) == "Carl Clark";
        EXPECT_EQ(item->font(0).bold(), active) << row;
    }
    form->resize(220, 200);
    QImage image = qttest::GrabImage(form);
    QRect rows = form->ListView()->geometry();
    // Counting is limited to the list's rectangle, so red elsewhere in the window cannot satisfy
    // the check.
    EXPECT_GT(qttest::CountPixels(image, rows, QColor(255, 0, 0), 60), 10);
    qttest::SaveScreenshot(form, "patient_list_window");

    // Activate acts on the selected row's patient; buttons follow the selection.
    EXPECT_FALSE(form->Item(plbActivate)->isEnabled());
    form->ListView()->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(form->Item(plbActivate)->isEnabled());
    EXPECT_FALSE(form->Item(plbEdit)->isEnabled());  // not in EnabledButtons
    form->Item(plbActivate)->trigger();
    // Compares the raw pointers: the active patient has to be the very object that was added, not
    // one with equal values.
    EXPECT_EQ(list.GetActivePatient().Get(), b.Get());
    EXPECT_TRUE(form->ListView()->topLevelItem(1)->font(0).bold());
    // The mark moves and the rows stay: Clark in row 2 loses the bold font that Baker in row 1
    // gains.
    EXPECT_FALSE(form->ListView()->topLevelItem(2)->font(0).bold());

    // Two visible items: at least 60 pixels wide.
    EXPECT_EQ(form->minimumWidth(), 60);
    EXPECT_FALSE(form->Item(plbOpen)->isVisible());

    // Close acts on the GUID of the selected row.
    form->ListView()->clearSelection();
    // Row 0 is Ann Adams, while Baker was made active above. Closing Adams therefore shows that
    // the action follows the selection and not the active patient.
    form->ListView()->topLevelItem(0)->setSelected(true);
    form->Item(plbClose)->trigger();
    EXPECT_FALSE(list.IsPatientOpen(GuidOf(a)));
    EXPECT_EQ(Column(form->ListView(), 0), QStringList({"Bea Baker", "Carl Clark"}));
}

TEST(PatientListWindow, TheUserClosesItOnlyWhenAllowed)
{
    qttest::EnsureQtApplication();
    TRQPatientList list;
    list.DialogFactory = PatientListWindowFactory();
    int changes = 0;
    list.OnVisibilityChanged = [&](void*) { ++changes; };
    list.SetVisible(true);
    // Discards whatever opening the window reported, so the count at the end covers the two close
    // attempts alone.
    changes = 0;
    TFormPatientList* form = WindowOf(list);
    ASSERT_NE(form, nullptr);
    form->close();
    EXPECT_EQ(list.GetDialog(), form);  // refused
    EXPECT_TRUE(list.GetVisible());
    list.SetAllowClose(true);
    // Fetches the window again, so the test does not rely on SetAllowClose keeping the same dialog
    // object.
    form = WindowOf(list);
    form->close();
    EXPECT_EQ(list.GetDialog(), nullptr);
    EXPECT_FALSE(list.GetVisible());
    // One report for two attempts: the refused close tells nobody.
    EXPECT_EQ(changes, 1);
    // Handles events the close left in the queue while the list is still alive.
    QApplication::processEvents();
}

namespace {

// Supplies four patients to a search that is run with Execute, and records what the search asks
// for and opens. The handlers capture this, so a fixture has to stay where it was built; copying
// it would leave them writing to the first one.
struct CSearchWindowFixture {
    CSearchWindowFixture()
    {
        qttest::EnsureQtApplication();
        // The lower-case "adams" tests the sort: by character code it would come after "Clark",
        // because small letters follow capitals. The last patient has no name and is the one
        // listed as "Unknown patient".
        patients = {MakePatient("Clark", "Carl", "1970-01-01"), MakePatient("adams", "Ann", "1980-01-01"),
                    MakePatient("Baker", "Bea", "1960-01-01"), MakePatient("", "", "", true)};
        // The search runs by itself when the window opens, which is why the tests can wait for
        // runs to leave 0 without pressing Search.
        search.AutoSearchOnOpen = true;
        search.FormFactory = PatientSearchWindowFactory();
        search.OnGetPatientList = [this](void*, TRQPatientSearchCriteria criteria, std::list<CSafePtr<CPatient>>& list,
                                         bool& success, bool&) {
            ++runs;
            // Keeps the criterion of the latest run only; a test that types a last name reads it
            // back from here.
            lastName = criteria.Texts[0];
            for (auto& p : patients) {
                // The criteria do not filter anything: each run hands over all the patients.
                list.push_back(p);
            }
            success = true;
        };
        // Stays null unless the search opens a patient, which is how the cancel test recognises
        // that nothing was opened.
        search.OnPatientOpen = [this](void*, CSafePtr<CPatient> p) { opened = p; };
    }
    TRQPatientSearch search;
    std::vector<CSafePtr<CPatient>> patients;
    CSafePtr<CPatient> opened;
    int runs = 0;
    std::string lastName;
};

}  // namespace

TEST(PatientSearchWindow, ListsSortsAndOpens)
{
    CSearchWindowFixture f;
    QStringList before, afterClick;
    bool openEnabledBefore = true;
    // The driver has to exist before Execute is called, since Execute does not return until the
    // dialog is closed. A failed ASSERT inside the lambda leaves the lambda only, not the test.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormPatientSearch*>(modal);
        ASSERT_NE(form, nullptr);
        // qWaitFor keeps handling events while it waits, so the automatic search can run; it gives
        // up after 180000 ms, three minutes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.runs > 0; }, 180000));
        before = SearchColumn(form->ListView(), 0);
        // Emits the header's signal directly, so no mouse position has to be worked out.
        form->ListView()->header()->sectionClicked(pscLastName);  // reverse the sort
        afterClick = SearchColumn(form->ListView(), 0);
        qttest::SaveScreenshot(form, "patient_search_window");
        openEnabledBefore = form->ButtonOpen()->isEnabled();
        // Pick Baker and press Open.
        int row = afterClick.indexOf("Baker");
        form->ListView()->clearSelection();
        SelectSearchRow(form->ListView(), row);
        // Baker is row 1 of the reversed list but entry 2 of the fixture's vector, so a mix-up of
        // shown rows and handed-over order would fail here.
        EXPECT_EQ(form->Model().GetSelectedPatient().Get(), f.patients[2].Get());
        form->ButtonOpen()->click();
    });
    EXPECT_TRUE(f.search.Execute());
    // Without this, a lambda that was not run would let its own expectations go unnoticed.
    EXPECT_TRUE(driver.Ran());
    // "Unknown patient" comes first although its text would sort after "Clark", so the order does
    // not follow the shown text for that row.
    EXPECT_EQ(before, QStringList({"Unknown patient", "adams", "Baker", "Clark"}));
    EXPECT_EQ(afterClick, QStringList({"Clark", "Baker", "adams", "Unknown patient"}));
    EXPECT_TRUE(openEnabledBefore);  // the first row is selected after the search
    EXPECT_EQ(f.opened.Get(), f.patients[2].Get());
    // The opened patient arrives twice, through OnPatientOpen and in the search's Patient, and
    // both have to be the same object.
    EXPECT_EQ(f.search.Patient.Get(), f.patients[2].Get());
}

TEST(PatientSearchWindow, CriteriaReachTheHandlerAndCloseCancels)
{
    CSearchWindowFixture f;
    f.search.AllowSearchByImageDate = false;
    bool lastImageHidden = false;
    QString caption;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormPatientSearch*>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.runs > 0; }, 180000));
        // Has to be read while the dialog is open: once a window is hidden its children count as
        // not visible too, and the check would pass for the wrong reason.
        lastImageHidden = !form->LastImage()->isVisible() && !form->LabelLastImage()->isVisible();
        caption = form->windowTitle();
        // The spaces around the name are typed on purpose; the handler has to receive "Smi"
        // without them.
        QTest::keyClicks(form->EditLastName(), "  Smi ");
        form->ButtonSearch()->click();
        form->ButtonClose()->click();
    });
    EXPECT_FALSE(f.search.Execute());
    // One run from opening the window and one from the Search button.
    EXPECT_EQ(f.runs, 2);
    EXPECT_EQ(f.lastName, "Smi");
    EXPECT_TRUE(lastImageHidden);
    EXPECT_EQ(caption, "Search");
    EXPECT_EQ(f.opened.Get(), nullptr);
}

TEST(PatientSearchWindow, ForceSelectKeepsItOpenWithoutARow)
{
    CSearchWindowFixture f;
    // With no patients the search finishes with no row to select, the case in which ForceSelect
    // has to hold the window open.
    f.patients.clear();
    f.search.ForceSelect = true;
    bool closeEnabled = true;
    bool stillOpen = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormPatientSearch*>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.runs > 0; }, 180000));
        closeEnabled = form->ButtonClose()->isEnabled();
        form->close();
        stillOpen = form->isVisible();
        // The flag is looked at when the window is closed, so clearing it here lets the second
        // close through. Left set, the dialog would stay open and Execute would not return.
        f.search.ForceSelect = false;
        form->close();
    });
    EXPECT_FALSE(f.search.Execute());
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(stillOpen);
}

namespace {

// The bounding box of the dark (text) pixels of an area of an image; empty
// when there are none.
QRect DarkPixels(const QImage& image, const QRect& area)
{
    QRect box;
    // Clipping keeps pixel() inside the image, so callers may pass areas that reach past it. When
    // nothing is left after clipping, the loops do not run and the box stays empty.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // Uniting with an empty box gives the other rectangle, so the first dark pixel
                // needs no special case. Dark pixels at (3, 20) and (9, 25) give a box at (3, 20),
                // 7 wide and 6 high.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// A search window on its own (not modal), with the hits a test hands it.
struct CSearchViewFixture {
    CSearchViewFixture()
    {
        qttest::EnsureQtApplication();
        search.OnGetPatientList = [this](void*, TRQPatientSearchCriteria, std::list<CSafePtr<CPatient>>& list,
                                         bool& success, bool&) {
            ++runs;
            // Replaces the list's content with the present hits, so a test can call MakeHits
            // between two searches and get just the new batch.
            list.assign(hits.begin(), hits.end());
            success = true;
        };
    }
    // "Name0000".. handed over in reverse, so that the shown order is the sort's.
    void MakeHits(int count)
    {
        hits.clear();
        // Entry k of hits is number count - 1 - k. With 2000 hits, Name0005 is at index 1994.
        for (int i = count - 1; i >= 0; --i) {
            char name[16];
            // The zeros in front make text order equal number order; unpadded, "Name10" would sort
            // before "Name2".
            std::snprintf(name, sizeof name, "Name%04d", i);
            CSafePtr<CPatient> patient = MakePatient(name, "Ann", "1970-01-01");
            // The two identifiers differ in their first letter, so the text of the ID column tells
            // which of them is shown.
            patient->SetValue("patient_id", "P" + std::to_string(i));
            patient->SetValue("social_security", "S" + std::to_string(i));
            hits.push_back(patient);
        }
    }
    TRQPatientSearch search;
    std::vector<CSafePtr<CPatient>> hits;
    int runs = 0;
};

}  // namespace

TEST(PatientSearchWindow, ItsListShowsTheSearchRowsAsTheViewAsksForThem)
{
    CSearchViewFixture f;
    f.MakeHits(2000);
    f.search.AutoSearchOnOpen = true;
    TFormPatientSearch form(f.search);
    form.resize(609, 510);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.runs > 0; }, 180000));
    QTreeView* list = form.ListView();
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(form.Model().GetRowCount(), 2000);
    EXPECT_EQ(rows->rowCount(), 2000);
    EXPECT_EQ(rows->columnCount(), kPatientSearchColumnCount);
    // With equal row heights the view need not measure each row, which counts with 2000 of them.
    EXPECT_TRUE(list->uniformRowHeights());
    EXPECT_EQ(rows->headerData(pscID, Qt::Horizontal).toString(), "Patient ID");

    // Each cell is the search model's text of that shown row.
    for (int row : {0, 1, 999, 1999}) {
        const auto texts = form.Model().RowTexts(row);
        for (int column = 0; column < kPatientSearchColumnCount; ++column) {
            EXPECT_EQ(rows->index(row, column).data().toString().toStdString(), texts[column]) << row << " " << column;
        }
        EXPECT_EQ(rows->index(row, pscLastName).data().toString(), QString::asprintf("Name%04d", row));
        EXPECT_EQ(rows->index(row, pscID).data().toString(), QString("P%1").arg(row));
    }

    // The first row is selected; the second is painted with its text.
    EXPECT_EQ(SelectedSearchRows(list), std::vector<int>({0}));
    EXPECT_EQ(list->currentIndex().row(), 0);
    // Pixels are read next, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 20000));
    const QRect second = list->visualRect(rows->index(1, pscLastName));
    ASSERT_TRUE(list->viewport()->rect().intersects(second));
    const int textWidth = QFontMetrics(list->font()).horizontalAdvance("Name0001");
    QRect text;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            text = DarkPixels(qttest::GrabImage(list->viewport()), second);
            // More than half the text's width has to be dark, so a stray line or part of a letter
            // is not taken for the name.
            return text.width() > textWidth / 2;
        },
        20000))
        << text.width() << " of " << textWidth;
    // Also bounds the width from above: anything else dark in the cell would widen the box.
    EXPECT_LE(text.width(), textWidth + 2);
    // The last row starts out of sight; otherwise the scrolling check below would prove nothing.
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(rows->index(1999, pscLastName))));

    // The model's selection shows in the view, scrolled into sight.
    form.Model().SelectRow(1999);
    EXPECT_EQ(SelectedSearchRows(list), std::vector<int>({1999}));
    EXPECT_EQ(list->currentIndex().row(), 1999);
    EXPECT_EQ(form.Model().GetSelectedRow(), 1999);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(rows->index(1999, pscLastName))));

    // The view's selection reaches the model and the buttons.
    SelectSearchRow(list, 5);
    EXPECT_EQ(form.Model().GetSelectedRow(), 5);
    // Row 5 of the ascending list is Name0005, which the reversed hand-over put at 2000 - 1 - 5 =
    // 1994.
    EXPECT_EQ(form.Model().GetSelectedPatient().Get(), f.hits[2000 - 1 - 5].Get());
    EXPECT_TRUE(form.ButtonOpen()->isEnabled());
    list->clearSelection();
    // -1 stands for no selected row, and Open is disabled with it.
    EXPECT_EQ(form.Model().GetSelectedRow(), -1);
    EXPECT_FALSE(form.ButtonOpen()->isEnabled());

    // A new search with other hits and the social security number: the view
    // holds the new rows, the first selected, with the widths it had.
    list->setColumnWidth(pscLastName, 123);
    // Changes only what the handler will answer; the view's rows are replaced when Search is
    // pressed.
    f.MakeHits(3);
    form.IDSelector()->setCurrentIndex(psidSocialSecurity);
    form.ButtonSearch()->click();
    EXPECT_EQ(f.runs, 2);
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(SearchColumn(list, pscLastName), QStringList({"Name0000", "Name0001", "Name0002"}));
    EXPECT_EQ(SearchColumn(list, pscID), QStringList({"S0", "S1", "S2"}));
    EXPECT_EQ(rows->headerData(pscID, Qt::Horizontal).toString(), "Social Security");
    EXPECT_EQ(SelectedSearchRows(list), std::vector<int>({0}));
    EXPECT_EQ(form.Model().GetSelectedRow(), 0);
    EXPECT_EQ(list->columnWidth(pscLastName), 123);

    // Sorting again keeps the selected patient selected, in its new row.
    SelectSearchRow(list, 2);
    list->header()->sectionClicked(pscLastName);
    EXPECT_EQ(SearchColumn(list, pscLastName), QStringList({"Name0002", "Name0001", "Name0000"}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), pscLastName);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Name0002 was in row 2 and the reversed order puts it in row 0, so the selected row number
    // changes while the patient stays the same.
    EXPECT_EQ(SelectedSearchRows(list), std::vector<int>({0}));
    EXPECT_EQ(form.Model().GetSelectedRow(), 0);
    EXPECT_EQ(form.Model().GetSelectedPatient().Get(), f.hits[0].Get());  // Name0002

    // While the list has the focus, Open is the default button.
    form.activateWindow();
    // A widget reports hasFocus() only in the active window, so the waits for focus below depend
    // on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 20000));
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 20000));
    EXPECT_TRUE(form.ButtonOpen()->isDefault());
    EXPECT_FALSE(form.ButtonSearch()->isDefault());
    form.EditLastName()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.EditLastName()->hasFocus(); }, 20000));
    EXPECT_FALSE(form.ButtonOpen()->isDefault());
    EXPECT_TRUE(form.ButtonSearch()->isDefault());

    // A click on a row selects it, a double click opens its patient.
    const QRect third = list->visualRect(rows->index(2, pscFirstName));
    // (As a user's: the first click, then the second press as the double click.)
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(form.Model().GetSelectedRow(), 2);
    // The row's position is still valid after the first click, since selecting a row does not
    // reorder the list.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_EQ(form.GetModalResult(), rqsmOK);
    // The list is still in descending order, so row 2 is Name0000, the last entry of the three
    // hits.
    EXPECT_EQ(f.search.Patient.Get(), f.hits[2].Get());  // Name0000
    EXPECT_FALSE(form.isVisible());
}

TEST(PatientSearchWindow, AnEmptyListPaintsWhyItIsEmpty)
{
    CSearchViewFixture f;
    TFormPatientSearch form(f.search);
    form.resize(609, 510);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 20000));
    QTreeView* list = form.ListView();
    QWidget* viewport = list->viewport();
    // The expected text width is computed with the viewport's own font, so the check does not
    // depend on the fonts of the machine.
    const QFontMetrics metrics(viewport->font());
    // The text's line: its left edge, 20 pixels below the top.
    const QRect line(0, 16, viewport->width(), metrics.height() + 8);
    // Reaches past the bottom of the viewport; DarkPixels clips it to the image.
    const QRect below(0, line.bottom() + 1, viewport->width(), viewport->height());
    // Before the first search, then after a search without hits.
    const struct {
        bool search;
        const char* text;
    } cases[] = {
        {false, "No search criteria applied."},
        {true, "No patients found with current search criteria."},
    };
    for (const auto& c : cases) {
        // Both cases share one window, so their order matters: the text for "not searched yet" has
        // to be checked before the first click on Search.
        if (c.search) {
            form.ButtonSearch()->click();
        }
        ASSERT_EQ(list->model()->rowCount(), 0);
        // The text shows once the window's first layout has settled.
        QImage shot;
        QRect text;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shot = qttest::GrabImage(viewport);
                text = DarkPixels(shot, line);
                return !text.isEmpty();
            },
            20000))
            << c.text;
        EXPECT_NEAR(text.left(), 2, 3) << c.text;
        // The right edge follows from the left margin of 2 plus the width of the expected wording,
        // so a shorter or longer text would be noticed without reading it.
        EXPECT_NEAR(text.right(), 2 + metrics.horizontalAdvance(c.text), 5) << c.text;
        EXPECT_GE(text.top(), 20) << c.text;
        // The explanation has to fit on its one line; wrapped text would leave dark pixels here.
        EXPECT_TRUE(DarkPixels(shot, below).isEmpty()) << c.text;
    }

    // With a row the text is gone: an unknown patient's row shows only its
    // first column, and nothing is painted below it.
    f.hits = {MakePatient("", "", "", true)};
    form.ButtonSearch()->click();
    ASSERT_EQ(list->model()->rowCount(), 1);
    QImage shot = qttest::GrabImage(viewport);
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The area starts one pixel below the only row, where a leftover explanation could show.
    EXPECT_TRUE(DarkPixels(shot, QRect(0, row.bottom() + 1, viewport->width(), viewport->height())).isEmpty());
    form.close();
}

// No window is opened here: what the two factory functions return is checked through its
// properties alone, so no Qt application is set up first.
TEST(ViewerPatients, ComponentsAreSetUpForTheViewer)
{
    auto list = MakeViewerPatientList("PatientList\\");
    EXPECT_FALSE(list->GetMultiPatient());
    EXPECT_FALSE(list->GetVisible());
    EXPECT_EQ(list->GetActivePatientColor(), kPatientListYellow);
    EXPECT_EQ(list->SettingsPath, "PatientList\\");
    auto search = MakeViewerPatientSearch("PatientSearch\\", "Dictionary1");
    EXPECT_TRUE(search->TooManyHitsNotification);
    EXPECT_EQ(search->NewPatientDefValueMode, rqdvmCriteria);
    EXPECT_EQ(search->ActionAfterNew, rqafSearchByName);
    EXPECT_FALSE(search->ShowCleanUpButton);
    EXPECT_TRUE(search->SearchModalities.Contains(rqitCBCTVolume));
    EXPECT_FALSE(search->SearchModalities.Contains(rqitProjection));
}
