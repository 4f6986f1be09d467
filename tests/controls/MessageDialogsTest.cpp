/*
 * Tests the message box in two layers: first the button rules, layout arithmetic and device group
 * order as plain calls, then real boxes in a Qt application. A Show call returns only once its box
 * is closed, so a ModalDialogDriver is set up beforehand; its callback gets the open box, checks
 * it and usually closes it by key or click, and the answer is compared afterwards. The work-area
 * width and the application title are shared replaceable functions, so a test that changes one
 * puts it back.
 */
#include <gtest/gtest.h>

#include "controls/MessageDialogs.h"
#include "controls/qt/RQDialogs.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <random>
#include <thread>

namespace {

// Uses EXPECT_NE because the fatal ASSERT macros need a function that returns void; a modal widget
// of another class is reported as a failure and comes back as null.
TRQMessageBox* Box(QWidget* modal)
{
    auto* box = qobject_cast<TRQMessageBox*>(modal);
    EXPECT_NE(box, nullptr);
    return box;
}

// Restores the replaceable work-area width.
struct WorkAreaWidth {
    // The initializer copies the current function before the body replaces it, so the destructor
    // has the former one to restore.
    explicit WorkAreaWidth(int width) : saved(MessageDialogWorkAreaWidth())
    {
        // Captures the width by value, since the function is called long after this constructor's
        // parameter is gone.
        MessageDialogWorkAreaWidth() = [width] { return width; };
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
    ~WorkAreaWidth() { MessageDialogWorkAreaWidth() = saved; }
    std::function<int()> saved;
};

}  // namespace

TEST(MessageDialogRules, DefaultAndCancelButtons)
{
    // The rules may name a button that is not in the set: Abort with Ignore gives Retry as default
    // and OK as cancel. A caller has to check that the box really has that button. Where both
    // Cancel and No are present, Cancel wins.
    struct Case {
        TMsgDlgButtons buttons;
        TMsgDlgBtn def, cancel;
    } cases[] = {
        {mbYesNo, mbYes, mbNo},           {mbOKCancel, mbOK, mbCancel},
        {mbYesNoCancel, mbYes, mbCancel}, {ButtonBit(mbAbort) | ButtonBit(mbIgnore), mbRetry, mbOK},
        {ButtonBit(mbOK), mbOK, mbOK},    {mbAbortRetryIgnore, mbRetry, mbOK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultMessageButton(c.buttons), c.def) << c.buttons;
        EXPECT_EQ(CancelMessageButton(c.buttons), c.cancel) << c.buttons;
    }
    // A result of mrNone means that the click does not end the dialog.
    EXPECT_EQ(kMsgDlgModalResults[mbHelp], mrNone);
    EXPECT_EQ(kMsgDlgModalResults[mbRetry], 4);
    EXPECT_STREQ(kMsgDlgButtonCaptions[mbNoToAll], "No to All");
    EXPECT_STREQ(MessageDialogCaption(mtConfirmation), "Confirm");
    // The set is a bit mask and remembers no order, so the buttons come out in a fixed one, Yes
    // before Help, however the mask was put together.
    EXPECT_EQ(MessageButtonsInOrder(ButtonBit(mbHelp) | ButtonBit(mbYes)), (std::vector<TMsgDlgBtn>{mbYes, mbHelp}));
}

// Works on sizes measured beforehand, so the expected numbers do not depend on a font. Each block
// changes the same metrics and lays them out again, so later blocks inherit what earlier ones set,
// such as the work area of 1000.
TEST(MessageDialogRules, LayoutFromMeasuredSizes)
{
    TRQMessageBoxMetrics m;
    m.WorkAreaWidth = 1000;
    m.CaptionWidths = {20};
    m.CaptionHeights = {13};
    m.TextWidth = 50;
    TRQMessageBoxLayout l = LayoutMessageBox(m);
    // The contents need only 54 + 50 + 12 = 116, so the minimum width of 200 applies, and the
    // button is centred at (200 - 60) / 2 = 70.
    EXPECT_EQ(l.ClientWidth, 200);  // a short message with OK
    EXPECT_EQ(l.ButtonWidth, 60);
    EXPECT_EQ(l.ButtonHeight, 24);
    EXPECT_EQ(l.ButtonLeft(0), 70);
    EXPECT_EQ(l.LabelLeft, 54);
    // The argument is the bottom edge of the message. Here it is 12 + 13 = 25, above the icon's
    // bottom at 12 + 32 = 44, so the icon decides: 44 + 10 = 54.
    EXPECT_EQ(l.ButtonTop(12 + 13), 54);  // below the icon
    EXPECT_EQ(l.ClientHeight(12 + 13), 54 + 24 + 12);

    m.TextWidth = 900;  // wider than 0.66 of the work area
    l = LayoutMessageBox(m);
    EXPECT_EQ(l.MaxWidth, 660);
    EXPECT_EQ(l.ClientWidth, 660);
    EXPECT_EQ(l.LabelMaxWidth, 660 - 54 - 12);

    m.HasIcon = false;
    m.TextWidth = 300;
    m.CaptionWidths = {70, 20, 20};
    m.CaptionHeights = {30, 13, 13};
    l = LayoutMessageBox(m);
    // All buttons share the size of the largest caption plus 8: 70 + 8 = 78 wide and 30 + 8 = 38
    // high. The smaller captions above fell below the minimum of 60 x 24.
    EXPECT_EQ(l.ButtonWidth, 78);
    EXPECT_EQ(l.ButtonHeight, 38);
    EXPECT_EQ(l.GroupWidth, 3 * 78 + 20);
    // Text of 300 with a margin of 12 on both sides is wider than the button group of 3 * 78 + 2 *
    // 10 = 254, so the text sets the width.
    EXPECT_EQ(l.ClientWidth, 324);
    EXPECT_EQ(l.LabelLeft, 12);
    EXPECT_EQ(l.ButtonTop(30), 40);
    EXPECT_EQ(l.ButtonLeft(2), (324 - 254) / 2 + 2 * 88);
}

// std::sort requires a strict weak order: a group never precedes itself, and two empty groups
// count as equal. If the comparison returned true both ways for two empty groups, the sort would
// have undefined behaviour.
TEST(MessageDialogRules, DeviceGroupsSortEmptyFirstAsAStrictWeakOrder)
{
    auto group = [](int number, std::vector<int> orders) {
        TRQDeviceGroup g;
        g.Number = number;
        for (int o : orders)
            g.Devices.push_back(TRQDeviceInfo{o, o, "d", false});
        return g;
    };
    const TRQDeviceGroup emptyA = group(1, {}), emptyB = group(2, {}), three = group(3, {3}), one = group(4, {1, 9});
    EXPECT_FALSE(CompareDeviceGroups(emptyA, emptyB));
    EXPECT_FALSE(CompareDeviceGroups(emptyA, emptyA));
    EXPECT_TRUE(CompareDeviceGroups(emptyA, three));
    EXPECT_FALSE(CompareDeviceGroups(three, emptyA));
    // Groups compare by the order number of their first device, 1 against 3; the 9 further back
    // plays no part.
    EXPECT_TRUE(CompareDeviceGroups(one, three));
    EXPECT_FALSE(CompareDeviceGroups(three, three));

    // Contains three empty groups and one duplicate, so that the sort really meets equal elements.
    std::vector<TRQDeviceGroup> groups{three, emptyA, one, emptyB, group(5, {2}), group(6, {}), three};
    // A fixed seed keeps the shuffled order the same from run to run.
    std::mt19937 random(7);
    std::shuffle(groups.begin(), groups.end(), random);
    std::sort(groups.begin(), groups.end(), CompareDeviceGroups);
    std::vector<int> orders;
    // Writes 0 for an empty group, which is free for that use because the device numbers here
    // start at 1.
    for (const auto& g : groups)
        orders.push_back(g.Devices.empty() ? 0 : g.Devices.front().OrderNumber);
    EXPECT_EQ(orders, (std::vector<int>{0, 0, 0, 1, 2, 3, 3}));

    TRQDeviceGroup flagged = group(7, {1, 2});
    EXPECT_FALSE(AnyDeviceFlagged(flagged));
    // Sets the flag on the second device, to show that the search goes past the first.
    flagged.Devices[1].Flag = true;
    EXPECT_TRUE(AnyDeviceFlagged(flagged));
}

TEST(MessageDialogs, YesNoDefaultsToYesAndEscapeAnswersNo)
{
    qttest::EnsureQtApplication();
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        EXPECT_EQ(box->windowTitle(), "Confirm");
        ASSERT_NE(box->DefaultPushButton(), nullptr);
        EXPECT_EQ(box->DefaultPushButton()->text(), "Yes");
        EXPECT_TRUE(box->DefaultPushButton()->isDefault());
        // The set has no Cancel button, so No takes over its role and Escape answers mrNo.
        EXPECT_EQ(box->CancelPushButton(), box->Button(mbNo));
        EXPECT_EQ(box->Button(mbYes)->geometry().top(), box->Button(mbNo)->geometry().top());
        EXPECT_EQ(box->Button(mbNo)->geometry().left() - box->Button(mbYes)->geometry().left(),
                  box->Layout().ButtonWidth + 10);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageDialog("Delete the image?", mtConfirmation, mbYesNo), mrNo);
}

TEST(MessageDialogs, AbortIgnoreHasNoDefaultAndNoEscape)
{
    qttest::EnsureQtApplication();
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        // The rules name Retry and OK for this set, but the box has neither button, so both
        // pointers are null and the focus goes to Abort instead.
        EXPECT_EQ(box->DefaultPushButton(), nullptr);
        EXPECT_EQ(box->CancelPushButton(), nullptr);
        EXPECT_EQ(box->focusWidget(), box->Button(mbAbort));
        // Without a cancel button Escape has nothing to answer, and the box must stay open until a
        // real choice is made.
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible());
        box->Button(mbHelp)->click();  // Help answers 0: closes nothing
        EXPECT_TRUE(box->isVisible());
        box->Button(mbIgnore)->click();
    });
    EXPECT_EQ(ShowMessageDialog("Device busy", mtError, ButtonBit(mbAbort) | ButtonBit(mbIgnore) | ButtonBit(mbHelp)),
              mrIgnore);
}

TEST(MessageDialogs, TimeOutClosesWithTheDefaultAnswerShownOrNot)
{
    qttest::EnsureQtApplication();
    {
        // This callback leaves the box open on purpose, so that only the timer can end it.
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            TRQMessageBox* box = Box(modal);
            ASSERT_NE(box->TimeOutTimer(), nullptr);
            EXPECT_EQ(box->TimeOutTimer()->interval(), 300);
            EXPECT_TRUE(box->TimeOutTimer()->isActive());
        });
        // The default passed in, No, replaces the Yes that the rules would pick for this set, and
        // it is also the time-out answer.
        EXPECT_EQ(ShowMessageDialogEx("Reset", "Reset now?", mtConfirmation, mbYesNo, mbNo, 300), mrNo);
        EXPECT_TRUE(driver.Ran());
    }
    {
        qttest::ModalDialogDriver driver([](QWidget*) {});
        // Retry is not among the buttons shown, yet the time-out still returns mrRetry: the answer
        // comes from the argument and needs no button in the box.
        EXPECT_EQ(ShowMessageDialogEx("Reset", "Reset now?", mtConfirmation, ButtonBit(mbOK), mbRetry, 200), mrRetry);
    }
}

TEST(MessageDialogs, CustomTypeHasNoIconAndTheApplicationTitle)
{
    qttest::EnsureQtApplication();
    // Keeps a copy of the current title function, because the next line overwrites the shared one
    // and later tests would otherwise see the replaced title.
    auto saved = MessageDialogApplicationTitle();
    MessageDialogApplicationTitle() = [] { return QString("QuentarLite Viewer"); };
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        EXPECT_EQ(box->IconLabel(), nullptr);
        EXPECT_EQ(box->MessageLabel()->geometry().left(), 12);
        EXPECT_EQ(box->windowTitle(), "QuentarLite Viewer");
        EXPECT_EQ(box->width(), 200);  // a short message with one OK button
        qttest::SaveScreenshot(box, "message_box_custom");
        box->Button(mbOK)->click();
    });
    EXPECT_EQ(ShowMessageDialog("Done.", mtCustom, ButtonBit(mbOK)), mrOk);
    MessageDialogApplicationTitle() = saved;
}

TEST(MessageDialogs, IconAndSizesOfAShortMessage)
{
    qttest::EnsureQtApplication();
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        ASSERT_NE(box->IconLabel(), nullptr);
        EXPECT_EQ(box->IconLabel()->geometry(), QRect(12, 12, 32, 32));
        EXPECT_FALSE(box->IconLabel()->pixmap().isNull());
        // The label starts right of the icon: margin 12, icon 32, gap 10.
        EXPECT_EQ(box->MessageLabel()->geometry().topLeft(), QPoint(54, 12));
        EXPECT_EQ(box->width(), 200);
        EXPECT_EQ(box->Button(mbOK)->geometry(), QRect(70, 54, 60, 24));
        EXPECT_EQ(box->height(), 54 + 24 + 12);
        EXPECT_EQ(box->font(), QApplication::font("QMessageBox"));
        // Return presses the default button, here the only one.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageDialog("Saved.", mtInformation, ButtonBit(mbOK)), mrOk);
}

TEST(MessageDialogs, LongMessageWrapsAtTheMaximumWidth)
{
    qttest::EnsureQtApplication();
    // Makes the maximum width independent of the screen: 0.66 * 600 = 396, which leaves 396 - 54 -
    // 12 = 330 for the label.
    WorkAreaWidth area(600);
    const std::string text(400, 'w');
    std::string spaced;
    for (int i = 0; i < 60; ++i)
        spaced += "word ";
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        EXPECT_EQ(box->width(), 396);
        EXPECT_EQ(box->MessageLabel()->width(), 396 - 54 - 12);
        // More than two line heights proves that the text was wrapped, and the next check that the
        // button moved down with it.
        EXPECT_GT(box->MessageLabel()->height(), 2 * box->fontMetrics().height());
        EXPECT_GT(box->Button(mbOK)->geometry().top(), box->MessageLabel()->geometry().bottom());
        box->Button(mbOK)->click();
    });
    EXPECT_EQ(ShowMessageDialog(spaced, mtWarning, ButtonBit(mbOK)), mrOk);
}

TEST(MessageDialogs, CtrlCCopiesTheMessageAsPassed)
{
    qttest::EnsureQtApplication();
    const std::string text = "Line one\nLine \"two\"";
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(modal->isVisible());
        // With OK as the only button, Escape answers mrOk.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageDialog(text, mtError, ButtonBit(mbOK)), mrOk);
    // Line break and quotation marks must arrive unchanged, so the clipboard is compared with the
    // string passed in.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST(MessageDialogs, SaveCaptionOnlyDuringTheSaveBox)
{
    qttest::EnsureQtApplication();
    {
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            EXPECT_EQ(Box(modal)->Button(mbYes)->text(), "Save");
            Box(modal)->Button(mbYes)->click();
        });
        // Only the caption changes to Save; the button is still mbYes and callers still compare
        // with mrYes.
        EXPECT_EQ(ShowSaveMessageDialog("Save changes?", mtConfirmation, mbYesNoCancel, true), mrYes);
    }
    // A second, ordinary box shows that the Save caption did not stay behind for later boxes.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        EXPECT_EQ(Box(modal)->Button(mbYes)->text(), "Yes");
        Box(modal)->reject();
    });
    EXPECT_EQ(ShowMessageDialog("Save changes?", mtConfirmation, mbYesNoCancel), mrCancel);
}

TEST(MessageDialogs, CheckBoxBoxReturnsTheCheckState)
{
    qttest::EnsureQtApplication();
    bool checked = false;
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TRQMessageBox* box = Box(modal);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_NE(box->CheckBox(), nullptr);
        EXPECT_EQ(box->CheckBox()->text(), "Don't show this message again");
        EXPECT_EQ(box->CheckBox()->geometry().left(), box->MessageLabel()->geometry().left());
        // QRect::bottom() is the last row inside the rectangle, so 1 leads to the row below it and
        // 10 is the gap.
        EXPECT_EQ(box->CheckBox()->geometry().top(), box->MessageLabel()->geometry().bottom() + 1 + 10);
        EXPECT_GT(box->Button(mbOK)->geometry().top(), box->CheckBox()->geometry().bottom());
        box->CheckBox()->setChecked(true);
        box->Button(mbOK)->click();
    });
    EXPECT_EQ(ShowMessageDialogWithCheckBox("Patient ID was not given. It will be generated automatically.",
                                            "Don't show this message again", mtInformation, mbOKCancel, checked),
              mrOk);
    // The state comes back through the reference argument, which was false before the call.
    EXPECT_TRUE(checked);
}

TEST(MessageDialogs, OptionsBoxReturnsTheCheckedChoice)
{
    qttest::EnsureQtApplication();
    int index = 0;
    {
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            TRQMessageBox* box = Box(modal);
            ASSERT_EQ(box->ChoiceButtons().size(), 3u);
            // The index passed in, 0, selects the button that is checked at the start; after OK
            // the same variable holds the new choice.
            EXPECT_TRUE(box->ChoiceButtons()[0]->isChecked());
            EXPECT_EQ(box->ChoiceButtons()[1]->geometry().top(), box->ChoiceButtons()[0]->geometry().bottom() + 1);
            box->ChoiceButtons()[2]->setChecked(true);
            box->Button(mbOK)->click();
        });
        EXPECT_EQ(ShowMessageDialogWithOptions("What kind of copy would you like to have?", mtConfirmation, mbOKCancel,
                                               {"Volume", "Slices", "Both"}, index),
                  mrOk);
        EXPECT_EQ(index, 2);
    }
    index = 0;
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        EXPECT_TRUE(Box(modal)->ChoiceButtons().empty());
        Box(modal)->Button(mbOK)->click();
    });
    EXPECT_EQ(ShowMessageDialogWithOptions("Nothing to choose", mtConfirmation, mbOKCancel, {}, index), mrOk);
    // With no options there is nothing to select, so the index becomes -1 even though 0 was passed
    // in; test for it before using it as a position.
    EXPECT_EQ(index, -1);
}

TEST(MessageDialogs, MessageSinkShowsABoxOfTheKind)
{
    qttest::EnsureQtApplication();
    TRQMessageDialogSink sink;
    // Installs the sink for this scope. The sink is declared first and therefore destroyed last,
    // so it outlives its registration.
    CScopedMessageSink scoped(&sink);
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        EXPECT_EQ(Box(modal)->windowTitle(), "Warning");
        EXPECT_EQ(Box(modal)->MessageLabel()->text(), "Disk almost full");
        Box(modal)->Button(mbOK)->click();
    });
    ShowUserMessage(eUserMessageKind::Warning, "Disk almost full");
}

TEST(MessageDialogs, MessageSinkShowsAWorkersMessageOnTheMainThread)
{
    qttest::EnsureQtApplication();
    TRQMessageDialogSink sink;
    CScopedMessageSink scoped(&sink);
    QThread* shownOn = nullptr;
    qttest::ModalDialogDriver driver([&shownOn](QWidget* modal) {
        shownOn = QThread::currentThread();
        EXPECT_EQ(Box(modal)->MessageLabel()->text(), "Refused by the database");
        Box(modal)->Button(mbOK)->click();
    });
    std::thread worker([] { ShowUserMessage(eUserMessageKind::Error, "Refused by the database"); });
    // The join returns although no box has been shown yet, so ShowUserMessage must not wait for an
    // answer on a worker; waiting would deadlock here, as the main thread is not running its event
    // loop.
    worker.join();
    // Nothing is shown until the main thread's event loop runs.
    EXPECT_EQ(shownOn, nullptr);
    // Runs the event loop so that the queued message can be shown. The three minutes are only an
    // upper limit; the wait ends once the callback has stored its thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownOn != nullptr; }, 180000));
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(driver.Ran());
}

// A box that does not stay on top by itself (the check-box question) does
// while a tool window shows, so that the tool window cannot hide its buttons.
TEST(MessageDialogs, BoxStaysOnTopWhileAToolWindowShows)
{
    qttest::EnsureQtApplication();
    auto ask = [] {
        bool onTop = false;
        bool checked = false;
        qttest::ModalDialogDriver driver([&onTop](QWidget* modal) {
            onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        ShowMessageDialogWithCheckBox("Close the series?", "Do not ask again", mtConfirmation, mbYesNo, checked);
        // Without this check a callback that never ran would look the same as a box that is not on
        // top, since onTop starts as false.
        EXPECT_TRUE(driver.Ran());
        return onTop;
    };
    // A tool window left visible by an earlier test would spoil the first answer, so the starting
    // state is checked.
    EXPECT_FALSE(ToolWindowsShown());
    EXPECT_FALSE(ask());
    QWidget main;
    main.show();
    // Declared after its parent and so destroyed before it; a parent destroyed first would try to
    // delete this stack object.
    QWidget tool(&main, Qt::Tool);
    tool.show();
    QApplication::processEvents();
    EXPECT_TRUE(ToolWindowsShown());
    EXPECT_FALSE(ToolWindowsShown(&tool)) << "the window left out does not count";
    EXPECT_TRUE(ask());
    tool.hide();
    EXPECT_FALSE(ToolWindowsShown());
}
