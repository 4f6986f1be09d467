// The "Test Tools" dialog offscreen: its controls show the model, edits and
// clicks reach it, a refused setting keeps the focus on its control, a
// running test disables the settings, and Close ends the dialog with OK.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "container/qt/TestToolsForm.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

namespace {

// The members are built in declaration order before the constructor body runs, so the form already
// exists, bound to the model, when the settings are filled in. That is why DoShow comes last: it
// is called on a model that has its messages, settings and callbacks.
struct CFormFixture {
    CFormFixture()
    {
        model.Messages = &messages;
        for (int k = 1; k <= 3; ++k) {
            // Kinds count from 1 and Settings from 0, so kind 1 fills Settings[0] and kind 3 fills
            // Settings[2].
            model.Settings[k - 1] = DefaultTestSettings(static_cast<TRQTestKind>(k), "/logs/");
        }
        // Setting done reports the start as successful, so the model can enter its running state
        // without a real test behind it.
        model.OnStartTest = [this](TRQTestToolsFormModel*, TRQTestKind kind, bool& done) {
            starts.push_back(kind);
            done = true;
        };
        model.OnStopTest = [](TRQTestToolsFormModel*, TRQTestKind, bool& done) { done = true; };
        model.DoShow();
    }
    // EXPECT_NE is used because the ASSERT macros need a function returning void; the streamed
    // name tells which control was not found.
    template <class T>
    T* Child(const char* name)
    {
        T* child = form.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Type(const char* edit, const char* text)
    {
        QLineEdit* line = Child<QLineEdit>(edit);
        // The typed keys replace the selection. Without it "49" would be added to the default
        // "1000" instead of standing alone.
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    // The application exists before the dialog is made.
    bool application = (qttest::EnsureQtApplication(), true);
    // The form holds on to this model, so the model is declared first: it is built before the form
    // and destroyed after it.
    TRQTestToolsFormModel model;
    CFakeMessages messages;
    std::vector<int> starts;
    TRQTestToolsForm form{model};
};

}  // namespace

TEST(TestToolsDialog, ShowsTheModelInItsControls)
{
    CFormFixture f;
    f.form.show();
    EXPECT_EQ(f.form.windowTitle(), "Test Tools");
    EXPECT_EQ(f.form.size(), QSize(366, 274));
    QComboBox* mode = f.Child<QComboBox>("ComboBoxMode");
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), "Database space polling");
    EXPECT_EQ(mode->itemText(1), "File read access polling");
    EXPECT_EQ(mode->itemText(2), "File write access polling");
    EXPECT_EQ(f.Child<QLineEdit>("EditDatabaseSpacePollInterval")->text(), "1000");
    EXPECT_EQ(f.Child<QLineEdit>("EditDatabaseSpaceLogFile")->text(), "/logs/TestLog_DatabaseSpace.log");
    EXPECT_TRUE(f.Child<QCheckBox>("CheckBoxDatabaseSpaceLogFailedQueries")->isChecked());
    EXPECT_EQ(f.Child<QLineEdit>("EditDatabaseSpaceLogIfSpaceBelow")->text(), "1024");
    EXPECT_TRUE(f.Child<QWidget>("PanelDatabaseSpace")->isVisible());
    EXPECT_FALSE(f.Child<QWidget>("PanelFileReadAccess")->isVisible());
    EXPECT_TRUE(f.Child<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_FALSE(f.Child<QPushButton>("ButtonStop")->isEnabled());

    TRQTestResults results;
    results.QueriesDone = 3;
    results.SuccessfulQueries = 3;
    results.CurrentSpace = 900;
    // The dialog is already open here, so the labels must follow the model without another DoShow.
    // No failure time was set, hence the "N/A" below.
    f.model.SetResults(rqtkDatabaseSpace, results);
    EXPECT_EQ(f.Child<QLabel>("LabelResultDatabaseSpace0")->text(), "Queries done: 3");
    EXPECT_EQ(f.Child<QLabel>("LabelResultDatabaseSpace3")->text(), "Time of last failure: N/A");
    EXPECT_EQ(f.Child<QLabel>("LabelResultDatabaseSpace4")->text(), "Current space: 900 B");
    qttest::SaveScreenshot(&f.form, "test_tools_dialog");
}

TEST(TestToolsDialog, ARefusedPollIntervalKeepsTheFocusOnItsEdit)
{
    CFormFixture f;
    f.form.show();
    f.Type("EditDatabaseSpacePollInterval", "49");
    // Controls holds the raw text as typed, even when it is not acceptable; the number reaches
    // Settings only once it has been checked.
    EXPECT_EQ(f.model.Controls[0].PollInterval, "49");
    QTest::mouseClick(f.Child<QPushButton>("ButtonStart"), Qt::LeftButton);
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first, "Invalid poll interval.");
    // focusWidget names the focused child of the form even when the window itself is not active,
    // which suits an offscreen run.
    EXPECT_EQ(f.form.focusWidget(), f.Child<QLineEdit>("EditDatabaseSpacePollInterval"));
    EXPECT_TRUE(f.starts.empty());
}

TEST(TestToolsDialog, ARunningTestDisablesTheSettingsAndTheSelector)
{
    CFormFixture f;
    f.form.show();
    f.Type("EditDatabaseSpacePollInterval", "250");
    QTest::mouseClick(f.Child<QCheckBox>("CheckBoxDatabaseSpaceStopOnError"), Qt::LeftButton);
    QTest::mouseClick(f.Child<QPushButton>("ButtonStart"), Qt::LeftButton);
    // The callback stores the kind as an int: 1 is the database space test, whose settings sit at
    // index 0.
    EXPECT_EQ(f.starts, std::vector<int>{1});
    EXPECT_EQ(f.model.Settings[0].PollInterval, 250);
    EXPECT_TRUE(f.model.Settings[0].StopOnError);
    EXPECT_FALSE(f.Child<QComboBox>("ComboBoxMode")->isEnabled());
    EXPECT_FALSE(f.Child<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_TRUE(f.Child<QPushButton>("ButtonStop")->isEnabled());
    EXPECT_FALSE(f.Child<QLineEdit>("EditDatabaseSpacePollInterval")->isEnabled());
    // Results stay readable during a run; only the inputs are locked.
    EXPECT_TRUE(f.Child<QLabel>("LabelResultDatabaseSpace0")->isEnabled());

    QTest::mouseClick(f.Child<QPushButton>("ButtonStop"), Qt::LeftButton);
    EXPECT_EQ(f.model.RunningKind, rqtkNone);
    EXPECT_TRUE(f.Child<QComboBox>("ComboBoxMode")->isEnabled());
    EXPECT_TRUE(f.Child<QLineEdit>("EditDatabaseSpacePollInterval")->isEnabled());
}

TEST(TestToolsDialog, TheSelectorSwitchesPanelsOnlyFromValidSettings)
{
    CFormFixture f;
    f.form.show();
    QComboBox* mode = f.Child<QComboBox>("ComboBoxMode");
    f.Type("EditDatabaseSpacePollInterval", "x");
    // The index is set from code, yet the form must react as to a user's choice. "x" is no number,
    // so the switch is refused and the box returns to 0, in step with CurrentKind.
    mode->setCurrentIndex(2);
    EXPECT_EQ(mode->currentIndex(), 0);  // put back
    EXPECT_EQ(f.model.CurrentKind, rqtkDatabaseSpace);
    f.Type("EditDatabaseSpacePollInterval", "60");
    mode->setCurrentIndex(2);
    EXPECT_EQ(f.model.CurrentKind, rqtkFileWriteAccess);
    EXPECT_TRUE(f.Child<QWidget>("PanelFileWriteAccess")->isVisible());
    EXPECT_FALSE(f.Child<QWidget>("PanelDatabaseSpace")->isVisible());
    f.Type("EditFileWriteAccessCheckFile", "/data/check.bin");
    EXPECT_EQ(f.model.Controls[2].CheckFile, "/data/check.bin");
}

TEST(TestToolsDialog, CloseEndsTheDialogWithOkAndLeavesTheTestRunning)
{
    // The fixture is not used, because RunTestToolsForm makes its own dialog; the application must
    // therefore be created here.
    qttest::EnsureQtApplication();
    TRQTestToolsFormModel model;
    CFakeMessages messages;
    messages.Answer = rqmrYes;
    model.Messages = &messages;
    // The running state is set directly, before DoShow, so the dialog opens on the running kind
    // without a start callback.
    model.RunningKind = rqtkFileReadAccess;
    model.DoShow();
    // The driver must exist before RunTestToolsForm, which blocks until the dialog ends; the click
    // is made from inside that call.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* close = modal->findChild<QPushButton*>("ButtonClose");
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    EXPECT_TRUE(RunTestToolsForm(model, nullptr));
    EXPECT_TRUE(driver.Ran());
    // Closing during a run brings up exactly one message, answered with the Yes prepared above.
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(model.RunningKind, rqtkFileReadAccess);
    EXPECT_EQ(model.CurrentKind, rqtkFileReadAccess);
}
