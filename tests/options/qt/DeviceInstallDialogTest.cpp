// The device install dialog: order, marks, install and uninstall calls, the
// gain-file rule and the installer stand-in started from the program folder.

#include "options/DeviceInstallModel.h"
#include "options/qt/DeviceInstallDialog.h"

#include "support/qt/QtTestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each type number serves as both Number and OrderNumber, so the sort order in these tests follows
// the types passed in. The installed flag goes onto every device, which means a group with an
// empty type list carries no flag at all.
TRQDeviceGroup Group(const std::string& name, std::initializer_list<int> types, bool installed, int flag = 0)
{
    TRQDeviceGroup group;
    group.Number = flag;
    group.Name = name;
    for (int type : types) {
        TRQDeviceInfo device;
        device.Number = type;
        device.OrderNumber = type;
        device.Flag = installed;
        group.Devices.push_back(device);
    }
    return group;
}

std::vector<std::string> Names(const TRQDeviceGroupVector& groups)
{
    std::vector<std::string> names;
    for (const auto& group : groups)
        names.push_back(group.Name);
    return names;
}

}  // namespace

// Covers the plain functions behind the dialog, which need no Qt application: sorting, comparing
// marks with the installed state, the gain-file rule and the installer path.
TEST(DeviceInstallModel, SortDiffAndGainFileRule)
{
    TRQDeviceGroupVector groups{Group("five", {5}, false), Group("three", {3}, true), Group("none", {}, false)};
    SortDeviceGroups(groups);
    EXPECT_EQ(Names(groups), (std::vector<std::string>{"none", "three", "five"}));

    // Marks go by position in the sorted vector, so sort first. Here "none" is unmarked and not
    // installed, so it stays out; "three" is installed but unmarked and is uninstalled; "five" is
    // marked but not installed and is installed.
    TRQDeviceChanges changes = DeviceChanges(groups, {false, false, true});
    EXPECT_EQ(Names(changes.Install), (std::vector<std::string>{"five"}));
    EXPECT_EQ(Names(changes.Uninstall), (std::vector<std::string>{"three"}));
    EXPECT_TRUE(DeviceChanges(groups, {false, true, false}).Empty());

    // Types 16 to 19 need no gain files, and 15 and 20 pin both ends of that range. One type
    // outside it is enough, as {16, 2} shows, while a group flag of 1 or an empty type list turns
    // the need off.
    struct Case {
        std::initializer_list<int> types;
        int flag;
        bool needs;
    } cases[] = {{{16, 17, 18, 19}, 0, false}, {{2}, 0, true}, {{16, 2}, 0, true}, {{2}, 1, false}, {{}, 0, false},
                 {{15}, 0, true},              {{20}, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(NeedsGainFiles(Group("g", c.types, false, c.flag)), c.needs);
    // The folder may come with or without its trailing slash; both forms must give the same path
    // with a single separator.
    EXPECT_EQ(GainFileInstallerPath("/opt/ql/"), "/opt/ql/Tools/Velmora/Velmora");
    EXPECT_EQ(GainFileInstallerPath("/opt/ql"), "/opt/ql/Tools/Velmora/Velmora");
}

TEST(DeviceInstallModel, AThrowingInstallIsReportedAndTheNextGroupFollows)
{
    TRQDeviceChanges changes;
    changes.Install = {Group("bad", {2}, false), Group("good", {3}, false)};
    changes.Uninstall = {Group("old", {4}, true)};
    std::vector<std::string> calls, errors;
    // The exception is caught per group: "bad" throws, is passed to the error callback, and the
    // loop goes on to "good" and then to the uninstalls, which run after all installs.
    RunDeviceChanges(
        changes,
        [&](const TRQDeviceGroup& group) {
            calls.push_back("install " + group.Name);
            if (group.Name == "bad")
                throw std::runtime_error("driver refused");
        },
        [&](const TRQDeviceGroup& group) { calls.push_back("uninstall " + group.Name); },
        [&](TRQError& error) { errors.push_back(error.ErrorMessage.Message + " / " + error.ErrorMessage.Details); });
    EXPECT_EQ(calls, (std::vector<std::string>{"install bad", "install good", "uninstall old"}));
    // The assertion stops the test here, since errors[0] below would be out of range on an empty
    // vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("driver refused"), std::string::npos);
    EXPECT_NE(errors[0].find("group=bad"), std::string::npos);
}

struct DeviceInstallDialogTest : ::testing::Test {
    DeviceInstallDialogTest() { qttest::EnsureQtApplication(); }
    TRQDeviceInstallDialog Dialog;
    std::vector<std::string> Events;
    // Call this before Execute. The list handler assigns the groups afresh for each query, so an
    // install recorded in one run does not show as installed in the next. The groups are
    // deliberately out of order, and all callbacks append to one vector, which makes their
    // relative order testable.
    void Record()
    {
        Dialog.OnGetDeviceList = [](TRQDeviceInstallDialog*, TRQDeviceGroupVector& groups) {
            groups = {Group("Sensor B", {5}, false), Group("Flarix", {16, 17}, false), Group("Installed", {2}, true),
                      Group("Empty", {}, false)};
        };
        Dialog.OnInstallDevice = [this](TRQDeviceInstallDialog*, TRQDeviceGroup g) { Events.push_back("+" + g.Name); };
        Dialog.OnUninstallDevice = [this](TRQDeviceInstallDialog*, TRQDeviceGroup g) {
            Events.push_back("-" + g.Name);
        };
        Dialog.OnBusyStart = [this](TRQDeviceInstallDialog*) { Events.push_back("busy"); };
        Dialog.OnBusyEnd = [this](TRQDeviceInstallDialog*) { Events.push_back("idle"); };
    }
    // Finds the row by its text, so a test need not know the sorted position. A name that is not
    // in the list changes nothing and raises no failure.
    static void Check(TFormDeviceInstallDialog& form, const char* name, bool checked)
    {
        for (int i = 0; i < form.CheckListBox->count(); ++i)
            if (form.CheckListBox->item(i)->text() == name)
                form.CheckListBox->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
};

TEST_F(DeviceInstallDialogTest, UnchangedMarksConfirmWithoutCalls)
{
    Record();
    Dialog.OnFormShown = [](TFormDeviceInstallDialog& form) {
        ASSERT_EQ(form.CheckListBox->count(), 4);
        // The group without devices comes first, then the order numbers 2, 5 and 16 decide: Empty,
        // Installed, Sensor B, Flarix.
        EXPECT_EQ(form.CheckListBox->item(0)->text(), "Empty");
        EXPECT_EQ(form.CheckListBox->item(1)->text(), "Installed");
        EXPECT_EQ(form.CheckListBox->item(1)->checkState(), Qt::Checked);
        qttest::SaveScreenshot(&form, "device_install");
        form.ButtonOK->click();
    };
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Events, (std::vector<std::string>{"busy", "idle"}));  // only around the list query
}

TEST_F(DeviceInstallDialogTest, FlarixAloneAsksNothingOtherSensorsStartTheInstaller)
{
    Record();
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(QDir(program.path()).mkpath("Tools/Velmora"));
    const QString marker = program.filePath("installer-ran.txt");
    // The stand-in installer writes how many arguments it got.
    const QString installer = program.filePath("Tools/Velmora/Velmora");
    {
        // The inner block closes the file before it is started: the script text is flushed by
        // then, and Linux refuses to execute a file that is still open for writing.
        QFile script(installer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
    }
    QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The dialog looks for the installer below this folder, so the Tools/Velmora/Velmora path made
    // above has to match the one GainFileInstallerPath builds.
    Dialog.ProgramFolder = [&] { return program.path().toStdString() + "/"; };
    std::vector<std::string> questions;
    Dialog.AskYesNo = [&](const std::string& text) {
        questions.push_back(text);
        return true;
    };

    Dialog.OnFormShown = [](TFormDeviceInstallDialog& form) {
        Check(form, "Flarix", true);
        form.ButtonOK->click();
    };
    EXPECT_TRUE(Dialog.Execute());
    // Flarix holds types 16 and 17, both inside the range that needs no gain files.
    EXPECT_TRUE(questions.empty());
    // The first busy and idle pair surrounds the list query, the second the device calls. Without
    // changes the second pair is absent.
    EXPECT_EQ(Events, (std::vector<std::string>{"busy", "idle", "busy", "+Flarix", "idle"}));
    EXPECT_FALSE(QFile::exists(marker));

    // Events keeps growing across runs, so it is emptied before the next Execute.
    Events.clear();
    Dialog.OnFormShown = [](TFormDeviceInstallDialog& form) {
        Check(form, "Sensor B", true);
        Check(form, "Installed", false);
        form.ButtonOK->click();
    };
    EXPECT_TRUE(Dialog.Execute());
    // Sensor B has type 5 and raises the question. The group being uninstalled has type 2 but adds
    // no second one.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("require gain files"), std::string::npos);
    EXPECT_EQ(Events, (std::vector<std::string>{"busy", "idle", "busy", "+Sensor B", "-Installed", "idle"}));
    // The installer is a process of its own and may still be running when Execute returns. The
    // shell creates the marker before echo fills it, so the wait, at most three minutes, also asks
    // for a size above zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }, 180000));
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), "0");  // started with no arguments

    // Without the installer the question is skipped.
    QFile::remove(installer);
    questions.clear();
    // The handler from the previous run is still set, so Sensor B is marked again and only the
    // missing installer file can explain the absent question.
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_TRUE(questions.empty());
}

TEST_F(DeviceInstallDialogTest, CancelAndAbortAnswerFalseWithoutCalls)
{
    Record();
    Dialog.OnFormShown = [](TFormDeviceInstallDialog& form) {
        Check(form, "Sensor B", true);
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(Dialog.Execute());
    // Abort reports true for having closed the form, while the Execute it interrupts answers
    // false.
    Dialog.OnFormShown = [this](TFormDeviceInstallDialog&) { EXPECT_TRUE(Dialog.Abort()); };
    EXPECT_FALSE(Dialog.Execute());
    // Both runs query the list, hence two pairs, but the mark set on Sensor B before Cancel leads
    // to no install call.
    EXPECT_EQ(Events, (std::vector<std::string>{"busy", "idle", "busy", "idle"}));
}
