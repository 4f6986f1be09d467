// Drawing and measuring on an opened image as the user does it: the tools
// are chosen through their actions and the graphics drawn with the mouse on
// the image window; the calibration and text dialogs are answered; Undo
// takes the graphics back.

#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "documents/qt/RQImageForm.h"
#include "patients/qt/FormPatientSearch.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#include "view/RQImageStubInterface.h"
#include "view/qt/UberImage.h"
#include <QComboBox>
#include <QLineEdit>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

namespace overlay_drawing_end_to_end_test {

namespace fs = std::filesystem;

namespace {


fs::path ProgramFolder() { return apptest::ProgramFolder("ql-overlay-"); }


using apptest::CModalWatcher;

// Pixels of the measurement's colour (pure blue) within a pixel of the
// segment from a to b.
int BluePixelsAlong(const QImage& image, QPoint a, QPoint b)
{
    int found = 0;
    const int steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    for (int i = 0; i <= steps; ++i) {
        const int x = a.x() + (b.x() - a.x()) * i / steps;
        const int y = a.y() + (b.y() - a.y()) * i / steps;
        bool blue = false;
        for (int dy = -1; dy <= 1 && !blue; ++dy) {
            for (int dx = -1; dx <= 1 && !blue; ++dx) {
                if (image.rect().contains(x + dx, y + dy)) {
                    blue = (image.pixel(x + dx, y + dy) & 0xFFFFFF) == 0x0000FF;
                }
            }
        }
        found += blue;
    }
    return found;
}

}  // namespace

TEST(OverlayDrawingEndToEnd, MeasureCalibrateAnnotateAndUndoOnAnOpenedImage)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::SampleCopy("ql-overlay-");
    const fs::path program = ProgramFolder();
    CFakeMessages messages;
    const TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);

    CModalWatcher watcher(/*actAgainOnReshow=*/true);
    watcher.handlers.push_back(apptest::OpenPatientFromSearch("Almeida"));
    watcher.handlers.push_back(apptest::OpenFirstImage());
    // The calibration dialog: 10 mm.
    int calibrations = 0;
    watcher.handlers.push_back(apptest::CalibrateToTenMillimetres(calibrations, "overlay-calibration-dialog-program"));
    // The text dialog: the words "Apex".
    int texts = 0;
    watcher.handlers.push_back([&](QWidget* modal) {
        if (modal->objectName() != "OVGTextDialog") {
            return false;
        }
        ++texts;
        auto* edit = modal->findChild<QLineEdit*>("InsertTextEdit");
        auto* ok = modal->findChild<QPushButton*>("BtnOK");
        if (!edit || !ok) {
            ADD_FAILURE() << "text dialog without its controls";
            return false;
        }
        // The second time it edits the placed text, which it shows.
        if (texts == 2) {
            EXPECT_EQ(edit->text(), "Apex");
            EXPECT_EQ(modal->windowTitle(), "Selected text properties");
            edit->clear();
        }
        QTest::keyClicks(edit, texts == 2 ? "Root" : "Apex");
        qttest::SaveScreenshot(modal, "overlay-text-dialog-program");
        ok->click();
        return true;
    });

    TFormMain form(options);
    ASSERT_TRUE(apptest::Started(form, {1100, 800}, &messages));
    TRQComponentContainer* container = form.GetContainer();
    QMdiArea* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    TRQImageForm* imageForm = apptest::ShownImageForm(area);
    ASSERT_NE(imageForm, nullptr);
    // A large window, so that the measurement lies well inside the image.
    TRQUberImage* view = nullptr;
    ASSERT_TRUE(apptest::MaximizedView(area, imageForm, view));
    const QImage before = qttest::GrabImage(view);
    // Points on the image (the picture fills the window's width from its top).
    const QPoint c(view->width() / 2, 250);
    const QPoint a = c + QPoint(-150, 0), b = c + QPoint(50, 0), d = c + QPoint(50, 60);

    // Length: "Measure" > "Length" (the toolbar's "Length"), a left click at
    // the start, a right click at the bend, a left click at the end.
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGMultiLineMeasureTool", true));
    apptest::Click(view, a);
    apptest::MoveTo(view, c + QPoint(0, -100));
    apptest::MoveTo(view, b);
    apptest::Click(view, b, Qt::RightButton);
    apptest::MoveTo(view, c + QPoint(100, 0));
    QApplication::processEvents();
    const QImage band = qttest::GrabImage(view);
    // The band runs from the bend to the mouse; none is left from a to the
    // earlier mouse position.
    EXPECT_GT(BluePixelsAlong(band, a, b), 150);
    EXPECT_LT(BluePixelsAlong(band, a, c + QPoint(0, -100)), 30);
    apptest::MoveTo(view, d);
    apptest::Click(view, d);
    QApplication::processEvents();
    const QImage measured = qttest::GrabImage(view);
    EXPECT_GT(BluePixelsAlong(measured, a, b), 180);
    EXPECT_GT(BluePixelsAlong(measured, b, d), 45);
    EXPECT_LT(BluePixelsAlong(measured, b, c + QPoint(100, 0)), 30);
    IRQOverlayGraphics& graphics = view->OverlayGraphics();
    EXPECT_NE(graphics.GetXml()->GetXml().find("MeasureMultiLine"), std::string::npos);
    std::string last;
    ASSERT_TRUE(graphics.TypeOfLastOperation(last));
    EXPECT_EQ(last, "draw measureline");

    // Calibration of the selected measurement to 10 mm.
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGCalibrateTool", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calibrations == 1; }, 180000));
    QApplication::processEvents();
    EXPECT_NE(graphics.GetXml()->GetXml().find("Total = 10.0 mm"), std::string::npos) << graphics.GetXml()->GetXml();

    // Angle: three clicks.
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGAngleTool", true));
    const QPoint p1 = c + QPoint(-300, -150), p2 = c + QPoint(-200, -150), p3 = c + QPoint(-200, -60);
    apptest::Click(view, p1);
    apptest::MoveTo(view, p2);
    apptest::Click(view, p2);
    apptest::MoveTo(view, p3);
    apptest::Click(view, p3);
    QApplication::processEvents();
    EXPECT_NE(graphics.GetXml()->GetXml().find("Angle"), std::string::npos);
    // Text: a click opens the text dialog.
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGTextTool", true));
    apptest::Click(view, c + QPoint(150, -180));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts == 1; }, 180000));
    QApplication::processEvents();
    EXPECT_NE(graphics.GetXml()->GetXml().find("Apex"), std::string::npos);
    ASSERT_TRUE(container->ExecuteActionByName("ActionPointTool", true));
    QApplication::processEvents();
    // A double click on the text with the point tool edits it, once the
    // watcher has seen the text dialog closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.ReadyForAnother(); }, 180000));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, c + QPoint(155, -175));
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts == 2; }, 180000));
    QApplication::processEvents();
    EXPECT_NE(graphics.GetXml()->GetXml().find("Root"), std::string::npos);
    EXPECT_FALSE(qttest::SaveScreenshot(&form, "overlay-three-graphics").empty());

    // Undo through the form: the text, then the angle go.
    ASSERT_TRUE(container->ExecuteActionByName("ActionUndo", true));
    QApplication::processEvents();
    EXPECT_EQ(graphics.GetXml()->GetXml().find("Root"), std::string::npos);
    ASSERT_TRUE(container->ExecuteActionByName("ActionUndo", true));
    QApplication::processEvents();
    EXPECT_EQ(graphics.GetXml()->GetXml().find("Angle"), std::string::npos);
    EXPECT_NE(graphics.GetXml()->GetXml().find("MeasureMultiLine"), std::string::npos);
    ASSERT_TRUE(container->ExecuteActionByName("ActionUndo", true));
    QApplication::processEvents();
    EXPECT_EQ(graphics.GetXml()->GetXml().find("MeasureMultiLine"), std::string::npos);
    const QImage undone = qttest::GrabImage(view);
    EXPECT_LT(BluePixelsAlong(undone, a, b), 10);
    (void)before;

    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

}  // namespace overlay_drawing_end_to_end_test

#endif
