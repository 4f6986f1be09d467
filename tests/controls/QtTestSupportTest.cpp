/*
 * Tests the helpers that the other Qt tests rely on, including the ways in which they must fail.
 * The modal driver is expected to act on an open dialog, to close one that is left open and to
 * complain when none appears; the pixel helpers are checked on a tiny image with known colours.
 * The last test uses the driver to answer an error dialog.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "controls/qt/RQMDIChild.h"
#include "support/qt/QtTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

TEST(QtTestSupport, DriverActsOnTheModalDialog)
{
    qttest::EnsureQtApplication();
    QDialog dialog;
    // Must be created before exec, which blocks; the callback then runs from within the dialog's
    // event loop.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        dialog.done(42);
    });
    EXPECT_EQ(dialog.exec(), 42);
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.TimedOut());
}

TEST(QtTestSupport, ADialogLeftOpenFailsAndIsClosed)
{
    qttest::EnsureQtApplication();
    QDialog dialog;
    int result = -1;
    // Passes only if the block raises exactly one non-fatal failure containing the text. The
    // driver is local to the block, so that a failure raised on its destruction is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            qttest::ModalDialogDriver driver([](QWidget*) {}, 200);
            result = dialog.exec();
        },
        "still open");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QtTestSupport, ADialogThatNeverShowsFails)
{
    qttest::EnsureQtApplication();
    // The driver is destroyed right after it was made, with no dialog open, so its complaint must
    // have been raised by the end of the block.
    EXPECT_NONFATAL_FAILURE({ qttest::ModalDialogDriver driver([](QWidget*) {}, 50); }, "no modal widget");
}

TEST(QtTestSupport, ScreenshotsAndPixelHelpers)
{
    qttest::EnsureQtApplication();
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(3, 3, Qt::blue);
    EXPECT_EQ(qttest::ColorAt(image, {3, 3}), QColor(Qt::blue));
    // Valid columns are 0 to 9; a point outside gives an invalid colour, not a neighbouring one.
    EXPECT_FALSE(qttest::ColorAt(image, {10, 0}).isValid());
    // 10 * 10 pixels less the blue one. The oversized rectangle below is cut to the image.
    EXPECT_EQ(qttest::CountPixels(image, image.rect(), Qt::red), 99);
    EXPECT_EQ(qttest::CountPixels(image, QRect(-5, -5, 100, 100), Qt::blue), 1);
    QColor colour;
    EXPECT_TRUE(qttest::IsUniform(image, QRect(5, 5, 5, 5), &colour));
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_FALSE(qttest::IsUniform(image, image.rect()));
    // An area with no pixel in the image is not called uniform, so a wrong rectangle cannot pass
    // as a blank area.
    EXPECT_FALSE(qttest::IsUniform(image, QRect(20, 20, 2, 2)));
    // The tolerance holds per channel: the differences are 2, 2 and 0.
    EXPECT_TRUE(qttest::SameColor(QColor(10, 10, 10), QColor(12, 8, 10), 2));

    QLabel label("shot");
    label.resize(40, 20);
    const std::string path = qttest::SaveScreenshot(&label, "qt_test_support_label");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(40, 20));
}

TEST(MDIChildErrors, ErrorsGoToTheHandlerOrTheDialog)
{
    qttest::EnsureQtApplication();
    TRQMDIChild child(new QLabel("form"));
    std::vector<std::string> messages;
    child.OnError = [&](TRQMDIChild* sender, TRQError& error) {
        EXPECT_EQ(sender, &child);
        messages.push_back(error.ErrorMessage.Message);
    };
    TRQError error("Cannot load", 2, "TRQImageForm", "Load", "", false);
    child.HandleErrorMessage(error);
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot load"}));

    child.OnError = nullptr;
    // With no handler the error is shown in a modal dialog that blocks, so the driver has to be
    // waiting beforehand to accept it.
    qttest::ModalDialogDriver driver([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    child.HandleErrorMessage(error);
}
