/*
 * Tests progress reporting from the values up to the dialog. A container keeps one value per job
 * and offers the highest, a notifier reduces nested starts and ends to one pair of events, and the
 * form shows text and progress while it refuses to close until the work is over. The form's
 * closing test runs inside exec, driven from OnShown.
 */
#include <gtest/gtest.h>

#include "controls/ProgressValues.h"
#include "controls/qt/RQProgressForm.h"
#include "support/qt/QtTestSupport.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

TEST(ProgressValues, ContainerKeepsOneValuePerJob)
{
    TRQProgressInfoContainer c;
    int changes = 0;
    c.OnChange = [&](TRQProgressInfoContainer* sender) {
        EXPECT_EQ(sender, &c);
        ++changes;
    };
    // Only the addresses matter: they identify the jobs, and the values of these variables are
    // never read.
    int a = 0, b = 0, unknown = 0;
    EXPECT_EQ(c.GetMaxProgress(), 0);
    c.SetProgress(&a, 30);
    c.SetProgress(&b, 70);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetMaxProgress(), 70);
    c.SetProgress(&b, 80);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.IndexOf(&b), 1);
    c.RemoveObject(&b);
    EXPECT_EQ(c.GetMaxProgress(), 30);
    // Three calls of SetProgress and one removal. Removing an unknown job is no change and stays
    // silent.
    EXPECT_EQ(changes, 4);
    c.RemoveObject(&unknown);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(c.IndexOf(&unknown), -1);
    c.SetProgress(&a, -5);
    // A negative value never shows as the maximum; 0 is the floor.
    EXPECT_EQ(c.GetMaxProgress(), 0);
}

TEST(ProgressValues, NotifierTurnsNestingIntoOneStartAndOneEnd)
{
    int owner = 0;
    TRQStartEndNotifier n(&owner);
    std::vector<std::string> events;
    n.OnStart = [&](void* sender) {
        EXPECT_EQ(sender, &owner);
        events.push_back("start");
    };
    n.OnEnd = [&](void* sender) {
        EXPECT_EQ(sender, &owner);
        events.push_back("end");
    };
    n.Start();
    n.Start();
    // Two starts and one end leave a count of 1, so no end event is sent yet.
    n.End();
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    n.End();
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    // A surplus end is ignored and does not take the count below zero; otherwise the next Start
    // would go unnoticed.
    n.End();
    EXPECT_EQ(events.size(), 2u);
    n.Start();
    n.Start();
    n.Start();
    // Passing true drops all three open levels at once and still sends a single end event.
    n.End(true);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start", "end"}));
    EXPECT_EQ(n.GetCount(), 0);
}

TEST(ProgressForm, LayoutAndSetters)
{
    qttest::EnsureQtApplication();
    TRQProgressForm form;
    EXPECT_EQ(form.size(), QSize(260, 94));
    EXPECT_EQ(form.LabelStatus()->geometry(), QRect(0, 16, 260, 13));
    EXPECT_EQ(form.ProgressBar()->geometry(), QRect(8, 34, 244, 16));
    // The button is centred, (260 - 80) / 2 = 90, and the bar leaves 8 pixels on each side: 8 +
    // 244 + 8 = 260.
    EXPECT_EQ(form.ButtonCancel()->geometry(), QRect(90, 62, 80, 24));
    EXPECT_EQ(form.ButtonCancel()->text(), "Cancel");
    form.SetStatusText("Exporting...");
    form.SetProgress(40);
    EXPECT_EQ(form.LabelStatus()->text(), "Exporting...");
    EXPECT_EQ(form.ProgressBar()->value(), 40);
}

TEST(ProgressForm, CloseIsRefusedUntilTheWorkEnds)
{
    qttest::EnsureQtApplication();
    TRQProgressForm form;
    int shown = 0, cancels = 0;
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    // Runs inside exec, while the form is modal, so the user's actions can be played here without
    // a second thread.
    form.OnShown = [&](TRQProgressForm* sender) {
        EXPECT_EQ(sender, &form);
        ++shown;
        shownAfter = clock.elapsed();
        // The user tries to close: only a request to cancel.
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        // One request came from close and one from Escape.
        EXPECT_EQ(cancels, 2);
        // With Cancel disabled nothing happens at all.
        form.SetCancelEnabled(false);
        EXPECT_FALSE(form.close());
        form.ButtonCancel()->click();
        EXPECT_EQ(cancels, 2);
        // This ends the work: the form now allows closing and exec returns. The driver's time
        // limit of 3000 ms is only a safety net, and the last check proves that it was not what
        // ended the dialog.
        form.StartTimer();
    };
    form.OnCancel = [&](TRQProgressForm*) { ++cancels; };
    qttest::ModalDialogDriver driver([&](QWidget*) {}, 3000);
    // The clock starts before the form is shown, so a busy machine can only
    // lengthen the measured delay; the show notice waits its 100 ms (coarse
    // timers may fire up to 5 % early).
    clock.start();
    form.exec();
    EXPECT_EQ(shown, 1);
    // The start value -1 also fails here if OnShown was never called.
    EXPECT_GE(shownAfter, 90);
    EXPECT_TRUE(form.GetCloseAllowed());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(driver.TimedOut());
}
