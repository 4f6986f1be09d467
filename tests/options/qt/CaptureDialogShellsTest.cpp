// The capture workstation's small dialogs on the modal dialog base: the
// sensor selector lists the allowed sensors after its start timer and gives
// the chosen one back, the simple image dialog keeps its value while open,
// the timeout question answers Yes or No; their windows as laid out. And the
// settings store's form factory: which modes have a form.

#include "options/qt/CaptureDialogShells.h"
#include "options/qt/FormImageDefaults.h"
#include "options/qt/FormOptions.h"
#include "options/qt/OptionsForms.h"
#include "options/qt/SensorSettingsForms.h"

#include "../OptionsTestSupport.h"
#include "OptionsDialogWatch.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The names are out of order and the sizes mixed, so both sorting and filtering by size show in
// the list. The last member of a row marks the large sensor.
std::vector<TRQZentaMSensorRow> ThreeSensors()
{
    return {{"Left chair", "Small", "SM-0042", false},
            {"Front desk", "Large", "LG-0007", true},
            {"Back room", "Small", "SM-0099", false}};
}

// The buttons lie inside the window, below the content, side by side
// without overlapping.
void ExpectButtonRow(QWidget* content, const std::vector<QPushButton*>& buttons)
{
    // The rectangles are compared in the window's coordinates, because the content and the buttons
    // may have different parents.
    const QRect window = content->window()->rect();
    const QRect body = optionsqttest::InWindow(content);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QRect r = optionsqttest::InWindow(buttons[i]);
        EXPECT_TRUE(window.contains(r)) << buttons[i]->text().toStdString();
        // QRect's bottom is the last row inside the rectangle, so a button directly below the
        // content starts at bottom + 1 and passes.
        EXPECT_GE(r.top(), body.bottom()) << buttons[i]->text().toStdString();
        // Starting at i + 1 compares each pair once and never a button with itself.
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(r.intersects(optionsqttest::InWindow(buttons[j])));
    }
}

}  // namespace

TEST(ZentaMCaptureDevSelector, ListsTheAllowedSensorsAndGivesTheChosenOneBack)
{
    optionsqttest::ModalWatchdog watchdog;
    qttest::EnsureQtApplication();
    TRQZentaMCaptureDevSelector selector;
    // Counts the calls of the callback: one from the start timer and one from the click on Refresh
    // make the 2 expected after Execute.
    int listings = 0;
    selector.ListSensors = [&] {
        ++listings;
        return ThreeSensors();
    };
    // With these inputs the two small sensors are left of the three, which is why the list is
    // awaited with 2 rows.
    selector.SetInputs(false, true, false);
    // A start value no list can have, so a callback that never ran is not mistaken for an empty
    // list.
    int rowsAtOpen = -1;
    QImage shot;
    bool captureEnabledBefore = true;
    // Runs while Execute is still waiting, so the captured locals are alive. The callback has to
    // end the dialog itself, here with the Capture button, for Execute to return.
    selector.OnFormShown = [&](TRQZentaMCaptureDevSelectorForm& form) {
        // The list fills only when the start timer ran.
        rowsAtOpen = form.ListViewDevices->topLevelItemCount();
        // Read before any events are processed in this callback. The variable starts as true, so
        // the false expected later must come from the form.
        captureEnabledBefore = form.ButtonCapture->isEnabled();
        // qWaitFor keeps handling events, which lets the start timer fire, and returns as soon as
        // the rows are there; the three minutes are only an upper limit. A failed ASSERT leaves
        // just this lambda, not the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ListViewDevices->topLevelItemCount() == 2; }, 180000));
        EXPECT_FALSE(form.TimerInit->isActive());
        EXPECT_EQ(form.window()->windowTitle(), "Select device");
        EXPECT_EQ(form.ListViewDevices->headerItem()->text(0), "Name");
        EXPECT_EQ(form.ListViewDevices->headerItem()->text(1), "Sensor type");
        EXPECT_TRUE(form.ButtonCapture->isDefault());
        EXPECT_EQ(form.window()->size(), QSize(412, 243));
        ExpectButtonRow(form.ListViewDevices, {form.ButtonRefresh, form.ButtonCapture, form.ButtonCancel});
        // The list takes the window's width and most of its height.
        const QRect list = optionsqttest::InWindow(form.ListViewDevices);
        // In whole numbers the limits are 370 of the 412 pixels in width and 121 of the 243 in
        // height.
        EXPECT_GT(list.width(), 412 * 9 / 10);
        EXPECT_GT(list.height(), 243 / 2);
        form.ButtonRefresh->click();
        // Sorted by name: "Back room" before "Left chair".
        EXPECT_EQ(form.ListViewDevices->topLevelItem(0)->text(0), "Back room");
        // Chosen after the refresh, because the list is filled anew there. Row 1 of the sorted
        // small sensors is "Left chair", whose number SM-0042 is expected back.
        form.ListViewDevices->setCurrentItem(form.ListViewDevices->topLevelItem(1));
        // Taken before the click on Capture, which closes the window; the pixels are counted after
        // Execute from this copy.
        shot = qttest::GrabImage(form.window());
        qttest::SaveScreenshot(shot, "zentam_capture_dev_selector");
        form.ButtonCapture->click();
    };
    EXPECT_TRUE(selector.Execute());
    EXPECT_EQ(rowsAtOpen, 0);
    EXPECT_FALSE(captureEnabledBefore);
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(selector.GetAssociation(), "SM-0042");
    EXPECT_EQ(selector.GetSensorName(), "Left chair");
    EXPECT_FALSE(selector.GetLargeSensor());
    // The form exists only during Execute, so no pointer to it may be kept beyond that.
    EXPECT_EQ(selector.OpenForm(), nullptr);
    // The selected row is drawn highlighted: the highlight colour fills a
    // band across the list.
    ASSERT_FALSE(shot.isNull());
    // The colour comes from the palette in use, so the check does not depend on the style's own
    // choice of highlight.
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_GT(qttest::CountPixels(shot, shot.rect(), highlight, 8), 300);
}

TEST(ZentaMCaptureDevSelector, DoubleClickChoosesCancelAndAbortDoNot)
{
    optionsqttest::ModalWatchdog watchdog;
    qttest::EnsureQtApplication();
    TRQZentaMCaptureDevSelector selector;
    selector.ListSensors = [] { return ThreeSensors(); };
    // Now the large sensor alone passes the filter, so the list has a single row, "Front desk".
    selector.SetInputs(false, false, true);
    selector.OnFormShown = [](TRQZentaMCaptureDevSelectorForm& form) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ListViewDevices->topLevelItemCount() == 1; }, 180000));
        QTreeWidgetItem* item = form.ListViewDevices->topLevelItem(0);
        // visualItemRect answers in the viewport's coordinates, so the mouse events have to go to
        // the viewport and not to the tree widget around it.
        const QRect cell = form.ListViewDevices->visualItemRect(item);
        // The press of the second click arrives as a double click.
        QWidget* viewport = form.ListViewDevices->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
        QTest::mousePress(viewport, Qt::LeftButton, {}, cell.center());
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(cell.center()),
                           viewport->mapToGlobal(QPointF(cell.center())), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack. The double click accepts the dialog without the Capture button.
        QApplication::sendEvent(viewport, &second);
    };
    EXPECT_TRUE(selector.Execute());
    EXPECT_EQ(selector.GetAssociation(), "LG-0007");
    EXPECT_TRUE(selector.GetLargeSensor());

    // The same selector is run again, so the association checked below is the one chosen in the
    // first run, which Cancel must leave alone.
    selector.OnFormShown = [](TRQZentaMCaptureDevSelectorForm& form) { form.ButtonCancel->click(); };
    EXPECT_FALSE(selector.Execute());
    EXPECT_EQ(selector.GetAssociation(), "LG-0007");

    // Abort is called from inside the running dialog and ends it like a cancel, so Execute answers
    // false.
    selector.OnFormShown = [&](TRQZentaMCaptureDevSelectorForm&) { EXPECT_TRUE(selector.Abort()); };
    EXPECT_FALSE(selector.Execute());
    // Without sensors "Capture" cannot end the dialog.
    selector.ListSensors = nullptr;
    selector.OnFormShown = [](TRQZentaMCaptureDevSelectorForm& form) {
        // Gives the start timer time to run, so that the empty list is not just one that has not
        // been filled yet.
        QTest::qWait(200);
        EXPECT_EQ(form.ListViewDevices->topLevelItemCount(), 0);
        form.ButtonCapture->click();
        // The click had no effect, so the dialog has to be ended with Cancel or Execute would not
        // return.
        EXPECT_TRUE(form.isVisible());
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(selector.Execute());
}

TEST(SimpleImageDialog, KeepsItsValueWhileOpenAndAnswersOk)
{
    optionsqttest::ModalWatchdog watchdog;
    qttest::EnsureQtApplication();
    TRQSimpleImageDialog dialog;
    dialog.ListImages = [] {
        return std::vector<TRQSimpleImageRow>{{"{pan-1}", false, 0.0, "05/10/2024", "12:00:00", "P11vts scout"},
                                              {"{pan-2}", false, 0.0, "05/11/2024", "08:30:00", "Panorama"}};
    };
    // Names the first of the two rows; OK without another choice must give this value back.
    dialog.SetValue("{pan-1}");
    dialog.Caption = "Associate panorama";
    dialog.OnFormShown = [&](TRQSimpleImageForm& form) {
        // A value set while the form is open is dropped, so after OK the dialog still answers
        // "{pan-1}".
        dialog.SetValue("{ignored}");
        EXPECT_EQ(form.window()->windowTitle(), "Associate panorama");
        EXPECT_TRUE(form.ButtonOK->isDefault());
        // The two buttons sit at the bottom right, OK first.
        const QRect ok = optionsqttest::InWindow(form.ButtonOK), cancel = optionsqttest::InWindow(form.ButtonCancel);
        EXPECT_LT(ok.right(), cancel.left());
        EXPECT_GT(ok.top(), form.window()->height() / 2);
        EXPECT_GT(cancel.right(), form.window()->width() * 3 / 4);
        qttest::SaveScreenshot(form.window(), "simple_image_dialog");
        form.ButtonOK->click();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetValue(), "{pan-1}");
    // Once the form is closed, setting the value works again, and the cancelled run that follows
    // keeps it.
    dialog.SetValue("{pan-2}");
    EXPECT_EQ(dialog.GetValue(), "{pan-2}");
    dialog.OnFormShown = [](TRQSimpleImageForm& form) { form.ButtonCancel->click(); };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.GetValue(), "{pan-2}");
}

TEST(TimeoutDialog, ListsTheDevicesAndAnswersYesOrNo)
{
    optionsqttest::ModalWatchdog watchdog;
    qttest::EnsureQtApplication();
    TRQTimeoutDialog dialog;
    // The form joins the names with line breaks, one device per line, in the order given here.
    dialog.Devices = {"Small Sensor", "Large Sensor"};
    QImage icon;
    dialog.OnFormShown = [&](TRQTimeoutDialogForm& form) {
        EXPECT_EQ(form.window()->windowTitle(), "Capturing timeout");
        EXPECT_EQ(form.LabelTimedOut->text(), "Capturing timed out for the following devices:");
        EXPECT_EQ(form.LabelDevices->text(), "Small Sensor\nLarge Sensor");
        EXPECT_EQ(form.LabelRestart->text(), "Would you like to restart image capturing?");
        // Top to bottom: the question's lines, then the buttons; the icon on
        // the left of the texts.
        EXPECT_LT(optionsqttest::InWindow(form.LabelTimedOut).bottom(), optionsqttest::InWindow(form.LabelDevices).top());
        EXPECT_LT(optionsqttest::InWindow(form.LabelDevices).bottom(), optionsqttest::InWindow(form.LabelRestart).top());
        EXPECT_LT(optionsqttest::InWindow(form.ImageIcon).right(), optionsqttest::InWindow(form.LabelTimedOut).left());
        ExpectButtonRow(form.LabelRestart, {form.ButtonYes, form.ButtonNo});
        const QImage shot = qttest::GrabImage(form.window());
        qttest::SaveScreenshot(shot, "capture_timeout_dialog");
        // Clipped to the screenshot, because QImage::copy fills whatever lies outside the image
        // with blank pixels, which would falsify the check for a flat colour.
        const QRect iconRect = optionsqttest::InWindow(form.ImageIcon) & shot.rect();
        // A copy of its own, since the form is gone when the icon is checked after Execute.
        icon = shot.copy(iconRect);
        // Enter presses the default "Yes".
        QTest::keyClick(form.window(), Qt::Key_Return);
    };
    EXPECT_TRUE(dialog.Execute());
    // The icon is painted: not one flat colour.
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(qttest::IsUniform(icon, icon.rect(), nullptr, 10));

    // "No" and the Escape key both have to answer false, so closing the question never restarts
    // the capture.
    dialog.OnFormShown = [](TRQTimeoutDialogForm& form) { form.ButtonNo->click(); };
    EXPECT_FALSE(dialog.Execute());
    dialog.OnFormShown = [](TRQTimeoutDialogForm& form) { QTest::keyClick(form.window(), Qt::Key_Escape); };
    EXPECT_FALSE(dialog.Execute());
}

// The form each mode of the settings store shows; modes without one show
// nothing and answer false.
TEST(OptionsFormFactory, MakesTheFormOfEachModeAndNoneForOthers)
{
    qttest::EnsureQtApplication();
    // The store starts empty, so the forms have to open with nothing but their defaults.
    TRQIniWrapperPtr store(new TMapIniWrapper());
    TRQOptionsDialog options;
    options.SettingsPath = "s.xml\\Settings";
    options.SetIniWrapper(store);
    options.SetFormFactory(std::make_shared<TRQOptionsFormFactory>());
    // Title and class are checked together, because a wrong form could be caught by one and not by
    // the other.
    const struct {
        int Mode;
        const char* Title;
        std::function<bool(QWidget*)> IsForm;
    } modes[] = {
        {rqomSettings, "Settings", [](QWidget* w) { return qobject_cast<TFormOptions*>(w) != nullptr; }},
        {rqomImageDefaults, "Default image settings",
         [](QWidget* w) { return qobject_cast<TFormImageDefaults*>(w) != nullptr; }},
        {rqomZentaSettings, "ZENTA settings",
         [](QWidget* w) { return qobject_cast<TFormZentaSettings*>(w) != nullptr; }},
        {rqomFlarixSettings, "FLARIX Settings",
         [](QWidget* w) { return qobject_cast<TFormFlarixSettings*>(w) != nullptr; }},
        {rqomPiloSettings, "PELVANE Pilo Settings",
         [](QWidget* w) { return qobject_cast<TFormPiloSettings*>(w) != nullptr; }},
    };
    for (const auto& mode : modes) {
        options.Mode = mode.Mode;
        bool right = false;
        QString title;
        // Set up before Execute, which blocks: the driver calls back with the modal window once it
        // is open. Results are copied out here, as the window is destroyed afterwards.
        qttest::ModalDialogDriver driver([&](QWidget* modal) {
            right = mode.IsForm(modal);
            title = modal->windowTitle();
            EXPECT_TRUE(options.IsFormShown());
            // Closes the form from inside, which makes Execute return false for the modes that do
            // have a form as well.
            EXPECT_TRUE(options.Abort());
        });
        EXPECT_FALSE(options.Execute()) << mode.Mode;
        // Tells a mode that opened no window at all from one that opened the wrong form.
        EXPECT_TRUE(driver.Ran()) << mode.Mode;
        EXPECT_TRUE(right) << mode.Mode;
        EXPECT_EQ(title.toStdString(), mode.Title);
    }
    for (int mode : {-1, 5, 6, 100}) {
        options.Mode = mode;
        TRQOptionsDialog* owner = &options;
        // The factory is asked directly first; the dialog is then run to see that it copes with
        // the null form.
        EXPECT_EQ(TRQOptionsFormFactory().CreateForm(static_cast<TRQOptionsDialogMode>(mode), *owner), nullptr);
        bool opened = false;
        // If a dialog did open, the timer would fire inside its event loop and see it. Execute
        // should return at once instead, so the wait of 150 ms below lets the timer fire before
        // "opened", which it refers to, goes out of scope.
        QTimer::singleShot(100, [&] { opened = QApplication::activeModalWidget() != nullptr; });
        EXPECT_FALSE(options.Execute()) << mode;
        QTest::qWait(150);
        EXPECT_FALSE(opened) << mode;
    }
}
