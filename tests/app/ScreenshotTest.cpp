#include "Screenshot.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>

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
