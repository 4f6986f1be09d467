/*
 * Drives the scan progress window through real Qt clicks, key presses and close calls, counting
 * how often its cancel callback runs. The window only reports the wish to cancel and stays open.
 */
#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "database/qt/RQLiteDBInitForm.h"

namespace {

// Qt needs an application object before the first widget, so each test calls this first.
QApplication& App() { return qttest::EnsureQtApplication(); }

TEST(InitForm, StartsScanningWithEmptyBar)
{
    App();
    TRQLiteDBInitForm form;
    EXPECT_EQ(form.LabelStatus()->text(), "Scanning files...");
    EXPECT_EQ(form.ButtonCancel()->text(), "Cancel");
    EXPECT_TRUE(form.ButtonCancel()->isEnabled());
    EXPECT_EQ(form.ProgressBar()->value(), 0);
    EXPECT_EQ(form.ButtonCancel()->geometry(), QRect(90, 62, 80, 24));
    form.SetProgress(100);
    EXPECT_EQ(form.ProgressBar()->value(), 100);
}

TEST(InitForm, EveryWayOfCancellingAsksAgainAndKeepsTheWindowOpen)
{
    App();
    TRQLiteDBInitForm form;
    int cancels = 0;
    form.OnCancel = [&](TRQLiteDBInitForm*) { ++cancels; };
    form.show();
    QTest::mouseClick(form.ButtonCancel(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(form.ButtonCancel()->isEnabled());
    EXPECT_EQ(form.LabelStatus()->text(), "Canceling...");
    // The button is disabled by now, so Escape has to reach the callback by another way.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    // close() returns false when the window refuses to close; the request still counts as the
    // third cancel.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(cancels, 3);
}

TEST(InitForm, EnterPressesTheDefaultButton)
{
    App();
    TRQLiteDBInitForm form;
    int cancels = 0;
    form.OnCancel = [&](TRQLiteDBInitForm*) { ++cancels; };
    form.show();
    form.ButtonCancel()->setFocus();
    QTest::keyClick(form.ButtonCancel(), Qt::Key_Return);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
