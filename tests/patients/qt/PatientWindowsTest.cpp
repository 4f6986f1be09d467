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
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "patients/PatientTestSupport.h"
#include "support/qt/QtTestSupport.h"

namespace {

QStringList Column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(column);
    }
    return texts;
}

TFormPatientList* WindowOf(TRQPatientList& list) { return dynamic_cast<TFormPatientList*>(list.GetDialog()); }

}  // namespace

TEST(PatientListWindow, ListsByNameAndMarksTheActiveRow)
{
    qttest::EnsureQtApplication();
    TRQPatientList list;
    list.DialogFactory = PatientListWindowFactory();
    list.SetActiveColor(0x000000FF);  // red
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
    EXPECT_GT(qttest::CountPixels(image, rows, QColor(255, 0, 0), 60), 10);
    qttest::SaveScreenshot(form, "patient_list_window");

    // Activate acts on the selected row's patient; buttons follow the selection.
    EXPECT_FALSE(form->Item(plbActivate)->isEnabled());
    form->ListView()->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(form->Item(plbActivate)->isEnabled());
    EXPECT_FALSE(form->Item(plbEdit)->isEnabled());  // not in EnabledButtons
    form->Item(plbActivate)->trigger();
    EXPECT_EQ(list.GetActivePatient().Get(), b.Get());
    EXPECT_TRUE(form->ListView()->topLevelItem(1)->font(0).bold());
    EXPECT_FALSE(form->ListView()->topLevelItem(2)->font(0).bold());

    // Two visible items: at least 60 pixels wide.
    EXPECT_EQ(form->minimumWidth(), 60);
    EXPECT_FALSE(form->Item(plbOpen)->isVisible());

    // Close acts on the GUID of the selected row.
    form->ListView()->clearSelection();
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
    changes = 0;
    TFormPatientList* form = WindowOf(list);
    ASSERT_NE(form, nullptr);
    form->close();
    EXPECT_EQ(list.GetDialog(), form);  // refused
    EXPECT_TRUE(list.GetVisible());
    list.SetAllowClose(true);
    form = WindowOf(list);
    form->close();
    EXPECT_EQ(list.GetDialog(), nullptr);
    EXPECT_FALSE(list.GetVisible());
    EXPECT_EQ(changes, 1);
    QApplication::processEvents();
}

namespace {

struct CSearchWindowFixture {
    CSearchWindowFixture()
    {
        qttest::EnsureQtApplication();
        patients = {MakePatient("Clark", "Carl", "1970-01-01"), MakePatient("adams", "Ann", "1980-01-01"),
                    MakePatient("Baker", "Bea", "1960-01-01"), MakePatient("", "", "", true)};
        search.AutoSearchOnOpen = true;
        search.FormFactory = PatientSearchWindowFactory();
        search.OnGetPatientList = [this](void*, TRQPatientSearchCriteria criteria, std::list<CSafePtr<CPatient>>& list,
                                         bool& success, bool&) {
            ++runs;
            lastName = criteria.Texts[0];
            for (auto& p : patients) {
                list.push_back(p);
            }
            success = true;
        };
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
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormPatientSearch*>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.runs > 0; }, 180000));
        before = Column(form->ListView(), 0);
        form->ListView()->header()->sectionClicked(pscLastName);  // reverse the sort
        afterClick = Column(form->ListView(), 0);
        qttest::SaveScreenshot(form, "patient_search_window");
        openEnabledBefore = form->ButtonOpen()->isEnabled();
        // Pick Baker and press Open.
        int row = afterClick.indexOf("Baker");
        form->ListView()->clearSelection();
        form->ListView()->topLevelItem(row)->setSelected(true);
        EXPECT_EQ(form->Model().GetSelectedPatient().Get(), f.patients[2].Get());
        form->ButtonOpen()->click();
    });
    EXPECT_TRUE(f.search.Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(before, QStringList({"Unknown patient", "adams", "Baker", "Clark"}));
    EXPECT_EQ(afterClick, QStringList({"Clark", "Baker", "adams", "Unknown patient"}));
    EXPECT_TRUE(openEnabledBefore);  // the first row is selected after the search
    EXPECT_EQ(f.opened.Get(), f.patients[2].Get());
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
        lastImageHidden = !form->LastImage()->isVisible() && !form->LabelLastImage()->isVisible();
        caption = form->windowTitle();
        QTest::keyClicks(form->EditLastName(), "  Smi ");
        form->ButtonSearch()->click();
        form->ButtonClose()->click();
    });
    EXPECT_FALSE(f.search.Execute());
    EXPECT_EQ(f.runs, 2);
    EXPECT_EQ(f.lastName, "Smi");
    EXPECT_TRUE(lastImageHidden);
    EXPECT_EQ(caption, "Search");
    EXPECT_EQ(f.opened.Get(), nullptr);
}

TEST(PatientSearchWindow, ForceSelectKeepsItOpenWithoutARow)
{
    CSearchWindowFixture f;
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
        f.search.ForceSelect = false;
        form->close();
    });
    EXPECT_FALSE(f.search.Execute());
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(stillOpen);
}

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
