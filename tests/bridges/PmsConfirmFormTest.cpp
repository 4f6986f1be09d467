/*
 * Checks the dialog that shows a patient's current and incoming values and asks whether to update.
 * Two field maps built by one helper go into the form, and the cases look at its rows, change
 * marks, painted pixels and answers. Later cases open it modally, through ShowPmsConfirmForm or a
 * whole bridge run. A modal call blocks, so the driver that clicks the buttons has to be created
 * before that call.
 */
#include "bridges/qt/PmsConfirmForm.h"

#include "bridges/PmsBridge.h"
#include "support/qt/QtTestSupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Returns the current map and hands the changed one out through next. Both come from GetFieldMap,
// so their rows line up by position.
TRQPmsFieldMap Maps(TRQPmsFieldMap* next)
{
    TRQPmsInfo current;
    current.ThirdPartyId = "TP-5";
    current.LastName = "Doe";
    current.FirstName = "John";
    current.City = "Oldtown";
    current.Zip = "12345";
    TRQPmsInfo changed;
    changed.Assign(current);
    changed.City = "Newtown";
    changed.Zip = " 12345 ";  // blanks only: no change
    changed.Email1 = "john@example.org";
    *next = changed.GetFieldMap();
    return current.GetFieldMap();
}

class PmsConfirmFormTest : public ::testing::Test {
protected:
    void SetUp() override { qttest::EnsureQtApplication(); }
};

TEST_F(PmsConfirmFormTest, EighteenRowsWithChangedValuesMarked)
{
    TRQPmsFieldMap next;
    TRQPmsFieldMap current = Maps(&next);
    TRQPmsConfirmForm form;
    form.SetPatientData(current, next);
    QTreeWidget* list = form.GetListView();
    // A wrong count has to end the case here, because topLevelItem returns null past the last row
    // and the loop below dereferences it.
    ASSERT_EQ(list->topLevelItemCount(), 18);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "3rd party PatientID");
    EXPECT_EQ(list->topLevelItem(17)->text(0), "Email 2");
    std::vector<int> marked;
    for (int i = 0; i < 18; ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        EXPECT_TRUE(row->icon(0).isNull());
        if (!row->icon(2).isNull()) marked.push_back(i);
    }
    // Zip must stay out of this list: " 12345 " and "12345" differ in outer blanks only.
    EXPECT_EQ(marked, (std::vector<int>{10, 16}));  // City and Email 1
    EXPECT_EQ(list->topLevelItem(10)->text(1), "Oldtown");
    EXPECT_EQ(list->topLevelItem(10)->text(2), "Newtown");
    EXPECT_EQ(form.windowTitle(), "Confirm patient data update");
    EXPECT_TRUE(form.GetQueryLabel()->text().contains("If you click Cancel, no patient file will be opened."));

    form.resize(420, 480);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QImage shot = qttest::GrabImage(&form);
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "bridges_pms_confirm_form").empty());
    // The marker is painted red beside the changed new value.
    QRect cell = list->visualItemRect(list->topLevelItem(10));
    int x2 = list->header()->sectionPosition(2);
    QImage listImage = qttest::GrabImage(list->viewport());
    bool red = false;
    // Looks only at the first 20 pixels of the new-value column within the City row, so red
    // painted elsewhere cannot satisfy the check. The thresholds leave room for blended edge
    // pixels.
    for (int x = x2; x < x2 + 20 && x < listImage.width(); ++x)
        for (int y = cell.top(); y < cell.bottom(); ++y) {
            QColor c = listImage.pixelColor(x, y);
            red = red || (c.red() > 180 && c.green() < 90 && c.blue() < 90);
        }
    EXPECT_TRUE(red);
}

TEST_F(PmsConfirmFormTest, ListsOfDifferentLengthGiveNoRows)
{
    TRQPmsFieldMap next;
    TRQPmsFieldMap current = Maps(&next);
    // Leaves 17 entries against 18. Rows are paired by position, so the form has to stay empty
    // rather than show values side by side that may not belong together.
    next.pop_back();
    TRQPmsConfirmForm form;
    form.SetPatientData(current, next);
    EXPECT_EQ(form.GetListView()->topLevelItemCount(), 0);
}

TEST_F(PmsConfirmFormTest, ButtonsGiveTheirAnswersAndClosingIsCancel)
{
    TRQPmsFieldMap next;
    TRQPmsFieldMap current = Maps(&next);
    struct Case {
        const char* button;
        int expected;
    };
    for (const Case& c : {Case{"Yes", TRQPmsBridge::mrYes}, Case{"No", TRQPmsBridge::mrNo},
                          Case{"Cancel", TRQPmsBridge::mrCancel}, Case{"close", TRQPmsBridge::mrCancel}}) {
        // Held as a std::string so that the comparisons in the handler go by content; with const
        // char* they would compare addresses.
        std::string button = c.button;
        qttest::ModalDialogDriver driver([button](QWidget* modal) {
            auto* form = qobject_cast<TRQPmsConfirmForm*>(modal);
            ASSERT_NE(form, nullptr);
            if (button == "Yes") QTest::mouseClick(form->GetYesButton(), Qt::LeftButton);
            else if (button == "No") QTest::mouseClick(form->GetNoButton(), Qt::LeftButton);
            else if (button == "Cancel") QTest::mouseClick(form->GetCancelButton(), Qt::LeftButton);
            else form->close();
        });
        EXPECT_EQ(ShowPmsConfirmForm(current, next, "Dictionary1"), c.expected) << c.button;
        EXPECT_TRUE(driver.Ran());
    }
}

TEST_F(PmsConfirmFormTest, BridgeRunAsksThroughTheForm)
{
    CSafePtr<CPatient> existing(new CPatient());
    existing->SetValue("last_name", "Doe");
    existing->SetValue("third_party_sw_id", "TP-5");
    TRQPmsBridge bridge("", "");
    BindPmsBridgeDialogs(bridge);
    // Hands out the very patient the case holds, which is why the new first name can be read from
    // it after the run.
    bridge.OnPatientExistQuery = [&](TRQPmsBridge*, const std::string&, TPatientPtr& ret) { ret = existing; };
    bridge.OnLockPatient = [](TRQPmsBridge*, TPatientPtr, bool& ok) { ok = true; };
    TRQEaglePmsInfo request;
    // Read as id, first name, last name. The id and last name match the existing patient, so the
    // first name is what the update brings.
    request.EagleSoftData = "TP-5;Jane;Doe";
    request.UsePms = true;
    ASSERT_TRUE(request.Load());
    int rows = -1;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TRQPmsConfirmForm*>(modal);
        ASSERT_NE(form, nullptr);
        rows = form->GetListView()->topLevelItemCount();
        QTest::mouseClick(form->GetYesButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(bridge.RunBridge(request));
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(existing->GetValue("first_name"), "Jane");
}

}  // namespace
