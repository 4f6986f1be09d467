#include "Screenshot.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The exit code the loop answers when nothing else ended it in time.
constexpr int kNotEnded = 99;

// Runs the application's main loop as main() does after the start; ended
// with kNotEnded when nothing ends it within the deadline.
int RunMainLoop()
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QApplication::exit(kNotEnded); });
    deadline.start(120000);
    return QApplication::exec();
}

TEST(Screenshot, PaintsTheVisibleTopLevelWindowsIntoOnePicture)
{
    qttest::EnsureQtApplication();
    QLabel first;
    first.setAutoFillBackground(true);
    first.setStyleSheet("background: rgb(255, 0, 0)");
    first.setGeometry(0, 0, 100, 80);
    QLabel second;
    second.setStyleSheet("background: rgb(0, 0, 255)");
    second.setGeometry(200, 100, 60, 40);
    first.show();
    second.show();
    QApplication::processEvents();
    std::string path = (std::filesystem::temp_directory_path() / "ql-screenshot-test.png").string();
    std::filesystem::remove(path);
    ASSERT_TRUE(TRQScreenshotHook::WriteScreenshot(QString::fromStdString(path)));
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    QRect firstRect = first.geometry();
    QRect secondRect = second.geometry();
    QRect bounds = firstRect.united(secondRect);
    EXPECT_EQ(image.size(), bounds.size());
    EXPECT_TRUE(qttest::SameColor(image.pixelColor(firstRect.center() - bounds.topLeft()), QColor(255, 0, 0), 8));
    EXPECT_TRUE(qttest::SameColor(image.pixelColor(secondRect.center() - bounds.topLeft()), QColor(0, 0, 255), 8));
    EXPECT_FALSE(qttest::IsUniform(image, image.rect()));
}

// A start that has not ended in time while a message box waits for an answer
// (an unknown switch): the picture is written, the box closed, and the main
// loop that runs after it ends too, with exit code 1.
TEST(Screenshot, ATimedOutStartEndsTheMainLoopThatFollowsAMessageBox)
{
    qttest::EnsureQtApplication();
    QLabel window(QStringLiteral("main"));
    window.setGeometry(0, 0, 120, 80);
    window.show();
    const std::string path = (std::filesystem::temp_directory_path() / "ql-screenshot-timed-out.png").string();
    std::filesystem::remove(path);
    TRQScreenshotHook hook(QString::fromStdString(path), 200);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("QuentarLite"), QStringLiteral("Unknown parameter: -x"),
                    QMessageBox::Ok);
    box.exec();
    EXPECT_TRUE(std::filesystem::exists(path)) << "the picture was not written while the box waited";
    EXPECT_EQ(RunMainLoop(), 1) << "the main loop after the box did not end";
    EXPECT_TRUE(hook.Written());
    EXPECT_EQ(hook.ExitCode(), 1);
    std::filesystem::remove(path);
}

// A picture whose folder does not exist is not written, and the reason is
// given: by WriteScreenshot to its caller, by the hook on standard error
// before the program ends with exit code 1.
TEST(Screenshot, APathInAMissingFolderIsRefusedWithItsReason)
{
    qttest::EnsureQtApplication();
    QLabel window(QStringLiteral("main"));
    window.setGeometry(0, 0, 120, 80);
    window.show();
    QApplication::processEvents();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ql-screenshot-no-such-folder";
    std::filesystem::remove_all(folder);
    const QString path = QString::fromStdString((folder / "shot.png").string());
    QString why;
    EXPECT_FALSE(TRQScreenshotHook::WriteScreenshot(path, &why));
    EXPECT_EQ(why.toStdString(), "the folder " + folder.string() + " does not exist");

    testing::internal::CaptureStderr();
    int code = 0;
    {
        TRQScreenshotHook hook(path, 200);
        code = RunMainLoop();
        EXPECT_FALSE(hook.Written());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("QuentarLite: the screenshot " + path.toStdString() + " was not written: the folder " +
                        folder.string() + " does not exist"),
              std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
